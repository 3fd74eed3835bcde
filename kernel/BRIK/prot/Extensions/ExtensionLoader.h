// The extension loader: finds a module file, skips one already loaded (for the database, or for
// the process without one), loads a native library and runs its entry point, then records the
// path. Kernel start and the SQL function load_extension call it under the engine lock.
#pragma once

#include <optional>
#include <string>

#include "Base/smart_ptr.h"

namespace brik {

struct I_Database;

// What a native module's entry point receives: the load's database (borrowed, may be null) and
// the error text the entry may leave; non-empty fails the load.
struct zelora_context_t {
    I_Database* database = nullptr;
    std::string errorText;
};

inline constexpr const char* kExtensionBindApiName = "zelora_extension_bind_api";
inline constexpr const char* kExtensionDefaultEntryName = "zelora_extension_init";

// Loads one module. A relative path is searched in the system and then the user extensions
// folder; an empty entry means "zelora_extension_init". Failures raise xInternalError 0x99000
// (an entry's own error text: xException 0x99000). Python and JavaScript modules need their
// languages: ".py" raises xFeatureError 0xA000 until then, ".js" "The 'zelora_js' extension is
// missing!".
void LoadExtension(smart_ptr<I_Database> database, std::string path, std::string entry);

// The absolute path of an existing file named name in folder; a name without suffix is tried
// with "dll", "so", "dylib", "py" and "js" in that order. An empty folder finds nothing.
std::optional<std::string> ResolveExtensionPath(const std::string& folder, const std::string& name);

// Whether the process-wide registry (loads without a database) holds the path.
bool IsExtensionLoadedForProcess(const std::string& path);

// Makes LoadExtension kernel start's loader (no database, default entry).
void InstallExtensionLoader();

}  // namespace brik
