#include "Logs/LogFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Files/I_File.h"
#include "Files/Location.h"
#include "Locks/GlobalEngineLocker.h"
#include "Streams/Streams.h"

namespace brik {

smart_ptr<I_Disk_Location> pgQDKLogsFolderLocation;

LogFile_Imp::LogFile_Imp(smart_ptr<I_Location> location, u8 level, bool flushAfterWrite)
    : mLevel(level), mFlush(flushAfterWrite) {
    StLocker<Thread_Mutex_Win> lock(mMutex);
    try {
        // An earlier log of the same name keeps its lines; the new ones follow them.
        smart_ptr<I_File> file = CreateOrOpenTextFile(location);
        // Held for writing elsewhere, or read-only: this log cannot write, so it ignores writes.
        if (file->get_IsReadOnly()) {
            file->Close();
            return;
        }
        smart_ptr<I_IStream> in(CreateTextStreamOnFile(file));
        in->Seek(0, kSeekFromEnd);
        mStream = QueryInterfacePtr<I_OStream>(in, iid::I_OStream);
    } catch (...) {
        mStream = nullptr;
    }
}

LogFile_Imp::~LogFile_Imp() = default;

u8 LogFile_Imp::get_VerboseLevel() const {
    StLocker<Thread_Mutex_Win> lock(mMutex);
    return mLevel;
}

void LogFile_Imp::put_VerboseLevel(u8 level) {
    StLocker<Thread_Mutex_Win> lock(mMutex);
    mLevel = level;
}

template <class Fn>
I_LogFile& LogFile_Imp::Write(Fn fn) {
    StLocker<Thread_Mutex_Win> lock(mMutex);
    if (mStream && !mClosed) {
        fn(*mStream);
        if (mFlush) mStream->Flush();
    }
    return *this;
}

I_LogFile& LogFile_Imp::operator<<(const char16_t* text) {
    return Write([&](I_OStream& s) {
        if (text) s.put(text, -1);
    });
}

I_LogFile& LogFile_Imp::operator<<(const char* text) {
    return Write([&](I_OStream& s) {
        if (text) s.put(text, -1);
    });
}

I_LogFile& LogFile_Imp::operator<<(double value) {
    return Write([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::operator<<(float value) {
    return Write([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::operator<<(u64 value) {
    return Write([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::operator<<(i64 value) {
    return Write([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::operator<<(u32 value) {
    return Write([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::operator<<(i32 value) {
    return Write([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::operator<<(u16 value) {
    return Write([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::operator<<(i16 value) {
    return Write([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::operator<<(unsigned char value) {
    return Write([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::operator<<(char value) {
    return Write([&](I_OStream& s) { s.put(value); });
}

void LogFile_Imp::Flush() {
    StLocker<Thread_Mutex_Win> lock(mMutex);
    if (mStream && !mClosed) mStream->Flush();
}

void LogFile_Imp::Close() {
    // Closing the file takes the engine lock; it must come before the log's own lock, as on
    // kernel threads that write to a log while they hold the engine lock.
    GlobalEngineLocker engine;
    StLocker<Thread_Mutex_Win> lock(mMutex);
    if (!mStream || mClosed) return;
    mClosed = true;
    mStream->Flush();
    mStream->Close();
}

smart_ptr<I_OStream> LogFile_Imp::get_Stream() const {
    StLocker<Thread_Mutex_Win> lock(mMutex);
    return mStream;
}

// ---------------------------------------------------------------- factories

I_LogFile* CreateLogFile(smart_ptr<I_Location> file, u8 level, bool flush) {
    return new LogFile_Imp(file, level, flush);
}

I_LogFile* CreateLogFileInAppFolder(const String& name, u8 level, bool flush) {
    smart_ptr<I_Disk_Location> app = I_Disk_Location::GetAppLocation();
    smart_ptr<I_Location> file = app ? app->get_ChildLocation(name) : nullptr;
    return new LogFile_Imp(file, level, flush);
}

I_LogFile* CreateLogFile(const String& name, u8 level, bool flush) {
    smart_ptr<I_Disk_Location> folder =
        PrepareAppRelativeFolderLocation(smart_ptr<I_Disk_Location>(CreateDiskLocation("zlogs")));
    smart_ptr<I_Location> file = folder ? folder->get_ChildLocation(name) : nullptr;
    return new LogFile_Imp(file, level, flush);
}

I_LogFile* CreateLogFile(const String& folder, const String& name, u8 level, bool flush) {
    String path(folder);
    path.append(name);
    smart_ptr<I_Location> file(CreateDiskLocation(path.c_str()));
    return new LogFile_Imp(file, level, flush);
}

I_LogFile* CreateQDKLogFile(const char* subfolder, const String& name, u8 level, bool flush) {
    std::string folder = PrepareHomeLogFolder(subfolder);
    if (folder.empty()) return CreateLogFile(name, level, flush);
    pgQDKLogsFolderLocation = CreateDiskLocation(folder.c_str());
    smart_ptr<I_Location> file = pgQDKLogsFolderLocation->get_ChildLocation(name);
    return new LogFile_Imp(file, level, flush);
}

std::string PrepareHomeLogFolder(const char* subfolder) {
    // The user's application-data folder: APPDATA when set, else the XDG data folder.
    std::string base;
    if (const char* appData = std::getenv("APPDATA"); appData && *appData) {
        base = appData;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        return std::string();
    }
    std::string path = base + "/" + (subfolder ? subfolder : "");
    ::mkdir(path.c_str(), 0777);
    path += "/zlogs";
    ::mkdir(path.c_str(), 0777);
    if (::access(path.c_str(), R_OK | W_OK) != 0) return std::string();
    return path;
}

}  // namespace brik
