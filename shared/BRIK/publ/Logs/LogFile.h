// LogFile_Imp: a locked front of a text stream on a file; the factories that place log files.
#pragma once

#include <string>

#include "Files/I_Location.h"
#include "Locks/Thread_Mutex_Win.h"
#include "Logs/I_LogFile.h"

namespace brik {

class LogFile_Imp : public I_LogFile {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LogFile_Imp)
    BRIK_INTERFACE(I_LogFile, iid::I_LogFile)
    BRIK_INTERFACE_TABLE_END()

  public:
    // A file that cannot be opened leaves the log without a stream: it then ignores everything.
    LogFile_Imp(smart_ptr<I_Location> location, u8 level, bool flushAfterWrite);
    LogFile_Imp(const LogFile_Imp&) = delete;
    LogFile_Imp& operator=(const LogFile_Imp&) = delete;
    ~LogFile_Imp() override;

    u8 get_VerboseLevel() const override;
    void put_VerboseLevel(u8 level) override;

    I_LogFile& operator<<(const char16_t* text) override;
    I_LogFile& operator<<(const char* text) override;
    I_LogFile& operator<<(double value) override;
    I_LogFile& operator<<(float value) override;
    I_LogFile& operator<<(u64 value) override;
    I_LogFile& operator<<(i64 value) override;
    I_LogFile& operator<<(u32 value) override;
    I_LogFile& operator<<(i32 value) override;
    I_LogFile& operator<<(u16 value) override;
    I_LogFile& operator<<(i16 value) override;
    I_LogFile& operator<<(unsigned char value) override;
    I_LogFile& operator<<(char value) override;

    void Flush() override;
    // Flushes and closes the file; the stream stays attached and later writes are ignored.
    void Close() override;
    smart_ptr<I_OStream> get_Stream() const override;

  private:
    template <class Fn>
    I_LogFile& Write(Fn fn);

    mutable Thread_Mutex_Win mMutex;
    u8 mLevel;
    bool mFlush;
    bool mClosed = false;
    smart_ptr<I_OStream> mStream;
};

// The folder the kernel keeps its own logs in, once CreateQDKLogFile found a usable one.
extern smart_ptr<I_Disk_Location> pgQDKLogsFolderLocation;

// New log files with a count of 0. An existing log file keeps its content; new text is appended.
I_LogFile* CreateLogFile(smart_ptr<I_Location> file, u8 level, bool flush);
I_LogFile* CreateLogFileInAppFolder(const String& name, u8 level, bool flush);
// The file name in the "zlogs" folder (the current folder's, else one in the application folder).
I_LogFile* CreateLogFile(const String& name, u8 level, bool flush);
// The folder text followed directly by the name (no delimiter is inserted).
I_LogFile* CreateLogFile(const String& folder, const String& name, u8 level, bool flush);
I_LogFile* CreateQDKLogFile(const char* subfolder, const String& name, u8 level, bool flush);

// The user's log folder <base>/<subfolder>/zlogs, created when missing; empty when unusable.
std::string PrepareHomeLogFolder(const char* subfolder);

}  // namespace brik
