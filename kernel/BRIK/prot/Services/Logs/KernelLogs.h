// Kernel warnings, tuning hints and report messages: to log files and to installed message lists.
#pragma once

#include <atomic>

#include "Arrays/Array.h"
#include "Base/smart_ptr.h"
#include "Files/I_Location.h"
#include "Locks/TLS_SimpleType_Var.h"
#include "Streams/I_Stream.h"
#include "Strings/String.h"

namespace brik {

// A process-wide value with a private copy on each kernel thread.
template <class T>
class GTLS_Var {
  public:
    static constexpr u32 kSlots = 8;

    GTLS_Var() : mSlot(sNextSlot.fetch_add(1) % kSlots) {}
    GTLS_Var(const GTLS_Var&) = delete;
    GTLS_Var& operator=(const GTLS_Var&) = delete;

    T get() const { return gIsThisZKernelThread ? tValues[mSlot] : mGlobal.load(); }
    void set(T value) {
        if (gIsThisZKernelThread) tValues[mSlot] = value;
        else mGlobal.store(value);
    }
    T get_Global() const { return mGlobal.load(); }
    // The calling thread's own copy, whatever kind of thread it is.
    void SetThreadValue(T value) { tValues[mSlot] = value; }
    void FreeThreadValue() { tValues[mSlot] = T{}; }
    operator T() const { return get(); }
    GTLS_Var& operator=(T value) {
        set(value);
        return *this;
    }

  private:
    std::atomic<T> mGlobal{};
    u32 mSlot;
    static inline std::atomic<u32> sNextSlot{0};
    static inline thread_local T tValues[kSlots] = {};
};

// Mode bits: 1 write to the log file, 2 a message list is installed.
inline constexpr unsigned short kLogToFile = 1;
inline constexpr unsigned short kLogToList = 2;

extern GTLS_Var<unsigned short> gWarningsMode;
extern GTLS_Var<unsigned short> gTunesMode;
extern GTLS_Var<unsigned short> gReportsMode;

// Sets the calling thread's warnings mode (by the GTLS_Var rule) for the scope and restores it
// on every exit. Lookups that expect to find nothing run under WarningsModeSaver(0).
class WarningsModeSaver {
  public:
    explicit WarningsModeSaver(unsigned short mode) : mSaved(gWarningsMode.get()) { gWarningsMode.set(mode); }
    WarningsModeSaver(const WarningsModeSaver&) = delete;
    WarningsModeSaver& operator=(const WarningsModeSaver&) = delete;
    ~WarningsModeSaver() { gWarningsMode.set(mSaved); }

  private:
    unsigned short mSaved;
};

extern smart_ptr<ArrayOfClasses<String>> gWarnings;
extern smart_ptr<ArrayOfClasses<String>> gTunes;
extern smart_ptr<ArrayOfClasses<String>> gOutputs;

extern smart_ptr<I_Disk_Location> pgLogsFolderLocation;

void LogWarning(const char* msg, const char* detail, bool flush = false);
void LogWarning(const char* msg, const char16_t* detail, bool flush = false);
void LogTuneMessage(const char* msg, const char16_t* detail, bool flush = false);
void LogReportMessage(const char* msg, const char16_t* detail, bool flush = false);
void LogOutputMessage(const char* msg, const char* text, bool flush = false);
void LogOutputMessage(const char* msg, const char16_t* text, bool flush = false);
// What a cleanup path ignored (Exceptions/IgnoredErrors.h, installed at start): a warning
// "Ignored an error while <where>" with the code and text, when warnings are on.
void LogIgnoredError(const char* where, u32 code, const String& text);
// Makes LogIgnoredError the foundation's ignored-error hook, or (false) takes it away again.
void InstallIgnoredErrorLog(bool install);

I_OStream* GetWarningsLog();
I_OStream* GetTunesLog();
I_OStream* GetReportsLog();

// true: the start stamp (yyyymmdd_hhmmss); false: the current time the same way plus " : ".
// The text stays valid for the calling thread until its next call.
const char* GetLogTimeStamp(bool start);

void InitQueryOptions(smart_ptr<ArrayOfClasses<String>> warnings, smart_ptr<ArrayOfClasses<String>> tunes,
                      smart_ptr<ArrayOfClasses<String>> outputs);

// Kernel threads: copy the process-wide tunes and reports modes into the thread's own copies
// (the warnings mode is not copied), and drop those copies when the thread ends.
void SyncThreadLogModes();
void FreeThreadLogModes();

// Sets the log folder (a location relative to the application's), except in server mode.
void PrepareLogFolder(const char* name);
// Kernel shut-down: closes the log files and forgets the start stamp and the folder.
void ShutdownKernelLogs();

}  // namespace brik
