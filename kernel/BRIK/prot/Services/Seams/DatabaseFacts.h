// What the record-id, version and diagnose functions ask of a database that the database object
// does not answer yet: the calling client's last inserted record id, the file-format and schema
// versions and the whole-database self-check. Until the database installs its answers
// (SetDatabaseFacts) each raises xFeatureError 0xA000 naming what is missing.
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Database;
struct I_OStream;

struct DatabaseFacts {
    // The record id last inserted into any table of the database by the calling client; 0 for none.
    REC_ID (*lastInsertedRecID)(I_Database* database);
    // The file-format version in the volume header (800 for the current format).
    u16 (*formatVersion)(I_Database* database);
    u16 (*schemaVersion)(I_Database* database);
    // The database's self-check; true when it found no problem. The stream may be null.
    bool (*diagnose)(I_Database* database, I_OStream* stream, u32 level);
};

// The whole-database self-check the default facts answer with, installed by the database classes
// at kernel start; without it the default diagnose raises xFeatureError 0xA000.
using DatabaseDiagnoseFn = bool (*)(I_Database* database, I_OStream* stream, u32 level);
void SetDatabaseDiagnose(DatabaseDiagnoseFn diagnose);

// Null puts back the defaults; the facts must outlive their use.
void SetDatabaseFacts(const DatabaseFacts* facts);
const DatabaseFacts& GetDatabaseFacts();

}  // namespace brik
