#include "Pictures/Pictures.h"

#include <cstring>
#include <new>

#include "Exceptions/Exceptions.h"
#include "Files/I_File.h"
#include "Platform/GlobalMemory/GlobalMemory.h"
#include "Platform/ImageKit/PLBmp.h"
#include "Platform/ImageKit/PLCodecs.h"
#include "Util_classes/NumberText.h"

namespace brik {

namespace {

bool Matches(const u8* d, u32 length, u32 offset, std::initializer_list<u8> bytes) {
    if (u64(offset) + bytes.size() > length) return false;
    u32 i = offset;
    for (u8 b : bytes)
        if (d[i++] != b) return false;
    return true;
}

bool IsPictAt(const u8* d, u32 length, u32 offset) {
    return Matches(d, length, offset, {0x11, 0x01, 0x01, 0x00}) || Matches(d, length, offset, {0x00, 0x11, 0x02, 0xFF}) ||
           Matches(d, length, offset, {0x00, 0x11, 0x01});
}

// Maps what the kit throws: codes 8 and 12 are an unknown type, other codes an unknown error
// carrying the code; our own errors pass; anything else is an unknown error.
template <class F>
auto Mapped(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const PLTextException& e) {
        if (e.GetCode() == PL_ERRUNKNOWN_FILE_TYPE || e.GetCode() == PL_ERRFORMAT_NOT_COMPILED)
            throw xPictureError(ERR_PICTURE_UNKNOWN_TYPE);
        throw xPictureError(ERR_PICTURE_UNKNOWN_ERROR, ToUCharPtr(i32(e.GetCode())).c_str());
    } catch (const xException&) {
        throw;
    } catch (...) {
        throw xPictureError(ERR_PICTURE_UNKNOWN_ERROR);
    }
}

u8* NewBuffer(std::size_t size) {
    if (size > 0xFFFFFFFFu) throw PLTextException(PL_ERRDIB_TOO_LARGE, "Picture too large.");
    u8* p = new (std::nothrow) u8[size ? size : 1];
    if (!p) throw PLTextException(PL_ERRNO_MEMORY, "Out of memory.");
    return p;
}

u8* CopyOut(const PLMemSink& sink, u32& outLength) {
    u8* p = NewBuffer(sink.GetDataSize());
    if (sink.GetDataSize()) std::memcpy(p, sink.GetBytes(), sink.GetDataSize());
    outLength = u32(sink.GetDataSize());
    return p;
}

// What encode(sink) writes into a sink opened with sinkSize, in a new buffer.
template <class Encode>
u8* EncodeToBuffer(std::size_t sinkSize, Encode&& encode, u32& outLength) {
    PLMemSink sink;
    sink.Open(sinkSize);
    encode(sink);
    return CopyOut(sink, outLength);
}

// Pixel bytes of a decoded bitmap plus its color table plus 65663.
std::size_t DecodedSinkSize(const PLBmp& bmp) {
    std::size_t bpp = bmp.GetBitsPerPixel();
    std::size_t row = std::size_t(bmp.GetWidth()) * bpp / 8;
    if (bpp == 1 && bmp.GetWidth() % 8) ++row;
    std::size_t colors = bpp < 16 ? (std::size_t(4) << bpp) : 0;
    return row * std::size_t(bmp.GetHeight()) + colors + 65663;
}

std::size_t EncodeSinkSize(const PLBmp& bmp) { return bmp.GetMemUsed() + 65535; }

std::size_t BmpSinkSize(const PLBmp& bmp) {
    return PLWinBmp::GetDIBSize(bmp.GetWidth(), bmp.GetHeight(), bmp.GetBitsPerPixel()) + 65623;
}

// The type and start of the bytes ConvertAny2DIB decodes.
PictType PickDecodable(const u8*& data, u32& length) {
    PictType type = GetPictureType(data, length);
    if (type == kPictPICT && length > 242) {
        PictType inner = GetPictureType(data + 242, length - 242);
        if (inner != kPictUnknown) {
            data += 242;
            length -= 242;
            type = inner;
        }
    } else if (type == kPictUnknown && length > 24) {
        PictType inner = GetPictureType(data + 24, length - 24);
        if (inner != kPictUnknown) {
            data += 24;
            length -= 24;
            type = inner;
        }
    }
    return type;
}

// Decodes into bmp; false for a type that is not decoded.
bool DecodeForDIB(const u8* data, u32 length, PLBmp& bmp) {
    PictType type = PickDecodable(data, length);
    switch (type) {
        case kPictPICT:
        case kPictBMP:
        case kPictJPEG:
            PLAnyPicDecoder().MakeBmpFromMemory(data, length, &bmp);
            return true;
        case kPictTIFF:
            PLTIFFDecoder().MakeBmpFromMemory(data, length, &bmp);
            return true;
        default:
            return false;
    }
}

void Make32(PLBmp& bmp) {
    if (bmp.GetBitsPerPixel() != 32) {
        PLAnyBmp copy;
        copy.CreateCopy(bmp, 32);
        static_cast<PLBmp&>(bmp) = std::move(copy);
    }
}

// A DIB block attached to a bitmap in its 32-bit form.
void AttachDIB32(void* dib, PLWinBmp& bmp) {
    bmp.AttachHandle(dib);
    Make32(bmp);
}

void EncodeBMP(const PLBmp& bmp, PLMemSink& sink) { PLBmpEncoder().MakeFileFromBmp(&sink, &bmp); }

void EncodeJPEG(const PLBmp& bmp, int quality, PLMemSink& sink) {
    PLJPEGEncoder enc;
    enc.SetQuality(quality);
    enc.MakeFileFromBmp(&sink, &bmp);
}

void EncodeTIFF(const PLBmp& bmp, u16 compression, PLMemSink& sink) {
    PLTIFFEncoder enc;
    enc.SetCompression(compression);
    enc.MakeFileFromBmp(&sink, &bmp);
}

void FillFromRaw(PLBmp& bmp, const void* raw, i32 width, i32 height) {
    bmp.Create(width, height, 32, true);
    if (!raw) return;
    const u8* src = static_cast<const u8*>(raw);
    std::size_t rowBytes = std::size_t(width) * 4;
    for (i32 y = 0; y < height; ++y) std::memcpy(bmp.GetLine(y), src + std::size_t(y) * rowBytes, rowBytes);
}

// The 32-bit form of a DIB, encoded into a new buffer; false (out untouched) on any failure.
template <class Encode>
bool EncodeDIB(void* dib, Encode&& encode, u8*& out, u32& outLength) {
    try {
        PLWinBmp bmp;
        AttachDIB32(dib, bmp);
        u32 n = 0;
        u8* p = EncodeToBuffer(EncodeSinkSize(bmp), [&](PLMemSink& sink) { encode(bmp, sink); }, n);
        out = p;
        outLength = n;
        return true;
    } catch (...) {
        return false;
    }
}

// Raw 32-bit pixels, encoded into a new buffer.
template <class Encode>
bool EncodeRaw(void* raw, i32 width, i32 height, Encode&& encode, u8*& out, u32& outLength) {
    PLAnyBmp bmp;
    FillFromRaw(bmp, raw, width, height);
    u32 n = 0;
    out = EncodeToBuffer(EncodeSinkSize(bmp), [&](PLMemSink& sink) { encode(bmp, sink); }, n);
    outLength = n;
    return true;
}

// PICT into a new buffer of at least `room` bytes, grown to the writer's bound when that is larger.
u8* WritePictBuffer(PLBmp& bmp, std::size_t room, u32& outLength) {
    if (bmp.GetWidth() > 4095 || bmp.GetHeight() > 32767)
        throw PLTextException(PL_ERRDIB_TOO_LARGE, "Picture too large for PICT.");
    std::size_t size = std::max<std::size_t>(room, std::size_t(MacPictMaxSize(u32(bmp.GetWidth()), u32(bmp.GetHeight()))));
    u8* out = NewBuffer(size);
    u32 written = CreateMacPictFromBmp(&bmp, out, u32(std::min<std::size_t>(size, 0xFFFFFFFFu)));
    if (!written) {
        delete[] out;
        throw PLTextException(PL_ERRINTERNAL, "PICT could not be written.");
    }
    outLength = written;
    return out;
}

}  // namespace

PictType GetPictureType(const u8* data, u32 length) {
    if (!data || length == 0) return kPictUnknown;
    if (length >= 2) {
        static const char kBmp[5][2] = {{'B', 'M'}, {'B', 'A'}, {'I', 'C'}, {'C', 'I'}, {'C', 'P'}};
        for (const auto& sig : kBmp)
            if (data[0] == u8(sig[0]) && data[1] == u8(sig[1])) return kPictBMP;
    }
    if (Matches(data, length, 0, {0x49, 0x49, 0x2A, 0x00}) || Matches(data, length, 0, {0x4D, 0x4D, 0x00, 0x2A}))
        return kPictTIFF;
    if (length > 540 && (IsPictAt(data, length, 522) || IsPictAt(data, length, 10))) return kPictPICT;
    if (Matches(data, length, 0, {0xFF, 0xD8, 0xFF})) return kPictJPEG;
    return kPictUnknown;
}

PictType GetPictureType(smart_ptr<I_Location> location) {
    smart_ptr<I_File> file(CreateFile(location));
    if (!file) return kPictUnknown;
    file->Open();
    u8 buffer[1024];
    u32 got = 0;
    try {
        u64 length = file->get_Length();
        u32 want = u32(std::min<u64>(length, sizeof(buffer)));
        got = want ? file->Read(reinterpret_cast<char*>(buffer), 0, want) : 0;
    } catch (...) {
        file->Close();
        throw;
    }
    file->Close();
    return GetPictureType(buffer, got);
}

void* ConvertAny2DIB(u8* data, u32 length) {
    try {
        PLWinBmp bmp;
        if (!DecodeForDIB(data, length, bmp)) return nullptr;
        return bmp.ReleaseHandle();
    } catch (...) {
        return nullptr;
    }
}

void* ConvertAny2DIB(u8* data, u32 length, u32& outLength) {
    return Mapped([&]() -> void* {
        PLWinBmp bmp;
        if (!DecodeForDIB(data, length, bmp)) return nullptr;
        PLMemSink sink;
        sink.Open(BmpSinkSize(bmp));
        EncodeBMP(bmp, sink);
        void* dib = bmp.ReleaseHandle();
        outLength = u32(sink.GetDataSize());
        return dib;
    });
}

void* ConvertAny2JPEG(u8* data, u32 length, u16 quality, u32& outLength) {
    return Mapped([&]() -> void* {
        PLAnyBmp bmp;
        PLAnyPicDecoder().MakeBmpFromMemory(data, length, &bmp);
        return EncodeToBuffer(DecodedSinkSize(bmp), [&](PLMemSink& sink) { EncodeJPEG(bmp, quality, sink); },
                              outLength);
    });
}

void* ConvertAny2TIFF(u8* data, u32 length, u32& outLength) {
    return Mapped([&]() -> void* {
        PLAnyBmp bmp;
        PLAnyPicDecoder().MakeBmpFromMemory(data, length, &bmp);
        return EncodeToBuffer(DecodedSinkSize(bmp), [&](PLMemSink& sink) { EncodeTIFF(bmp, 32773, sink); },
                              outLength);
    });
}

void* ConvertAny2PICT(u8* data, u32 length, u32& outLength) {
    return Mapped([&]() -> void* {
        PLAnyBmp bmp;
        PLAnyPicDecoder().MakeBmpFromMemory(data, length, &bmp);
        std::size_t colors = std::size_t(bmp.GetNumColors()) * 4;
        std::size_t room = 2 * (colors + 128 + std::size_t(bmp.GetHeight()) * bmp.GetBytesPerLine());
        Make32(bmp);
        return WritePictBuffer(bmp, room, outLength);
    });
}

void* ConvertPICT2BMP(void* pict, u32 length, u32& outLength) {
    return Mapped([&]() -> void* {
        PLAnyBmp bmp;
        PLPictDecoder().MakeBmpFromMemory(static_cast<const u8*>(pict), length, &bmp);
        return EncodeToBuffer(DecodedSinkSize(bmp), [&](PLMemSink& sink) { EncodeBMP(bmp, sink); }, outLength);
    });
}

void* ConvertDIB2BMP(void* dib, u32& outLength) {
    return Mapped([&]() -> void* {
        PLWinBmp bmp;
        AttachDIB32(dib, bmp);
        // Sized for the 32-bit bitmap that is written, whatever the depth of the DIB given.
        return EncodeToBuffer(BmpSinkSize(bmp), [&](PLMemSink& sink) { EncodeBMP(bmp, sink); }, outLength);
    });
}

bool ConvertDIB2JPEG(void* dib, u16 quality, u8*& out, u32& outLength) {
    return EncodeDIB(
        dib, [&](const PLBmp& bmp, PLMemSink& sink) { EncodeJPEG(bmp, quality, sink); }, out, outLength);
}

bool ConvertDIB2TIFF(void* dib, u16 compression, u8*& out, u32& outLength) {
    const u16 used = (compression == 0 || compression == 50) ? u16(1) : compression;
    return EncodeDIB(
        dib, [&](const PLBmp& bmp, PLMemSink& sink) { EncodeTIFF(bmp, used, sink); }, out, outLength);
}

bool ConvertDIB2PICT(void* dib, u8*& out, u32& outLength) {
    if (!dib) return false;
    std::size_t dibSize;
    {
        GlobalMemLocker lock(dib);
        if (!lock.get()) return false;
        dibSize = lock.size();
    }
    if (dibSize == 0 && !out) return false;
    PLWinBmp bmp;
    AttachDIB32(dib, bmp);
    if (out) {
        u32 written = CreateMacPictFromBmp(&bmp, out, outLength);
        outLength = written;
        return written != 0;
    }
    // Twice the DIB is not always enough (DIBs of 8 bits per pixel or fewer): grow to the bound.
    std::size_t size = std::max<std::size_t>(2 * dibSize, std::size_t(MacPictMaxSize(u32(bmp.GetWidth()), u32(bmp.GetHeight()))));
    if (size > 0xFFFFFFFFu) return false;
    u8* buffer = new (std::nothrow) u8[size];
    if (!buffer) return false;
    u32 written = CreateMacPictFromBmp(&bmp, buffer, u32(size));
    if (!written) {
        delete[] buffer;
        outLength = 0;
        return false;
    }
    out = buffer;
    outLength = written;
    return true;
}

bool CreatePixMapFromMemory(u8* data, u32 length, void*& pixmap, i32& width, i32& height, i32& depth) {
    return Mapped([&]() -> bool {
        PLAnyBmp bmp;
        PLAnyPicDecoder().MakeBmpFromMemory(data, length, &bmp);
        Make32(bmp);
        std::size_t count = std::size_t(bmp.GetWidth()) * std::size_t(bmp.GetHeight());
        u8* p = NewBuffer(count * 4);
        u8* d = p;
        for (i32 y = 0; y < bmp.GetHeight(); ++y) {
            const PLPixel32* line = bmp.GetPixel32Line(y);
            for (i32 x = 0; x < bmp.GetWidth(); ++x) {
                *d++ = line[x].a;
                *d++ = line[x].r;
                *d++ = line[x].g;
                *d++ = line[x].b;
            }
        }
        pixmap = p;
        width = bmp.GetWidth();
        height = bmp.GetHeight();
        depth = 32;
        return true;
    });
}

bool ConvertPixMap2JPEG(void* pixmap, i32 width, i32 height, i32 depth, u16 quality, u8*& out, u32& outLength) {
    if (depth != 32) throw xPictureError(ERR_PICTURE_UNKNOWN_TYPE);
    if (!pixmap) throw xPictureError(ERR_PICTURE_UNKNOWN_ERROR);
    return Mapped([&]() -> bool {
        PLAnyBmp bmp;
        bmp.Create(width, height, 32, true);
        const u8* s = static_cast<const u8*>(pixmap);
        for (i32 y = 0; y < height; ++y) {
            PLPixel32* line = bmp.GetPixel32Line(y);
            for (i32 x = 0; x < width; ++x, s += 4) line[x] = PLPixel32{s[3], s[2], s[1], s[0]};
        }
        u32 n = 0;
        out = EncodeToBuffer(EncodeSinkSize(bmp), [&](PLMemSink& sink) { EncodeJPEG(bmp, quality, sink); }, n);
        outLength = n;
        return true;
    });
}

bool ConvertRAW2BMP(void* raw, i32 width, i32 height, u8*& out, u32& outLength) {
    return EncodeRaw(raw, width, height, EncodeBMP, out, outLength);
}

bool ConvertRAW2JPEG(void* raw, i32 width, i32 height, u8*& out, u32& outLength) {
    return EncodeRaw(
        raw, width, height, [](const PLBmp& bmp, PLMemSink& sink) { EncodeJPEG(bmp, 100, sink); }, out, outLength);
}

bool ConvertRAW2TIFF(void* raw, i32 width, i32 height, u8*& out, u32& outLength) {
    return EncodeRaw(
        raw, width, height, [](const PLBmp& bmp, PLMemSink& sink) { EncodeTIFF(bmp, 1, sink); }, out, outLength);
}

u32 CreateMacPictFromDIB(void* dib, u8* out, u32 capacity) {
    try {
        PLWinBmp bmp;
        AttachDIB32(dib, bmp);
        return CreateMacPictFromBmp(&bmp, out, capacity);
    } catch (...) {
        return 0;
    }
}

void ReleasePaintlibBuffer(void* buffer) { delete[] static_cast<u8*>(buffer); }

}  // namespace brik
