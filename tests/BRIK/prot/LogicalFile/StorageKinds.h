// Storage files of every kind a logical file is built over, for parameterized tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "Cache/Cache.h"
#include "Files/File.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"

namespace brik::testing_storage {

enum class Held { Ram, Disk, Embedded, EmbeddedForeign, Cached, CachedForeign };

inline constexpr Held kAllHeld[] = {Held::Ram,      Held::Disk,   Held::Embedded,
                                    Held::EmbeddedForeign, Held::Cached, Held::CachedForeign};

inline bool IsForeign(Held h) { return h == Held::EmbeddedForeign || h == Held::CachedForeign; }

inline const char* Name(Held h) {
    switch (h) {
        case Held::Ram: return "Ram";
        case Held::Disk: return "Disk";
        case Held::Embedded: return "Embedded";
        case Held::EmbeddedForeign: return "EmbeddedForeign";
        case Held::Cached: return "Cached";
        case Held::CachedForeign: return "CachedForeign";
    }
    return "?";
}

inline std::ostream& operator<<(std::ostream& out, Held h) { return out << Name(h); }

class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/zlogXXXXXX";
        const char* d = ::mkdtemp(tmpl);
        if (d) mPath = d;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const char* name) const { return mPath + "/" + name; }

  private:
    std::string mPath;
};

// A storage file neither created nor opened, and what keeps it alive (a volume for embedded ones).
struct Storage {
    TempDir dir;
    std::unique_ptr<Cache> cache;  // outlives the volume and its files
    smart_ptr<VolumeOnFile> volume;
    smart_ptr<I_File> file;

    explicit Storage(Held held, u64 name = 0x0300000007ull) {
        switch (held) {
            case Held::Ram: file = smart_ptr<I_File>(new File_RAM()); break;
            case Held::Disk: file = smart_ptr<I_File>(CreateFile(dir.File("f.bin").c_str())); break;
            case Held::Embedded:
            case Held::EmbeddedForeign:
            case Held::Cached:
            case Held::CachedForeign:
                // A small cache (16 pages), so that the tests' files also go through eviction.
                if (held == Held::Cached || held == Held::CachedForeign) cache = std::make_unique<Cache>(65536, 4096, 1);
                volume = smart_ptr<VolumeOnFile>(new VolumeOnFile(
                    1, smart_ptr<I_File>(CreateFile(dir.File("v.vol").c_str())), cache.get()));
                volume->put_SegmentSize(4096);
                volume->put_IsForeignByteOrder(IsForeign(held));
                volume->Create();
                file = volume->CreateEmbeddedFile(name);
                break;
        }
    }
    // Another object for the same storage (a second embedded-file object of the volume, or a
    // new FileWin on the path); the RAM file is its own storage.
    smart_ptr<I_File> Reopened(Held held, u64 name = 0x0300000007ull) const {
        switch (held) {
            case Held::Ram: return file;
            case Held::Disk: return smart_ptr<I_File>(CreateFile(dir.File("f.bin").c_str()));
            default: return volume->CreateEmbeddedFile(name);
        }
    }
};

}  // namespace brik::testing_storage
