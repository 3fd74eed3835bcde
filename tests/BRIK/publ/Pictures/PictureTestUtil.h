// Helpers of the picture tests: DIB blocks built and read independently of the image kit.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Base/Types.h"
#include "Pictures/Pictures.h"
#include "Platform/GlobalMemory/GlobalMemory.h"

namespace pictest {

using namespace brik;

struct Rgb {
    u8 r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Image {
    i32 w = 0, h = 0;
    std::vector<Rgb> px;
    Rgb at(i32 x, i32 y) const { return px[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }
};

inline void Put16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
inline void Put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}
inline u32 Get32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
inline u16 Get16(const u8* p) { return u16(p[0] | (p[1] << 8)); }

inline GlobalHandle BlockOf(const std::vector<u8>& bytes) {
    GlobalHandle h = GlobalMemAlloc(kGMemMoveable, bytes.size());
    void* p = GlobalMemLock(h);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    GlobalMemUnlock(h);
    return h;
}

// Packed DIB bytes: bpp 1, 4, 8 (palette given), 24 or 32; rows bottom-up.
inline std::vector<u8> DibBytes(i32 w, i32 h, u16 bpp, const std::vector<Rgb>& palette,
                                const std::function<u32(i32, i32)>& value) {
    std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;
    std::size_t colors = bpp <= 8 ? palette.size() : 0;
    std::vector<u8> d(40 + 4 * colors + stride * std::size_t(h), 0);
    Put32(&d[0], 40);
    Put32(&d[4], u32(w));
    Put32(&d[8], u32(h));
    Put16(&d[12], 1);
    Put16(&d[14], bpp);
    Put32(&d[32], u32(colors));
    for (std::size_t i = 0; i < colors; ++i) {
        d[40 + 4 * i] = palette[i].b;
        d[41 + 4 * i] = palette[i].g;
        d[42 + 4 * i] = palette[i].r;
    }
    u8* pixels = &d[40 + 4 * colors];
    for (i32 y = 0; y < h; ++y) {
        u8* row = pixels + std::size_t(h - 1 - y) * stride;
        for (i32 x = 0; x < w; ++x) {
            u32 v = value(x, y);
            switch (bpp) {
                case 32: Put32(row + 4 * x, v); break;
                case 24: row[3 * x] = u8(v); row[3 * x + 1] = u8(v >> 8); row[3 * x + 2] = u8(v >> 16); break;
                case 8: row[x] = u8(v); break;
                case 4: row[x / 2] |= u8((v & 0xF) << ((x & 1) ? 0 : 4)); break;
                case 1: row[x / 8] |= u8((v & 1) << (7 - (x & 7))); break;
            }
        }
    }
    return d;
}

// A 32-bit DIB block of the colors f(x, y).
inline GlobalHandle MakeDIB32(i32 w, i32 h, const std::function<Rgb(i32, i32)>& f) {
    return BlockOf(DibBytes(w, h, 32, {}, [&](i32 x, i32 y) {
        Rgb c = f(x, y);
        return u32(c.b) | (u32(c.g) << 8) | (u32(c.r) << 16);
    }));
}

// Reads the pixels of a packed DIB (8 or 32 bits, either row order) or of a BMP file.
inline Image ReadDibBytes(const u8* d, std::size_t n) {
    Image img;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') {
        u32 off = Get32(d + 10);
        Image inner = ReadDibBytes(d + 14, n - 14);
        (void)off;
        return inner;
    }
    if (n < 40) return img;
    i32 w = i32(Get32(d + 4)), h = i32(Get32(d + 8));
    u16 bpp = Get16(d + 14);
    bool topDown = h < 0;
    if (topDown) h = -h;
    u32 colors = Get32(d + 32);
    if (bpp <= 8 && colors == 0) colors = 1u << bpp;
    std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;
    const u8* pal = d + 40;
    const u8* pixels = pal + 4 * (bpp <= 8 ? colors : 0);
    if (std::size_t(pixels - d) + stride * std::size_t(h) > n) return img;
    img.w = w;
    img.h = h;
    img.px.resize(std::size_t(w) * std::size_t(h));
    for (i32 y = 0; y < h; ++y) {
        const u8* row = pixels + std::size_t(topDown ? y : h - 1 - y) * stride;
        for (i32 x = 0; x < w; ++x) {
            Rgb c{};
            if (bpp == 32) c = Rgb{row[4 * x + 2], row[4 * x + 1], row[4 * x]};
            else if (bpp == 24) c = Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
            else if (bpp == 8) c = Rgb{pal[4 * row[x] + 2], pal[4 * row[x] + 1], pal[4 * row[x]]};
            img.px[std::size_t(y) * std::size_t(w) + std::size_t(x)] = c;
        }
    }
    return img;
}

inline Image ReadDib(GlobalHandle h) {
    GlobalMemLocker lock(h);
    if (!lock.get()) return Image{};
    return ReadDibBytes(static_cast<const u8*>(lock.get()), lock.size());
}

struct DibGuard {
    GlobalHandle h;
    explicit DibGuard(GlobalHandle handle) : h(handle) {}
    ~DibGuard() {
        if (h) GlobalMemFree(h);
    }
    DibGuard(const DibGuard&) = delete;
    DibGuard& operator=(const DibGuard&) = delete;
};

struct BufferDeleter {
    void operator()(void* p) const { ReleasePaintlibBuffer(p); }
};
using Buffer = std::unique_ptr<u8, BufferDeleter>;

inline Buffer Own(void* p) { return Buffer(static_cast<u8*>(p)); }

// A smooth test picture (kind to JPEG).
inline Rgb Gradient(i32 x, i32 y) { return Rgb{u8(x * 4), u8(y * 5), u8(128 + x - y)}; }

// TIFF tag value from the first directory (little- or big-endian, SHORT or LONG values).
inline bool TiffTag(const u8* d, std::size_t n, u16 tag, u32& value) {
    if (n < 8) return false;
    bool le = d[0] == 'I';
    auto g16 = [&](std::size_t o) { return le ? u16(d[o] | (d[o + 1] << 8)) : u16((d[o] << 8) | d[o + 1]); };
    auto g32 = [&](std::size_t o) {
        return le ? (u32(d[o]) | (u32(d[o + 1]) << 8) | (u32(d[o + 2]) << 16) | (u32(d[o + 3]) << 24))
                  : ((u32(d[o]) << 24) | (u32(d[o + 1]) << 16) | (u32(d[o + 2]) << 8) | u32(d[o + 3]));
    };
    std::size_t ifd = g32(4);
    if (ifd + 2 > n) return false;
    u16 count = g16(ifd);
    for (u16 i = 0; i < count; ++i) {
        std::size_t e = ifd + 2 + 12 * std::size_t(i);
        if (e + 12 > n) return false;
        if (g16(e) != tag) continue;
        u16 type = g16(e + 2);
        value = type == 3 ? g16(e + 8) : g32(e + 8);
        return true;
    }
    return false;
}

// The 3x2 RGBA PNG with pixel (x, y) = (10x + 1, 20y + 2, 30), alpha 200.
inline const std::vector<u8>& SamplePng() {
    static const std::vector<u8> png = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9D, 0x74, 0x66, 0x1A, 0x00, 0x00, 0x00,
        0x1B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x64, 0x92, 0x3B, 0xC1, 0x0D, 0xC4, 0xA2, 0x40, 0xCC,
        0xC0, 0x28, 0x06, 0xE4, 0x00, 0xB1, 0x28, 0x10, 0x03, 0x00, 0x44, 0x2F, 0x05, 0xEF, 0x2C, 0xAB, 0x04, 0xA4,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return png;
}

}  // namespace pictest
