// TIFF through libtiff, reading from and writing to memory.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <tiffio.h>

#include "Platform/ImageKit/PLCodecs.h"

namespace brik {

namespace {

struct TiffStream {
    const u8* readData = nullptr;
    std::vector<u8>* writeData = nullptr;
    u64 size = 0;
    u64 pos = 0;
    std::string error;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size) {
    auto* s = static_cast<TiffStream*>(h);
    if (size < 0 || s->pos >= s->size) return 0;
    u64 n = std::min<u64>(u64(size), s->size - s->pos);
    const u8* src = s->readData ? s->readData : s->writeData->data();
    std::memcpy(buf, src + s->pos, n);
    s->pos += n;
    return tmsize_t(n);
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t size) {
    auto* s = static_cast<TiffStream*>(h);
    if (!s->writeData || size < 0) return -1;
    u64 end = s->pos + u64(size);
    try {
        if (end > s->writeData->size()) s->writeData->resize(end);
    } catch (...) {
        return -1;
    }
    std::memcpy(s->writeData->data() + s->pos, buf, std::size_t(size));
    s->pos = end;
    s->size = s->writeData->size();
    return size;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<TiffStream*>(h);
    i64 base = whence == SEEK_CUR ? i64(s->pos) : whence == SEEK_END ? i64(s->size) : 0;
    i64 target = base + i64(off);
    if (target < 0) return toff_t(-1);
    s->pos = u64(target);
    return s->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<TiffStream*>(h)->size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* s = static_cast<TiffStream*>(user);
    if (s->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof(text), fmt, ap);
        s->error = text;
    }
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* OpenTiff(TiffStream* s, const char* mode) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, s);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, s);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(PLBmp::kMaxPixels * 4));
    TIFF* tif = TIFFClientOpenExt("memory", mode, s, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                  UnmapProc, opts);
    TIFFOpenOptionsFree(opts);
    return tif;
}

struct TiffCloser {
    TIFF* tif;
    ~TiffCloser() {
        if (tif) TIFFClose(tif);
    }
};

}  // namespace

void PLTIFFDecoder::MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp) {
    if (!data || length < 8) throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a TIFF file.");
    TiffStream s;
    s.readData = data;
    s.size = length;
    TIFF* tif = OpenTiff(&s, "rm");
    if (!tif) throw PLTextException(PL_ERRFORMAT_UNKNOWN, s.error.empty() ? "TIFF open failed." : s.error);
    TiffCloser closer{tif};
    u32 w = 0, h = 0;
    u16 extra = 0;
    u16* extraTypes = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    PLBmp::CheckSize(w, h);
    u16 photometric = 0, bps = 0, spp = 0, planar = 0, orientation = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFIsTiled(tif) && photometric == PHOTOMETRIC_RGB && bps == 8 && (spp == 3 || spp == 4) &&
        planar == PLANARCONFIG_CONTIG && orientation == ORIENTATION_TOPLEFT) {
        // Plain RGB(A) rows are read as they are: the RGBA interface would premultiply alpha.
        tmsize_t lineSize = TIFFScanlineSize(tif);
        if (lineSize < tmsize_t(w) * spp) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "TIFF row size invalid.");
        std::vector<u8> line(std::size_t(lineSize), 0);
        bmp->Create(i32(w), i32(h), 32, spp == 4);
        for (u32 y = 0; y < h; ++y) {
            if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
                throw PLTextException(PL_ERRFORMAT_UNKNOWN, s.error.empty() ? "TIFF read failed." : s.error);
            PLPixel32* out = bmp->GetPixel32Line(i32(y));
            const u8* src = line.data();
            for (u32 x = 0; x < w; ++x, src += spp) out[x] = PLPixel32{src[2], src[1], src[0], spp == 4 ? src[3] : u8(0xFF)};
        }
        return;
    }
    char emsg[1024] = {0};
    if (!TIFFRGBAImageOK(tif, emsg)) throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, emsg);
    std::vector<u32> raster;
    try {
        raster.resize(std::size_t(w) * h);
    } catch (...) {
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory.");
    }
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, s.error.empty() ? "TIFF read failed." : s.error);
    bmp->Create(i32(w), i32(h), 32, extra > 0);
    for (u32 y = 0; y < h; ++y) {
        PLPixel32* line = bmp->GetPixel32Line(i32(y));
        const u32* src = raster.data() + std::size_t(y) * w;
        for (u32 x = 0; x < w; ++x)
            line[x] = PLPixel32{u8(TIFFGetB(src[x])), u8(TIFFGetG(src[x])), u8(TIFFGetR(src[x])), u8(TIFFGetA(src[x]))};
    }
}

void PLTIFFEncoder::MakeFileFromBmp(PLMemSink* sink, const PLBmp* bmp) {
    if (!bmp || bmp->IsEmpty()) throw PLTextException(PL_ERRINTERNAL, "Bitmap is empty.");
    PLAnyBmp copy;
    if (bmp->GetBitsPerPixel() != 32) {
        copy.CreateCopy(*bmp, 32);
        bmp = &copy;
    }
    std::vector<u8> out;
    TiffStream s;
    s.writeData = &out;
    {
        TIFF* tif = OpenTiff(&s, "w");
        if (!tif) throw PLTextException(PL_ERRINTERNAL, s.error.empty() ? "TIFF create failed." : s.error);
        TiffCloser closer{tif};
        u32 w = u32(bmp->GetWidth()), h = u32(bmp->GetHeight());
        u16 spp = bmp->HasAlpha() ? 4 : 3;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (spp == 4) {
            u16 extraType = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extraType);
        }
        if (!TIFFSetField(tif, TIFFTAG_COMPRESSION, mCompression))
            throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "TIFF compression not supported.");
        std::vector<u8> row(std::size_t(w) * spp);
        for (u32 y = 0; y < h; ++y) {
            const PLPixel32* src = bmp->GetPixel32Line(i32(y));
            u8* d = row.data();
            for (u32 x = 0; x < w; ++x) {
                *d++ = src[x].r;
                *d++ = src[x].g;
                *d++ = src[x].b;
                if (spp == 4) *d++ = src[x].a;
            }
            if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
                throw PLTextException(PL_ERRINTERNAL, s.error.empty() ? "TIFF write failed." : s.error);
        }
        if (!TIFFWriteDirectory(tif) || !TIFFFlush(tif))
            throw PLTextException(PL_ERRINTERNAL, s.error.empty() ? "TIFF write failed." : s.error);
    }
    if (!s.error.empty()) throw PLTextException(PL_ERRINTERNAL, s.error);
    sink->WriteNBytes(out.data(), out.size());
}

}  // namespace brik
