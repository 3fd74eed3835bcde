// The kinds of storage a file is tested over, and a volume made ready for embedded files.
#pragma once

#include <ostream>
#include <utility>

#include "Base/smart_ptr.h"
#include "Cache/Cache.h"
#include "Files/I_File.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"

namespace brik::test {

// In memory; a file on disk; embedded in a volume without or with a page cache, in the
// machine's byte order or the other one.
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

// A created volume over storage, with the given segment size and byte order.
inline smart_ptr<VolumeOnFile> NewVolume(u16 index, smart_ptr<I_File> storage, u32 segmentSize, bool foreign,
                                         Cache* data = nullptr, Cache* table = nullptr, Cache* map = nullptr) {
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(index, std::move(storage), data, table, map));
    volume->put_SegmentSize(segmentSize);
    volume->put_IsForeignByteOrder(foreign);
    volume->Create();
    return volume;
}

}  // namespace brik::test
