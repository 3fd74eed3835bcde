#include "Services/Logs/KernelLogs.h"

#include <ctime>
#include <mutex>
#include <string>

#include "Exceptions/IgnoredErrors.h"
#include "Files/Location.h"
#include "Locks/GlobalEngineLocker.h"
#include "Locks/NamedLocks.h"
#include "Logs/LogFile.h"
#include "Services/Client/ClientContext.h"
#include "Services/Statistics/Statistics.h"
#include "Streams/Streams.h"

namespace brik {

GTLS_Var<unsigned short> gWarningsMode;
GTLS_Var<unsigned short> gTunesMode;
GTLS_Var<unsigned short> gReportsMode;

smart_ptr<ArrayOfClasses<String>> gWarnings;
smart_ptr<ArrayOfClasses<String>> gTunes;
smart_ptr<ArrayOfClasses<String>> gOutputs;

smart_ptr<I_Disk_Location> pgLogsFolderLocation;

namespace {

constexpr u32 kMaxWideEntries = 40000;

struct LogKind {
    const char* name;
    const char* line2;
    const char* line5;
    GTLS_Var<unsigned short>* mode;
    std::mutex create;
    smart_ptr<I_OStream> stream;
    std::atomic<bool> made{false};
};

LogKind gWarningsKind{"Warnings", "This log contains warnings from Zelora engine.",
                      "Zelora.SqlQuery(  \"SET PROPERTY WarningMode TO FALSE\" );", &gWarningsMode, {}, {}, {}};
LogKind gTunesKind{"Tunes", "This log contains tune info from Zelora engine.",
                   "Zelora.SqlQuery(  \"SET PROPERTY TuneMode TO FALSE\" );", &gTunesMode, {}, {}, {}};
LogKind gReportsKind{"Reports", "This log contains warnings from Zelora reports.",
                     "Zelora.SqlQuery(  \"SET PROPERTY ReportLogMode TO FALSE\" );", &gReportsMode, {}, {}, {}};

std::mutex gStampLock;
std::string gStartStamp;
std::mutex gReportsLock;

// A process that ends without the kernel's shut-down destroys the objects above after this one:
// ignored errors reported from later destructors must not reach them.
struct IgnoredErrorsOff {
    ~IgnoredErrorsOff() { SetIgnoredErrorHook(nullptr); }
} gIgnoredErrorsOff;

std::string FormatStamp(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%.4d%.2u%.2u%c%.2u%.2u%.2u", local.tm_year + 1900,
                  static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday), '_',
                  static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                  static_cast<unsigned>(local.tm_sec));
    return text;
}

void ResolveLogFolder() {
    if (pgQDKLogsFolderLocation) {
        pgLogsFolderLocation = pgQDKLogsFolderLocation;
    } else if (pgLogsFolderLocation) {
        pgLogsFolderLocation = PrepareAppRelativeFolderLocation(pgLogsFolderLocation);
    }
}

I_OStream* GetLog(LogKind& kind) {
    if (kind.made.load(std::memory_order_acquire)) return kind.stream.get();
    std::lock_guard<std::mutex> guard(kind.create);
    if (kind.made.load()) return kind.stream.get();
    try {
        std::string name = std::string(kind.name) + "_" + GetLogTimeStamp(true) + ".log";
        ResolveLogFolder();
        smart_ptr<I_Disk_Location> folder = pgLogsFolderLocation ? pgLogsFolderLocation : I_Disk_Location::GetAppLocation();
        if (!folder) throw 0;
        smart_ptr<I_Location> file = folder->get_ChildLocation(name.c_str());
        smart_ptr<I_IStream> in(CreateTextStream(file));
        smart_ptr<I_OStream> out(QueryInterfaceAs<I_OStream>(in.get(), iid::I_OStream));
        if (!out) throw 0;
        const std::string stars(65, '*');
        for (const char* line : {stars.c_str(), kind.line2, "This log is useful during development and debugging.",
                                 "To disable it for RELEASE, just after Zelora.Init() do", kind.line5, stars.c_str()}) {
            out->put(line, -1);
            out->put("\n", -1);
        }
        out->Flush();
        kind.stream = out;
    } catch (...) {
        // No file: this kind stops writing until shut-down.
        kind.mode->set(static_cast<unsigned short>(kind.mode->get() & ~kLogToFile));
        kind.stream = nullptr;
    }
    kind.made.store(true, std::memory_order_release);
    return kind.stream.get();
}

void WriteEntry(LogKind& kind, const char* msg, const String* detail, const char* detail8, bool flush) {
    try {
        I_OStream* out = GetLog(kind);
        if (!out) return;
        out->put(GetLogTimeStamp(false), -1);
        out->put(msg ? msg : "", -1);
        if (detail) {
            out->put(" : ", -1);
            out->put(detail->c_str(), -1);
        } else if (detail8) {
            out->put(" : ", -1);
            out->put(detail8, -1);
        }
        out->put("\n", -1);
        if (flush) out->Flush();
    } catch (...) {
        LogIgnored("writing a kernel log entry");
    }
}

String Entry(const char* msg, const String& detail) {
    String s(msg ? msg : "");
    s += " : ";
    s += detail;
    return s;
}

}  // namespace

const char* GetLogTimeStamp(bool start) {
    static thread_local std::string current;
    std::lock_guard<std::mutex> guard(gStampLock);
    if (gStartStamp.empty()) gStartStamp = FormatStamp(std::time(nullptr));
    if (start) {
        current = gStartStamp;
    } else {
        current = FormatStamp(std::time(nullptr)) + " : ";
    }
    return current.c_str();
}

void LogWarning(const char* msg, const char* detail, bool flush) {
    StLocker<Thread_Mutex_Win> lock(GetWarningLogLock());
    gKernelStatistics.Increment(kstat::kWarnings);
    if (gWarnings) gWarnings->AddItem(Entry(msg, String(detail ? detail : "")));
    if (gWarningsMode.get() & kLogToFile) WriteEntry(gWarningsKind, msg, nullptr, detail, flush);
}

void LogWarning(const char* msg, const char16_t* detail, bool flush) {
    StLocker<Thread_Mutex_Win> lock(GetWarningLogLock());
    gKernelStatistics.Increment(kstat::kWarnings);
    const String d(detail ? detail : u"");
    if (gWarnings && gWarnings->get_Count() < kMaxWideEntries) gWarnings->AddItem(Entry(msg, d));
    if (gWarningsMode.get() & kLogToFile) WriteEntry(gWarningsKind, msg, detail ? &d : nullptr, nullptr, flush);
}

void LogTuneMessage(const char* msg, const char16_t* detail, bool flush) {
    StLocker<Thread_Mutex_Win> lock(GetTunesLogLock());
    gKernelStatistics.Increment(kstat::kWarnings);
    const String d(detail ? detail : u"");
    if (gTunes) gTunes->AddItem(Entry(msg, d));
    if (gTunesMode.get() & kLogToFile) WriteEntry(gTunesKind, msg, detail ? &d : nullptr, nullptr, flush);
}

void LogReportMessage(const char* msg, const char16_t* detail, bool flush) {
    std::lock_guard<std::mutex> lock(gReportsLock);
    const String d(detail ? detail : u"");
    if (gReportsMode.get() & kLogToFile) WriteEntry(gReportsKind, msg, detail ? &d : nullptr, nullptr, flush);
}

void LogOutputMessage(const char* msg, const char* text, bool flush) {
    StLocker<Thread_Mutex_Win> lock(GetWarningLogLock());
    if (gOutputs) gOutputs->AddItem(String(text ? text : ""));
    if (gWarningsMode.get() & kLogToFile) {
        gKernelStatistics.Increment(kstat::kWarnings);
        WriteEntry(gWarningsKind, msg, nullptr, text, flush);
    }
}

void LogOutputMessage(const char* msg, const char16_t* text, bool flush) {
    StLocker<Thread_Mutex_Win> lock(GetWarningLogLock());
    const String t(text ? text : u"");
    if (gOutputs) gOutputs->AddItem(t);
    if (gWarningsMode.get() & kLogToFile) {
        gKernelStatistics.Increment(kstat::kWarnings);
        WriteEntry(gWarningsKind, msg, text ? &t : nullptr, nullptr, flush);
    }
}

void InstallIgnoredErrorLog(bool install) { SetIgnoredErrorHook(install ? &LogIgnoredError : nullptr); }

void LogIgnoredError(const char* where, u32 code, const String& text) {
    if (gWarningsMode.get() == 0) return;
    const std::string msg = std::string("Ignored an error while ") + (where ? where : "");
    String detail;
    if (code != 0) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "code 0x%05X: ", static_cast<unsigned>(code));
        detail += hex;
    }
    detail += text;
    LogWarning(msg.c_str(), detail.c_str());
}

I_OStream* GetWarningsLog() { return GetLog(gWarningsKind); }
I_OStream* GetTunesLog() { return GetLog(gTunesKind); }
I_OStream* GetReportsLog() { return GetLog(gReportsKind); }

void InitQueryOptions(smart_ptr<ArrayOfClasses<String>> warnings, smart_ptr<ArrayOfClasses<String>> tunes,
                      smart_ptr<ArrayOfClasses<String>> outputs) {
    GlobalEngineLocker engine;
    gWarnings = warnings;
    gTunes = tunes;
    gOutputs = outputs;
    const unsigned short w = gWarningsMode.get();
    gWarningsMode.set(static_cast<unsigned short>(warnings ? (w | kLogToList) : (w & ~kLogToList)));
    const unsigned short t = gTunesMode.get();
    gTunesMode.set(static_cast<unsigned short>(tunes ? (t | kLogToList) : (t & ~kLogToList)));
}

void SyncThreadLogModes() {
    gTunesMode.SetThreadValue(gTunesMode.get_Global());
    gReportsMode.SetThreadValue(gReportsMode.get_Global());
}

void FreeThreadLogModes() {
    gTunesMode.FreeThreadValue();
    gReportsMode.FreeThreadValue();
}

void PrepareLogFolder(const char* name) {
    StLocker<Thread_Mutex_Win> lock(GetLogFolderCreationLock());
    if (gKernelInServerMode) return;
    pgLogsFolderLocation = smart_ptr<I_Disk_Location>(CreateDiskLocation(name));
}

void ShutdownKernelLogs() {
    for (LogKind* kind : {&gWarningsKind, &gTunesKind, &gReportsKind}) {
        std::lock_guard<std::mutex> guard(kind->create);
        kind->stream = nullptr;
        kind->made.store(false);
    }
    {
        std::lock_guard<std::mutex> guard(gStampLock);
        gStartStamp.clear();
    }
    pgLogsFolderLocation = nullptr;
}

}  // namespace brik
