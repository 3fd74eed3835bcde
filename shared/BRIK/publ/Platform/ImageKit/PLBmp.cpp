#include "Platform/ImageKit/PLBmp.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Platform/ImageKit/PLExcept.h"

namespace brik {

namespace {

u16 Get16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
u32 Get32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
void Put16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void Put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}

[[noreturn]] void Fail(int code, const char* text) { throw PLTextException(code, text); }

// Scales a masked field of a pixel word to 8 bits.
struct Field {
    u32 shift = 0;
    u32 bits = 0;
    void From(u32 mask) {
        shift = bits = 0;
        if (!mask) return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
    }
    u8 Get(u32 word) const {
        if (!bits) return 0;
        u32 v = (word >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
        if (bits >= 8) return u8(v >> (bits - 8));
        // Repeat the high bits to fill 8 bits.
        u32 out = 0;
        int filled = 0;
        while (filled < 8) {
            out = (out << bits) | v;
            filled += int(bits);
        }
        return u8(out >> (filled - 8));
    }
};

// Expands RLE8 or RLE4 data into one index byte per pixel, rows bottom-up.
void DecodeRle(const u8* p, std::size_t len, bool four, i32 w, i32 h, std::vector<u8>& out) {
    out.assign(std::size_t(w) * std::size_t(h), 0);
    i32 x = 0, y = 0;
    std::size_t i = 0;
    auto put = [&](u8 v) {
        if (x < w && y < h) out[std::size_t(y) * std::size_t(w) + std::size_t(x)] = v;
        ++x;
    };
    while (i + 1 < len) {
        u8 n = p[i], c = p[i + 1];
        i += 2;
        if (n) {
            for (int k = 0; k < n; ++k) put(four ? u8((k & 1) ? (c & 0x0F) : (c >> 4)) : c);
            continue;
        }
        if (c == 0) {  // end of line
            x = 0;
            ++y;
        } else if (c == 1) {  // end of bitmap
            return;
        } else if (c == 2) {  // delta
            if (i + 1 >= len) break;
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {  // absolute run of c pixels, padded to a word
            std::size_t bytes = four ? (std::size_t(c) + 1) / 2 : c;
            if (i + bytes > len) Fail(PL_ERREND_OF_FILE, "End of file reached while decoding.");
            for (std::size_t k = 0; k < std::size_t(c); ++k) put(four ? u8((k & 1) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4)) : p[i + k]);
            i += (bytes + 1) & ~std::size_t(1);
        }
        if (y >= h) return;
    }
}

}  // namespace

void PLBmp::CheckSize(i64 width, i64 height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || u64(width) * u64(height) > kMaxPixels)
        Fail(PL_ERRDIB_TOO_LARGE, "Bitmap size invalid or too large.");
}

void PLBmp::Create(i32 width, i32 height, u16 bpp, bool hasAlpha) {
    CheckSize(width, height);
    if (bpp != 8 && bpp != 32) Fail(PL_ERRFORMAT_NOT_SUPPORTED, "Unsupported bit depth.");
    try {
        mPixels.assign(std::size_t(width) * std::size_t(height) * (bpp / 8), 0);
        mPalette.clear();
        if (bpp == 8) {
            mPalette.resize(256);
            for (std::size_t i = 0; i < 256; ++i) mPalette[i] = PLPixel32{u8(i), u8(i), u8(i), 0xFF};
        }
    } catch (const std::bad_alloc&) {
        mPixels.clear();
        mPalette.clear();
        mWidth = mHeight = 0;
        mBpp = 0;
        Fail(PL_ERRNO_MEMORY, "Out of memory.");
    }
    mWidth = width;
    mHeight = height;
    mBpp = bpp;
    mHasAlpha = hasAlpha && bpp == 32;
}

PLPixel32 PLBmp::GetPixel32(i32 x, i32 y) const {
    if (mBpp == 32) return GetPixel32Line(y)[x];
    return mPalette[GetLine(y)[x]];
}

void PLBmp::CreateCopy(const PLBmp& other, u16 bpp) {
    if (&other == this) {
        PLBmp tmp(other);
        CreateCopy(tmp, bpp);
        return;
    }
    if (bpp == other.mBpp || (bpp == 8 && other.mBpp != 8)) {
        if (bpp != other.mBpp) Fail(PL_ERRFORMAT_NOT_SUPPORTED, "Unsupported conversion.");
        *this = other;
        return;
    }
    Create(other.mWidth, other.mHeight, 32, other.mHasAlpha);
    for (i32 y = 0; y < mHeight; ++y) {
        PLPixel32* dst = GetPixel32Line(y);
        for (i32 x = 0; x < mWidth; ++x) dst[x] = other.GetPixel32(x, y);
    }
}

std::size_t PLWinBmp::GetDIBSize(i32 width, i32 height, u16 bpp) {
    std::size_t stride = ((std::size_t(width) * bpp + 31) / 32) * 4;
    std::size_t colors = bpp <= 8 ? (std::size_t(4) << bpp) : 0;
    return 40 + colors + stride * std::size_t(height);
}

void PLReadDIB(const u8* data, std::size_t length, std::size_t pixelOffset, PLBmp& bmp) {
    if (!data || length < 12) Fail(PL_ERREND_OF_FILE, "Bitmap header truncated.");
    u32 headerSize = Get32(data);
    i64 width, height;
    u16 bpp;
    u32 compression = 0, colorsUsed = 0;
    std::size_t entrySize = 4;
    u32 masks[4] = {0, 0, 0, 0};
    bool topDown = false;
    std::size_t afterHeader = headerSize;
    if (headerSize == 12) {
        width = Get16(data + 4);
        height = Get16(data + 6);
        bpp = Get16(data + 10);
        entrySize = 3;
    } else {
        if (headerSize < 40 || headerSize > length) Fail(PL_ERRFORMAT_UNKNOWN, "Bitmap header invalid.");
        width = i32(Get32(data + 4));
        height = i32(Get32(data + 8));
        bpp = Get16(data + 14);
        compression = Get32(data + 16);
        colorsUsed = Get32(data + 32);
        if (compression == 3 || compression == 6) {
            if (headerSize >= 52) {
                for (int i = 0; i < 3; ++i) masks[i] = Get32(data + 40 + 4 * i);
                if (headerSize >= 56) masks[3] = Get32(data + 52);
            } else {
                if (length < 52) Fail(PL_ERREND_OF_FILE, "Bitmap masks truncated.");
                for (int i = 0; i < 3; ++i) masks[i] = Get32(data + 40 + 4 * i);
                afterHeader += 12;
            }
            compression = 3;
        }
    }
    if (height < 0) {
        topDown = true;
        height = -height;
    }
    PLBmp::CheckSize(width, height);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        Fail(PL_ERRFORMAT_NOT_SUPPORTED, "Unsupported bit depth.");
    if (compression > 3 || (compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) ||
        (compression == 3 && bpp != 16 && bpp != 32))
        Fail(PL_ERRFORMAT_NOT_SUPPORTED, "Unsupported bitmap compression.");

    std::size_t maxColors = bpp <= 8 ? (std::size_t(1) << bpp) : 0;
    std::size_t colorCount = colorsUsed ? colorsUsed : maxColors;
    if (colorCount > 65536) Fail(PL_ERRFORMAT_UNKNOWN, "Bitmap color count invalid.");
    if (headerSize == 12) colorCount = maxColors;
    std::size_t paletteStart = afterHeader;
    std::size_t paletteEnd = paletteStart + colorCount * entrySize;
    if (paletteEnd > length) Fail(PL_ERREND_OF_FILE, "Bitmap colors truncated.");
    std::size_t pixels = pixelOffset ? pixelOffset : paletteEnd;
    if (pixels > length) Fail(PL_ERREND_OF_FILE, "Bitmap pixels missing.");

    i32 w = i32(width), h = i32(height);
    std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;
    const u8* src = data + pixels;
    std::size_t available = length - pixels;
    std::vector<u8> rle;
    if (compression == 1 || compression == 2) {
        DecodeRle(src, available, compression == 2, w, h, rle);
    } else if (stride * std::size_t(h) > available) {
        Fail(PL_ERREND_OF_FILE, "Bitmap pixels truncated.");
    }

    if (bpp <= 8) {
        bmp.Create(w, h, 8, false);
        PLPixel32* pal = bmp.GetPalette();
        for (std::size_t i = 0; i < 256; ++i) pal[i] = PLPixel32{0, 0, 0, 0xFF};
        for (std::size_t i = 0; i < std::min(colorCount, maxColors); ++i) {
            const u8* e = data + paletteStart + i * entrySize;
            pal[i] = PLPixel32{e[0], e[1], e[2], 0xFF};
        }
        for (i32 y = 0; y < h; ++y) {
            i32 srcRow = topDown ? y : h - 1 - y;
            u8* dst = bmp.GetLine(y);
            if (!rle.empty()) {
                std::memcpy(dst, rle.data() + std::size_t(srcRow) * std::size_t(w), std::size_t(w));
                continue;
            }
            const u8* row = src + std::size_t(srcRow) * stride;
            for (i32 x = 0; x < w; ++x) {
                if (bpp == 8)
                    dst[x] = row[x];
                else if (bpp == 4)
                    dst[x] = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
                else
                    dst[x] = (row[x / 8] >> (7 - (x & 7))) & 1;
            }
        }
        return;
    }

    Field fields[4];
    bool useMasks = compression == 3 || bpp == 16;
    if (compression != 3 && bpp == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    for (int i = 0; i < 4; ++i) fields[i].From(masks[i]);
    bmp.Create(w, h, 32, masks[3] != 0);
    for (i32 y = 0; y < h; ++y) {
        const u8* row = src + std::size_t(topDown ? y : h - 1 - y) * stride;
        PLPixel32* dst = bmp.GetPixel32Line(y);
        for (i32 x = 0; x < w; ++x) {
            if (useMasks) {
                u32 word = bpp == 16 ? Get16(row + 2 * x) : Get32(row + 4 * x);
                dst[x] = PLPixel32{fields[2].Get(word), fields[1].Get(word), fields[0].Get(word),
                                   masks[3] ? fields[3].Get(word) : u8(0xFF)};
            } else if (bpp == 24) {
                dst[x] = PLPixel32{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0xFF};
            } else {
                dst[x] = PLPixel32{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
            }
        }
    }
}

void PLWriteDIB(const PLBmp& bmp, u8* out) {
    i32 w = bmp.GetWidth(), h = bmp.GetHeight();
    u16 bpp = bmp.GetBitsPerPixel();
    std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;
    std::memset(out, 0, 40);
    Put32(out, 40);
    Put32(out + 4, u32(w));
    Put32(out + 8, u32(h));
    Put16(out + 12, 1);
    Put16(out + 14, bpp);
    Put32(out + 20, u32(stride * std::size_t(h)));
    Put32(out + 24, 2835);  // 72 dots per inch
    Put32(out + 28, 2835);
    u8* p = out + 40;
    if (bpp == 8) {
        Put32(out + 32, 256);
        const PLPixel32* pal = bmp.GetPalette();
        for (int i = 0; i < 256; ++i, p += 4) {
            p[0] = pal[i].b;
            p[1] = pal[i].g;
            p[2] = pal[i].r;
            p[3] = 0;
        }
    }
    for (i32 y = 0; y < h; ++y) {
        u8* row = p + std::size_t(h - 1 - y) * stride;
        std::size_t bytes = bmp.GetBytesPerLine();
        std::memcpy(row, bmp.GetLine(y), bytes);
        std::memset(row + bytes, 0, stride - bytes);
    }
}

void PLWinBmp::AttachHandle(GlobalHandle dib) {
    GlobalMemLocker lock(dib);
    if (!lock.get()) Fail(PL_ERRINTERNAL, "Bitmap handle cannot be locked.");
    PLReadDIB(static_cast<const u8*>(lock.get()), lock.size(), 0, *this);
}

GlobalHandle PLWinBmp::ReleaseHandle() const {
    if (IsEmpty()) Fail(PL_ERRINTERNAL, "Bitmap is empty.");
    std::size_t size = GetDIBSize(GetWidth(), GetHeight(), GetBitsPerPixel());
    GlobalHandle h = GlobalMemAlloc(kGMemMoveable, size);
    if (!h) Fail(PL_ERRNO_MEMORY, "Out of memory.");
    {
        GlobalMemLocker lock(h);
        PLWriteDIB(*this, static_cast<u8*>(lock.get()));
    }
    return h;
}

}  // namespace brik
