#include "Extensions/ExtensionLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Services/Seams/ExtensionHost.h"
#include "Services/Seams/ExtensionLoading.h"
#include "Start/KernelStart.h"

namespace brik {

namespace {

namespace fs = std::filesystem;

using BindApiFunction = void (*)(const void* table);
using EntryFunction = void (*)(zelora_context_t* context);

std::mutex gLoadedMutex;
std::set<std::string>& LoadedForProcess() {
    static std::set<std::string> paths;
    return paths;
}

[[noreturn]] void Fail(const std::string& text) { throw xInternalError(ERR_INTERNAL_ERROR, std::string(), text); }

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool IsNativeLibrary(const std::string& path) {
    return EndsWith(path, ".dll") || EndsWith(path, ".so") || EndsWith(path, ".dylib");
}

void LoadNativeLibrary(I_Database* database, const std::string& path, const std::string& entry) {
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* text = ::dlerror();
        Fail(text ? std::string(text) : std::string("The library could not be loaded."));
    }
    auto bind = reinterpret_cast<BindApiFunction>(::dlsym(library, kExtensionBindApiName));
    auto start = reinterpret_cast<EntryFunction>(::dlsym(library, entry.c_str()));
    if (!bind || !start) {
        ::dlclose(library);
        Fail("The entry point is missing.");
    }
    // Loaded libraries stay loaded: their functions may be registered anywhere.
    bind(GetExtensionHostTable());
    zelora_context_t context;
    context.database = database;
    start(&context);
    if (!context.errorText.empty()) throw xException(ERR_INTERNAL_ERROR, context.errorText);
}

bool IsRecorded(I_DatabaseEx* database, const std::string& path) {
    if (database) {
        for (const std::string& loaded : database->GetLoadedExtensions())
            if (loaded == path) return true;
        return false;
    }
    return IsExtensionLoadedForProcess(path);
}

void Record(I_DatabaseEx* database, const std::string& path) {
    if (database) {
        database->AddLoadedExtension(path);
        return;
    }
    std::lock_guard<std::mutex> lock(gLoadedMutex);
    LoadedForProcess().insert(path);
}

}  // namespace

std::optional<std::string> ResolveExtensionPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty()) return std::nullopt;
    std::error_code error;
    fs::path candidate = fs::absolute(fs::path(folder) / name, error);
    if (error) return std::nullopt;
    candidate = candidate.lexically_normal();
    if (fs::is_regular_file(candidate, error)) return candidate.string();
    if (candidate.has_extension()) return std::nullopt;
    for (const char* suffix : {".dll", ".so", ".dylib", ".py", ".js"}) {
        fs::path withSuffix = candidate;
        withSuffix += suffix;
        if (fs::is_regular_file(withSuffix, error)) return withSuffix.string();
    }
    return std::nullopt;
}

bool IsExtensionLoadedForProcess(const std::string& path) {
    std::lock_guard<std::mutex> lock(gLoadedMutex);
    return LoadedForProcess().count(path) != 0;
}

void LoadExtension(smart_ptr<I_Database> database, std::string path, std::string entry) {
    if (path.empty() || path.front() != '/') {
        std::optional<std::string> found = ResolveExtensionPath(GetSystemExtensionFolder(), path);
        if (!found) found = ResolveExtensionPath(GetUserExtensionFolder(), path);
        if (found) path = *found;
    }
    if (entry.empty()) entry = kExtensionDefaultEntryName;

    auto* databaseEx = database ? QueryInterfaceAs<I_DatabaseEx>(database.get(), iid::I_DatabaseEx) : nullptr;
    if (database && !databaseEx) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Extensions of this database");
    if (IsRecorded(databaseEx, path)) return;

    if (EndsWith(path, ".py")) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Python extension");
    if (EndsWith(path, ".js")) Fail("The 'zelora_js' extension is missing!");
    if (!IsNativeLibrary(path)) Fail("Expected dynamic library or Python/JavaScript script.");

    LoadNativeLibrary(database.get(), path, entry);
    Record(databaseEx, path);
}

void InstallExtensionLoader() {
    SetLoadExtensionFunction([](const std::string& path) { LoadExtension(nullptr, path, std::string()); });
    SetExtensionModuleLoader(&LoadExtension);
}

}  // namespace brik
