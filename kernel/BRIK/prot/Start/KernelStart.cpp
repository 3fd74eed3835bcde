#include "Start/KernelStart.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>

#include "Nodes/Expressions/Variables/GlobalVariables.h"
#include "Cache/Cache.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/Sorters/TableSorter.h"
#include "Files/BackupHooks.h"
#include "Files/I_Location.h"
#include "Hooks/EngineHooks.h"
#include "Locks/GlobalEngineLocker.h"
#include "Locks/TLS_SimpleType_Var.h"
#include "Nodes/Expressions/Fields/FieldNodeSeams.h"
#include "Nodes/Plans/PlanSeams.h"
#include "Registries/DatabaseManager.h"
#include "Registries/ProjectManager.h"
#include "Resources/DbFileNames.h"
#include "Structure/Database/DatabaseUpkeep.h"
#include "Structure_Storage/Backup/BackupLocation.h"
#include "Services/Client/ClientContext.h"
#include "Services/Errors/ErrorTexts.h"
#include "Structure/Factories/ConstraintFactory.h"
#include "Structure/Factories/LinkFactory.h"
#include "Extensions/ExtensionLoader.h"
#include "Services/Formatter/ValueFormater.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/FullText.h"
#include "Services/Seams/ObjectModel.h"
#include "Services/Seams/SqlLayer.h"
#include "Services/Strings/InitBackpointers.h"
#include "Services/Tasks/Tasks.h"
#include "Strings/String.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Threads/ThreadInit.h"
#include "Tools/Clone/CloneDatabase.h"
#include "Threads/ThreadPool.h"
#include "Values/Value_Registry.h"

namespace brik {

double gPowersOfTen[32];

namespace {

constexpr u32 kPageSize = 4096;

std::once_flag gObjectModelOnce;
std::once_flag gExtensionsOnce;

std::mutex gUserFolderMutex;
std::string gUserExtensionFolder;

void DefaultLoadExtension(const std::string&) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Extension loading");
}
std::atomic<LoadExtensionFunction> gLoadExtension{&DefaultLoadExtension};

void ImportDelimitedText() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delimited text import"); }
void ExportDelimitedText() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delimited text export"); }
void NoTransfer() {}

std::atomic<bool> gTransfersRegistered{false};

void KernelThreadInit() {
    gIsThisZKernelThread = true;
    SyncThreadLogModes();
}

void KernelThreadShutDown() {
    DeleteCurrentClientContext();
    FreeThreadLogModes();
    gIsThisZKernelThread = false;
}

void KernelSyncThread() { SyncThreadLogModes(); }

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Regular files of a folder sorted by name; false when the folder cannot be listed.
bool ListFiles(const std::string& folder, std::vector<std::string>& files) {
    if (folder.empty()) return false;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    std::string prefix = folder;
    if (prefix.back() != '/') prefix += '/';
    for (const std::string& name : names)
        if (IsRegularFile(prefix + name)) files.push_back(prefix + name);
    return true;
}

std::string FileNamePart(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The databases and report projects still open at shut-down.
void DestroyOpenDatabasesAndProjects() {
    DatabaseManager::get_DatabaseManager()->Destroy_Databases(false);
    zsql::ProjectManager::get_ProjectManager()->Destroy_Projects(false);
}

void LoadInstalledExtensions() {
    // Linux has no per-process library folders; "lib" and "python3" are found by the loader.
    LoadExtensionFiles(CollectExtensionLoadList(GetSystemExtensionFolder(),
                                                GetUserExtensionFolder()));
}

}  // namespace

TransferHandler GetImporter(u32 format) {
    if (!gTransfersRegistered.load() || format > 2) return nullptr;
    return format == 0 ? &ImportDelimitedText : &NoTransfer;
}

TransferHandler GetExporter(u32 format) {
    if (!gTransfersRegistered.load() || format > 2) return nullptr;
    return format == 0 ? &ExportDelimitedText : &NoTransfer;
}

std::string GetSystemExtensionFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&GetSystemExtensionFolder), &info) == 0 ||
        !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    size_t cut = path.find_last_of('/');
    std::string folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut);
    return folder + "/zextensions";
}

void SetUserExtensionFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gUserFolderMutex);
    gUserExtensionFolder = folder;
}

std::string GetUserExtensionFolder() {
    std::lock_guard<std::mutex> lock(gUserFolderMutex);
    return gUserExtensionFolder;
}

std::vector<std::string> OrderExtensionFiles(const std::vector<std::string>& systemFiles,
                                             const std::vector<std::string>& userFiles) {
    std::vector<std::string> order;
    for (const std::string& file : systemFiles)
        if (FileNamePart(file).find("zelora") != std::string::npos)
            order.insert(order.begin(), file);
    for (const std::string& file : systemFiles)
        if (FileNamePart(file).find("zelora") == std::string::npos) order.push_back(file);
    order.insert(order.end(), userFiles.begin(), userFiles.end());
    return order;
}

std::vector<std::string> CollectExtensionLoadList(const std::string& systemFolder,
                                                  const std::string& userFolder) {
    std::vector<std::string> systemFiles;
    std::vector<std::string> userFiles;
    if (ListFiles(systemFolder, systemFiles)) ListFiles(userFolder, userFiles);
    return OrderExtensionFiles(systemFiles, userFiles);
}

void SetLoadExtensionFunction(LoadExtensionFunction loader) {
    gLoadExtension.store(loader ? loader : &DefaultLoadExtension);
}

u32 LoadExtensionFiles(const std::vector<std::string>& files) {
    u32 loaded = 0;
    for (const std::string& file : files) {
        try {
            gLoadExtension.load()(file);
            ++loaded;
        } catch (xException& e) {
            String text = e.get_ErrorString();
            LogObjectModelError(std::u16string(text.c_str(), static_cast<std::size_t>(text.length())));
        }
        InvokeObjectModelInitHandlers();
    }
    return loaded;
}

bool IsKernelRunning() {
    GlobalEngineLocker lock;
    return gMainCache != nullptr;
}

u32 ZeloraInit_imp(u32 cacheSize, const char*, const char*, const char*) {
    GlobalEngineLocker lock;
    InitBackpointers();
    if (cacheSize != 0) {
        if (gMainCache) throw xZeloraError(ERR_ZELORA_ALREADY_INITIALIZED);

        std::call_once(gObjectModelOnce, [] { StartObjectModel(); });
        internal::RegisterStandardValues();

        gPowersOfTen[0] = 1.0;
        for (int i = 1; i < 32; ++i) gPowersOfTen[i] = gPowersOfTen[i - 1] * 10.0;

        RegisterBuiltInFunctions();
        RegisterBuiltinAggregates();
        gTransfersRegistered.store(true);

        InstallExtensionLoader();
        std::call_once(gExtensionsOnce, [] { LoadInstalledExtensions(); });
        EnsureFtsSearchProcedure();
        InvokeObjectModelInitHandlers();
        // The database makes its tables through the table classes from now on.
        InstallTableMaker();
        InstallDatabaseCloner();
        // Distinct searches of fields sort through the table sorter.
        InstallTableSorter();
        InstallFieldSteps();
        // Column references and field arguments are field nodes from now on.
        InstallFieldNodeSeams();
        InstallTableConstraintHooks();
        // Tables make their constraints through the constraint factory.
        InstallConstraintFactory();
        // New links on values check their fields and the existing rows.
        InstallLinkFactoryChecks();
        InstallTableLinkHooks();
        // Search conditions of indirect tables resolve through WHERE plans.
        InstallSearchConditionResolver();
        InstallTableChecks();
        // The diagnose function and the record-id facts check databases through their own diagnose.
        InstallDatabaseDiagnose();
        // The database's upkeep reaches each table's and store's own.
        InstallObjectUpkeep();

        gpFormatErrorMessage = &FormatErrorMessageU;
        // What cleanup paths ignore goes to the kernel's warnings from now on.
        InstallIgnoredErrorLog(true);

        const u32 mainSize = std::max<u32>(cacheSize, 1048576);
        // The rounding adds up to a page; a request too close to 4 GiB gets the largest cache
        // whose size still fits in 32 bits.
        gMainCache = new Cache(std::min<u32>(mainSize, 0xFFFFEFFFu), kPageSize, 1);
        gCache2 = new Cache(65536, kPageSize, 2);
        gCache3 = new Cache(22544384, kPageSize, 3);
        gCache4 = new Cache(mainSize / 4, kPageSize, 4);

        SetDefaultExtensions();

        delete gGlobalVariables;
        gGlobalVariables = new GlobalVariables;

        pZeloraThreadInitEx = &KernelThreadInit;
        pZeloraThreadShutDownEx = &KernelThreadShutDown;
        pZeloraThread_Synch_GTLS_Vars = &KernelSyncThread;
        zsql::gCreateBackupLocation = &CreateBackupLocation;
        zsql::gServerBackupLocation = &ServerBackupLocation;
        SetCreateValueFormaterFunction(&CreateValueFormater);
        zsql::SetCreateDatabaseFunction(&zsql::CreateSqlDatabase);
        zsql::SetOnZeloraShutDownFunction(&zsql::ZSQL_OnZeloraShutDown);

        if (!GetGlobalThreadPool()) SetGlobalThreadPool(new ThreadPool(GetOptimalThreadCount()));
        ThreadPool* pool = GetGlobalThreadPool();
        gTaskManager = new Task_Manager_ctpl(pool);
        gMaxThreadRecursionLevels = ComputeMaxThreadRecursionLevels(pool->get_Size());

        ++String::sFactoryConsumersCount;
    }
    std::setlocale(LC_NUMERIC, "C");
    if (!gMainCache) return 0;
    return gMainCache->get_ByteSize();
}

u32 ZeloraInit(u32 cacheSize, const char* a, const char* b, const char* c) {
    GlobalEngineLocker lock;
    u32 result = ZeloraInit_imp(cacheSize, a, b, c);
    gKernelInServerMode = false;
    if (cacheSize != 0 && result != 0) {
        try {
            PrepareLogFolder("zlogs");
        } catch (...) {
            // A log folder that cannot be prepared never fails the start.
            LogIgnored("preparing the log folder");
        }
    }
    return result;
}

u32 ZeloraInitL(u32 cacheSize, const char* a, const char* b, const char* c) {
    return ZeloraInit(cacheSize, a, b, c);
}

void ZeloraShutDown() {
    // Let running tasks finish before the engine lock is held for the rest, so that a task
    // needing that lock can still end (a caller already holding it waits under it).
    smart_ptr<Task_Manager_ctpl> manager;
    {
        GlobalEngineLocker lock;
        manager = gTaskManager;
    }
    if (manager) {
        manager->WaitUntilIdle();
        manager = nullptr;
    }

    GlobalEngineLocker lock;
    if (!gMainCache) return;

    if (gTaskManager) {
        gTaskManager->WaitUntilIdle();
        gTaskManager = nullptr;
    }
    // The pool unpublishes itself before it stops.
    delete GetGlobalThreadPool();

    delete gGlobalVariables;
    gGlobalVariables = nullptr;

    zsql::OnZeloraShutDown();
    DestroyOpenDatabasesAndProjects();

    delete gCache4;
    gCache4 = nullptr;
    delete gCache3;
    gCache3 = nullptr;
    delete gCache2;
    gCache2 = nullptr;
    delete gMainCache;
    gMainCache = nullptr;

    GetBuiltinFunctionRegistry().clear();
    GetNativeFunctionRegistry().Clear();
    GetAggregateRegistry().Clear();
    gTransfersRegistered.store(false);

    I_Disk_Location::SetAppLocation(nullptr);
    InstallIgnoredErrorLog(false);
    ShutdownKernelLogs();

    // The factory and the shared empty string stay: strings made before (static ones
    // included) still need the factory, and callers may hold references to the empty string.
    if (String::sFactoryConsumersCount > 0) --String::sFactoryConsumersCount;
}

void ZeloraShutDownL() { ZeloraShutDown(); }

}  // namespace brik
