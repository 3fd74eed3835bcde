// Kernel start and shut-down, the kernel's registries and the extension walk.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Base/Types.h"
#include "Cache/ProcessCaches.h"
#include "Nodes/Functions/FunctionRegistry.h"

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


// 1.0, 10.0, ... by repeated multiplication; filled at every start.
extern double gPowersOfTen[32];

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
