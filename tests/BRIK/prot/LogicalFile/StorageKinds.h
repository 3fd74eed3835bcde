// Storage files of every kind a logical file is built over, for parameterized tests.
#pragma once

#include "ScratchFolder.h"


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

// A storage file neither created nor opened, and what keeps it alive (a volume for embedded ones).
struct Storage {
    // In memory where the machine has it, so that the many flushes of these tests cost little.
    test::ScratchFolder dir{"zlog"};
    std::unique_ptr<Cache> cache;  // outlives the volume and its files
    smart_ptr<VolumeOnFile> volume;
    smart_ptr<I_File> file;

    explicit Storage(Held held, u64 name = 0x0300000007ull) {
        switch (held) {
            case Held::Ram: file = smart_ptr<I_File>(new File_RAM()); break;
            case Held::Disk: file = smart_ptr<I_File>(CreateFile((dir / "f.bin").c_str())); break;
            case Held::Embedded:
            case Held::EmbeddedForeign:
            case Held::Cached:
            case Held::CachedForeign:
                // A small cache (16 pages), so that the tests' files also go through eviction.
                if (held == Held::Cached || held == Held::CachedForeign) cache = std::make_unique<Cache>(65536, 4096, 1);
                volume = smart_ptr<VolumeOnFile>(new VolumeOnFile(
                    1, smart_ptr<I_File>(CreateFile((dir / "v.vol").c_str())), cache.get()));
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
            case Held::Disk: return smart_ptr<I_File>(CreateFile((dir / "f.bin").c_str()));
            default: return volume->CreateEmbeddedFile(name);
        }
    }
};

}  // namespace brik::testing_storage
