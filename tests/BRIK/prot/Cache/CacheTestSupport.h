// Files for the page cache tests: an in-memory file that counts and records its traffic.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Cache/Cache.h"
#include "Cache/File_Aspect_Cached.h"
#include "Exceptions/Exceptions.h"
#include "FileBytes.h"
#include "Files/File.h"

namespace brik {
namespace cachetest {

// Ordered record of what the storage, the journal and the cache did.
struct EventLog {
    std::vector<std::string> events;
    void Add(std::string e) { events.push_back(std::move(e)); }
};

class RecordingFile : public File_RAM {
  public:
    explicit RecordingFile(EventLog* log = nullptr) : mLog(log) {}

    void Flush() override {
        ++fsyncs;
        if (mLog) mLog->Add("fsync");
    }

    // Counted atomically: the cache reads from several threads at once.
    std::atomic<u32> reads{0};
    std::atomic<u32> writes{0};
    std::atomic<u32> fsyncs{0};
    std::vector<std::pair<u64, u32>> writeRanges;

  protected:
    u32 DoRead(char* buffer, u64 position, u32 count) override {
        ++reads;
        return File_RAM::DoRead(buffer, position, count);
    }
    u32 DoWrite(const char* buffer, u64 position, u32 count) override {
        ++writes;
        writeRanges.emplace_back(position, count);
        if (mLog) mLog->Add("write " + std::to_string(position));
        return File_RAM::DoWrite(buffer, position, count);
    }

  private:
    EventLog* mLog;
};

inline char PatternByte(u64 i) { return static_cast<char>((i * 7 + i / 4096 + 1) & 0xFF); }

// A created in-memory file of the given length filled with the pattern, with a cached aspect.
inline smart_ptr<RecordingFile> PatternFile(Cache& cache, u64 length) {
    smart_ptr<RecordingFile> f(new RecordingFile());
    f->Create();
    std::vector<char> bytes(length);
    for (u64 i = 0; i < length; ++i) bytes[i] = PatternByte(i);
    if (length) f->Write(bytes.data(), 0, static_cast<u32>(length));
    f->reads = f->writes = 0;
    f->writeRanges.clear();
    new File_Aspect_Cached(static_cast<I_File*>(f.get()), &cache);
    return f;
}

inline File_Aspect_Cached* AspectOf(I_File* f) { return File_Aspect_Cached::Of(f); }

using test::ErrorCodeOf;

}  // namespace cachetest
}  // namespace brik
