// The storage files page files are tested over, each with what keeps it alive.
#pragma once

#include "ScratchFolder.h"
#include "StorageKind.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "Cache/Cache.h"
#include "Files/File.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"

namespace brik::pagefile_test {

using test::Held;
using test::Name;
inline bool ForeignOrder(Held h) { return test::IsForeign(h); }

// A storage file neither created nor opened.
struct Storage {
    // In memory where the machine has it, so that the many flushes of these tests cost little.
    test::ScratchFolder dir{"zpagefile"};
    // Small enough that a file of a few dozen pages is partly evicted.
    std::unique_ptr<Cache> dataCache;
    std::unique_ptr<Cache> tableCache;
    std::unique_ptr<Cache> mapCache;
    smart_ptr<VolumeOnFile> volume;
    smart_ptr<I_File> file;

    explicit Storage(Held held) {
        switch (held) {
            case Held::Ram: file = smart_ptr<I_File>(new File_RAM()); break;
            case Held::Disk: file = smart_ptr<I_File>(CreateFile((dir / "pages.bin").c_str())); break;
            case Held::Embedded:
            case Held::EmbeddedForeign:
                volume = test::NewVolume(4, smart_ptr<I_File>(new File_RAM()), 32768, held == Held::EmbeddedForeign);
                file = volume->CreateEmbeddedFile(0x0005000000000011ull);
                break;
            case Held::Cached:
            case Held::CachedForeign:
                dataCache = std::make_unique<Cache>(16 * 4096, 4096, 1);
                tableCache = std::make_unique<Cache>(65536, 4096, 2);
                mapCache = std::make_unique<Cache>(1048576, 4096, 3);
                volume = test::NewVolume(1, smart_ptr<I_File>(CreateFile((dir / "pages.vol").c_str())), 32768,
                                         held == Held::CachedForeign, dataCache.get(), tableCache.get(),
                                         mapCache.get());
                file = volume->CreateEmbeddedFile(0x0005000000000011ull);
                break;
        }
    }
    ~Storage() {
        file = nullptr;
        volume = nullptr;
    }
};

}  // namespace brik::pagefile_test
