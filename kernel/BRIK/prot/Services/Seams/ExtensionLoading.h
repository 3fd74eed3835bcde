// What the SQL function load_extension asks of the extension loader, which stands above the
// functions. Until the loader installs itself (at kernel start) a load raises xFeatureError 0xA000
// "Extension loading".
#pragma once

#include <string>

#include "Base/smart_ptr.h"

namespace brik {

struct I_Database;

// Loads one module for the database (null: for the process) through its entry point (empty: the
// default entry).
using ExtensionModuleLoader = void (*)(smart_ptr<I_Database> database, std::string path, std::string entry);

// Null puts back the "not available" default.
void SetExtensionModuleLoader(ExtensionModuleLoader loader);
void LoadExtensionModule(smart_ptr<I_Database> database, std::string path, std::string entry);

}  // namespace brik
