#include "Structure/Fields/ZField_Picture.h"

#include <cstring>

#include "Locks/GlobalEngineLocker.h"
#include "Platform/GlobalMemory/GlobalMemory.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

u8* CopyOut(const std::vector<char>& data) {
    u8* out = new u8[data.size() ? data.size() : 1];
    if (!data.empty()) std::memcpy(out, data.data(), data.size());
    return out;
}

}  // namespace

PictType ZPicture::get_PictureType() const {
    GlobalEngineLocker lock;
    const u32 size = get_DataSize();
    if (size == 0) return kPictUnknown;
    std::vector<char> head(std::min<u32>(size, 1024));
    if (get_Compressed() || get_SegmentFile()->get_IsCompressed(get_FirstSegment())) {
        const std::vector<char> all = ReadAll();
        std::memcpy(head.data(), all.data(), head.size());
    } else {
        ReadData(head.data(), static_cast<u32>(head.size()));
    }
    return GetPictureType(reinterpret_cast<const u8*>(head.data()), static_cast<u32>(head.size()));
}

void* ZPicture::get_PictureAsDIB() const {
    GlobalEngineLocker lock;
    std::vector<char> data = ReadAll();
    if (data.empty()) return nullptr;
    return ConvertAny2DIB(reinterpret_cast<u8*>(data.data()), static_cast<u32>(data.size()));
}

bool ZPicture::get_PictureAs(PictType wanted, u16 quality, u8*& bytes, u32& count) const {
    GlobalEngineLocker lock;
    const u32 w = static_cast<u32>(wanted);
    if (w == 0 || (w >= 2 && w <= 4) || (w >= 22 && w <= 30)) {
        bytes = nullptr;
        count = 0;
        return false;
    }
    if (w != kPictPICT && w != kPictBMP && w != kPictJPEG && w != kPictTIFF) return false;
    const PictType stored = get_PictureType();
    if (stored == wanted) {
        const std::vector<char> data = ReadAll();
        bytes = CopyOut(data);
        count = static_cast<u32>(data.size());
        return true;
    }
    if (wanted != kPictJPEG) return false;
    std::vector<char> data = ReadAll();
    if (data.empty()) return false;
    if (stored == kPictPICT) {
        void* dib = ConvertAny2DIB(reinterpret_cast<u8*>(data.data()), static_cast<u32>(data.size()));
        if (!dib) return false;
        const bool ok = ConvertDIB2JPEG(dib, quality, bytes, count);
        GlobalMemFree(dib);
        return ok;
    }
    if (stored == kPictBMP) {
        GlobalHandle block = GlobalMemAlloc(kGMemMoveable, data.size());
        if (!block) return false;
        {
            GlobalMemLocker locked(block);
            if (!locked.get()) {
                GlobalMemFree(block);
                return false;
            }
            std::memcpy(locked.get(), data.data(), data.size());
        }
        const bool ok = ConvertDIB2JPEG(block, quality, bytes, count);
        GlobalMemFree(block);
        return ok;
    }
    return false;
}

bool ZPicture::put_PictureFromDIB(void* dib, PictType type, u16 quality) {
    GlobalEngineLocker lock;
    if (!dib) return false;
    if (type == kPictBMP) {
        GlobalMemLocker locked(dib);
        const std::size_t size = GlobalMemSize(dib);
        if (!locked.get() || size == 0 || size > 0xFFFFFFFFu) return false;
        WriteData(static_cast<const char*>(locked.get()), static_cast<u32>(size));
        return true;
    }
    u8* out = nullptr;
    u32 length = 0;
    bool ok = false;
    if (type == kPictPICT) ok = ConvertDIB2PICT(dib, out, length);
    else if (type == kPictJPEG) ok = ConvertDIB2JPEG(dib, quality, out, length);
    else if (type == kPictTIFF) ok = ConvertDIB2TIFF(dib, quality, out, length);
    else return false;
    if (ok) {
        try {
            WriteData(reinterpret_cast<const char*>(out), length);
        } catch (const xException&) {
            ok = false;
        }
    }
    if (out) ReleasePaintlibBuffer(out);
    return ok;
}

bool ZPicture::put_PictureFromHandle(void*, u32, u32, u32, PictType) {
    GlobalEngineLocker lock;
    return false;
}

bool ZPicture::get_PictureInfo(u32& a, u32& b, u32& c, u32& d) const {
    GlobalEngineLocker lock;
    (void)ReadAll();
    a = b = c = d = 0;
    return false;
}

}  // namespace brik
