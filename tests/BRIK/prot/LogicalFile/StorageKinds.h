// Storage files of every kind a logical file is built over, for parameterized tests.
#pragma once

#include "ScratchFolder.h"
#include "StorageKind.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "Cache/Cache.h"
#include "Files/File.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"

namespace brik::testing_storage {

using test::Held;
using test::IsForeign;
using test::kAllHeld;
using test::Name;
using test::operator<<;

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
                volume = test::NewVolume(1, smart_ptr<I_File>(CreateFile((dir / "v.vol").c_str())), 4096,
                                         IsForeign(held), cache.get());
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
