// Kernel start and shut-down, the kernel's registries and the extension walk.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Base/Types.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Services/Seams/KernelSeams.h"

namespace brik {

// Returns the main cache's byte size (0 when none). 0 asks only for that size.
// A second start with a non-zero size throws xZeloraError 0x93504.
u32 ZeloraInit(u32 cacheSize, const char* = nullptr, const char* = nullptr,
               const char* = nullptr);
u32 ZeloraInit_imp(u32 cacheSize, const char* = nullptr, const char* = nullptr,
                   const char* = nullptr);
u32 ZeloraInitL(u32 cacheSize, const char* = nullptr, const char* = nullptr,
                const char* = nullptr);
// Harmless when the kernel is stopped.
void ZeloraShutDown();
void ZeloraShutDownL();

bool IsKernelRunning();

class Cache;

// The four process-wide page caches, null while stopped: type 1 the main cache (volumes 0-3),
// 2 the tables of embedded files (64 KB), 3 the segment maps, 4 the temporary volume (a quarter
// of the main size). Databases without caches of their own use these.
extern Cache* gMainCache;
extern Cache* gCache2;
extern Cache* gCache3;
extern Cache* gCache4;

// 1.0, 10.0, ... by repeated multiplication; filled at every start.
extern double gPowersOfTen[32];

// A registry that start refills and shut-down empties.
template <class Entry>
class KernelRegistry {
  public:
    void Put(const std::u16string& name, Entry entry) {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries[name] = std::move(entry);
    }
    bool Has(const std::u16string& name) const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries.count(name) != 0;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries.size();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.clear();
    }

  private:
    mutable std::mutex mMutex;
    std::map<std::u16string, Entry> mEntries;
};

using FunctionEntry = std::function<void()>;
// The built-in SQL functions by lower-case name; the first registration of a name stays.
FunctionRegistry& GetBuiltinFunctionRegistry();
KernelRegistry<FunctionEntry>& GetNativeFunctionRegistry();
KernelRegistry<FunctionEntry>& GetAggregateRegistry();

// Import and export handlers by format: 0 delimited text; 1 and 2 do nothing.
using TransferHandler = void (*)();
TransferHandler GetImporter(u32 format);
TransferHandler GetExporter(u32 format);

// ---- extensions

// The folder "zextensions" beside the kernel library.
std::string GetSystemExtensionFolder();
void SetUserExtensionFolder(const std::string& folder);
std::string GetUserExtensionFolder();

// Load order: system-folder files whose names contain "zelora" in the reverse of the listing
// order, then the other system files in listing order, then the user folder's files.
// Listings are sorted by name; sub-folders are skipped; a folder that cannot be listed ends
// the collection (the user folder is then not listed).
std::vector<std::string> CollectExtensionLoadList(const std::string& systemFolder,
                                                  const std::string& userFolder);
// As above, from the listings given.
std::vector<std::string> OrderExtensionFiles(const std::vector<std::string>& systemFiles,
                                             const std::vector<std::string>& userFiles);

// The extension loader; until it exists the default reports "not available".
using LoadExtensionFunction = void (*)(const std::string& path);
void SetLoadExtensionFunction(LoadExtensionFunction loader);
// Loads each file in order; a failing one is logged and skipped. Returns the files loaded.
u32 LoadExtensionFiles(const std::vector<std::string>& files);

}  // namespace brik
