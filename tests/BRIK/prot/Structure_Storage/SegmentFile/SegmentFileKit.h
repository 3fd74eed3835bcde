// Storage of every kind a segment file lives on, and small helpers for its tests.
#pragma once

#include <algorithm>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Cache/Cache.h"
#include "Cache/File_Aspect_Cached.h"
#include "Exceptions/Exceptions.h"
#include "FileBytes.h"
#include "Files/File.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "Streams/Streams.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"
#include "ScratchFolder.h"
#include "StorageKind.h"

namespace brik::segtest {

using test::Held;
using test::operator<<;

// A RAM file whose writes fail from the armed one on: once, or every one after it.
class FaultyRamFile : public File_RAM {
  public:
    // n-th write from now fails (1-based); 0 disarms.
    void FailWrite(u64 n, bool persistent) {
        mFailAt = n == 0 ? 0 : mWrites + n;
        mPersistent = persistent;
    }
    bool get_Failed() const { return mFailed; }

  protected:
    u32 DoWrite(const char* buffer, u64 position, u32 count) override {
        ++mWrites;
        if (mFailAt != 0 && (mWrites == mFailAt || (mPersistent && mWrites > mFailAt))) {
            mFailed = true;
            throw xOSFileError(112, "injected write failure");
        }
        return File_RAM::DoWrite(buffer, position, count);
    }

  private:
    u64 mWrites = 0;
    u64 mFailAt = 0;
    bool mPersistent = false;
    bool mFailed = false;
};

inline bool Swapped(Held h) { return test::IsForeign(h); }

// A storage file neither created nor opened, and what keeps it alive.
struct Storage {
    test::ScratchFolder dir{"zseg"};
    // Eight data pages: files of a few dozen kilobytes are partly evicted all the time.
    std::unique_ptr<Cache> dataCache;
    std::unique_ptr<Cache> tableCache;
    std::unique_ptr<Cache> mapCache;
    smart_ptr<VolumeOnFile> volume;
    smart_ptr<I_File> file;

    explicit Storage(Held held) {
        switch (held) {
            case Held::Ram: file = smart_ptr<I_File>(new File_RAM()); break;
            case Held::Disk: file = smart_ptr<I_File>(CreateFile((dir / "seg.bin").c_str())); break;
            case Held::Embedded:
            case Held::EmbeddedForeign:
                volume = test::NewVolume(2, smart_ptr<I_File>(CreateFile((dir / "v.vol").c_str())), 4096,
                                         held == Held::EmbeddedForeign);
                file = volume->CreateEmbeddedFile(0x0700070001ull);
                break;
            case Held::Cached:
            case Held::CachedForeign:
                dataCache = std::make_unique<Cache>(8 * 4096, 4096, 1);
                tableCache = std::make_unique<Cache>(65536, 4096, 2);
                mapCache = std::make_unique<Cache>(1048576, 4096, 3);
                volume = test::NewVolume(2, smart_ptr<I_File>(CreateFile((dir / "c.vol").c_str())), 4096,
                                         held == Held::CachedForeign, dataCache.get(), tableCache.get(),
                                         mapCache.get());
                file = volume->CreateEmbeddedFile(0x0700070001ull);
                break;
        }
    }
    ~Storage() {
        file = nullptr;
        volume = nullptr;
    }
    bool IsCached() const { return File_Aspect_Cached::Of(file.get()) != nullptr; }
};

inline std::vector<char> Pattern(u32 length, u32 seed) {
    std::vector<char> out(length);
    std::mt19937 rng(seed);
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

inline std::vector<char> ReadAll(SegmentFile& f, u32 id) {
    std::vector<char> out(f.get_RecordLength(id));
    f.ReadRecord(out.data(), static_cast<u32>(out.size()), id);
    return out;
}

inline u32 DeletedCount(SegmentFile& f) { return f.get_DeletedSegments()->get_Count(); }
inline u32 UsedCount(SegmentFile& f) { return f.get_SegmentCount() - DeletedCount(f); }
inline u32 SegmentsFor(u32 length, u32 capacity) { return length == 0 ? 1 : (length + capacity - 1) / capacity; }

inline std::string ToStd(const String& s) {
    const char* p = s.getBufferUtf8();
    return p ? std::string(p) : std::string();
}

struct Report {
    bool ok = false;
    std::string text;
};

inline Report Check(SegmentFile& f, const std::vector<u32>& ids, const SegmentRecordFinder* finder = nullptr,
                    u32 level = 4) {
    BitSet records(std::max<u32>(f.get_SegmentCount(), 1));
    for (u32 id : ids) records.Append(id);
    String out;
    smart_ptr<String_Stream> stream(new String_Stream(&out));
    Report r;
    r.ok = f.Diagnose(stream.get(), level, records, finder);
    r.text = ToStd(out);
    return r;
}

using test::ErrorCodeOf;

}  // namespace brik::segtest
