// Cloning a database into another (I_Database::CloneDB) is a tool that stands above the database
// object. Until it installs itself at kernel start (SetDatabaseCloner) a clone raises xFeatureError
// 0xA000 "Database cloning".
#pragma once

#include "Base/smart_ptr.h"

namespace brik {

struct I_Database;

// The whole clone of source into target; the flags say which of the two were open when it began.
using DatabaseCloner = void (*)(smart_ptr<I_Database> source, smart_ptr<I_Database> target, bool copyData,
                                bool sourceWasOpen, bool targetWasOpen);

// Null puts back the "not available" default.
void SetDatabaseCloner(DatabaseCloner cloner);
void CloneDatabaseThroughSeam(smart_ptr<I_Database> source, smart_ptr<I_Database> target, bool copyData,
                              bool sourceWasOpen, bool targetWasOpen);

}  // namespace brik
