// Macintosh PICT decoding: walks the opcodes and draws the bitmap opcodes into the frame.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/ImageKit/PLCodecs.h"

namespace brik {

namespace {

struct Rect {
    i32 top, left, bottom, right;
    i32 Width() const { return right - left; }
    i32 Height() const { return bottom - top; }
};

class Reader {
  public:
    Reader(const u8* data, std::size_t length, std::size_t pos) : mData(data), mLength(length), mPos(pos) {}

    std::size_t Pos() const { return mPos; }
    void Need(std::size_t n) const {
        if (n > mLength - mPos) throw PLTextException(PL_ERREND_OF_FILE, "End of file reached while decoding.");
    }
    u8 U8() {
        Need(1);
        return mData[mPos++];
    }
    u16 U16() {
        Need(2);
        u16 v = u16((mData[mPos] << 8) | mData[mPos + 1]);
        mPos += 2;
        return v;
    }
    u32 U32() {
        u32 hi = U16();
        return (hi << 16) | U16();
    }
    i16 S16() { return static_cast<i16>(U16()); }
    void Skip(std::size_t n) {
        Need(n);
        mPos += n;
    }
    const u8* Take(std::size_t n) {
        Need(n);
        const u8* p = mData + mPos;
        mPos += n;
        return p;
    }
    Rect ReadRect() {
        Rect r;
        r.top = S16();
        r.left = S16();
        r.bottom = S16();
        r.right = S16();
        return r;
    }
    void AlignEven(std::size_t base) {
        if ((mPos - base) & 1) Skip(1);
    }
    bool AtEnd() const { return mPos >= mLength; }

  private:
    const u8* mData;
    std::size_t mLength;
    std::size_t mPos;
};

// PackBits into out (its size is the expected row); unitBytes 2 unpacks 16-bit words.
void UnpackBits(const u8* in, std::size_t inLen, std::vector<u8>& out, std::size_t unitBytes) {
    std::size_t i = 0, o = 0;
    while (i < inLen && o < out.size()) {
        u8 h = in[i++];
        if (h < 128) {
            std::size_t n = (std::size_t(h) + 1) * unitBytes;
            n = std::min(n, inLen - i);
            std::size_t copy = std::min(n, out.size() - o);
            std::memcpy(out.data() + o, in + i, copy);
            i += n;
            o += copy;
        } else if (h > 128) {
            std::size_t n = 257 - h;
            if (i + unitBytes > inLen) break;
            for (std::size_t k = 0; k < n && o < out.size(); ++k)
                for (std::size_t b = 0; b < unitBytes && o < out.size(); ++b) out[o++] = in[i + b];
            i += unitBytes;
        }
        // 128 is a no-op.
    }
}

struct PixMapInfo {
    bool direct = false;
    u16 rowBytes = 0;
    Rect bounds{};
    u16 packType = 0;
    u16 pixelSize = 1;
    u16 cmpCount = 1;
    std::vector<PLPixel32> palette;
};

void ReadColorTable(Reader& r, PixMapInfo& pm) {
    r.Skip(4);  // seed
    u16 flags = r.U16();
    u16 size = r.U16();
    pm.palette.assign(256, PLPixel32{0, 0, 0, 0xFF});
    for (u32 i = 0; i <= size; ++i) {
        u16 value = r.U16();
        u8 red = u8(r.U16() >> 8), green = u8(r.U16() >> 8), blue = u8(r.U16() >> 8);
        u32 index = (flags & 0x8000) ? i : (value & 0xFF);
        if (index < 256) pm.palette[index] = PLPixel32{blue, green, red, 0xFF};
    }
}

void ReadPixMapHeader(Reader& r, PixMapInfo& pm, bool direct, bool withColors) {
    pm.direct = direct;
    if (direct) r.Skip(4);  // base address
    u16 raw = r.U16();
    bool isPixMap = direct || (raw & 0x8000);
    pm.rowBytes = raw & 0x3FFF;
    pm.bounds = r.ReadRect();
    if (isPixMap) {
        r.Skip(2);  // version
        pm.packType = r.U16();
        r.Skip(4 + 4 + 4 + 2);  // pack size, resolutions, pixel type
        pm.pixelSize = r.U16();
        pm.cmpCount = r.U16();
        r.Skip(2 + 4 + 4 + 4);  // component size, plane bytes, table, reserved
        if (pm.pixelSize != 1 && pm.pixelSize != 2 && pm.pixelSize != 4 && pm.pixelSize != 8 && pm.pixelSize != 16 &&
            pm.pixelSize != 32)
            throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Unsupported PICT pixel size.");
        if (!direct && withColors) ReadColorTable(r, pm);
        if (pm.pixelSize <= 8 && pm.palette.empty()) pm.palette.assign(256, PLPixel32{0, 0, 0, 0xFF});
    } else {
        pm.pixelSize = 1;
        pm.palette.assign(256, PLPixel32{0, 0, 0, 0xFF});
        pm.palette[0] = PLPixel32{0xFF, 0xFF, 0xFF, 0xFF};
    }
}

// Reads the pixel rows of a pixmap into 32-bit pixels (width x height of its bounds).
std::vector<PLPixel32> ReadPixels(Reader& r, const PixMapInfo& pm) {
    i32 w = pm.bounds.Width(), h = pm.bounds.Height();
    PLBmp::CheckSize(w, h);
    u32 rowBytes = pm.rowBytes;
    u32 bitsNeeded = u32(w) * pm.pixelSize;
    // Component packing (type 4) is taken as packed even for rows under 8 bytes: our own PICT
    // writer packs one-pixel-wide rows that way.
    bool planar = pm.pixelSize == 32 && ((pm.packType == 0 && rowBytes >= 8) || pm.packType == 4);
    std::size_t unpacked;
    if (pm.pixelSize == 32 && pm.packType == 2)
        unpacked = std::size_t(w) * 3;
    else if (planar)
        unpacked = std::size_t(w) * std::max<u16>(pm.cmpCount, 3);
    else
        unpacked = rowBytes;
    if (!planar && !(pm.pixelSize == 32 && pm.packType == 2) && rowBytes * 8ull < bitsNeeded)
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT row bytes too small.");
    std::vector<PLPixel32> pixels;
    try {
        pixels.resize(std::size_t(w) * std::size_t(h));
    } catch (...) {
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory.");
    }
    std::vector<u8> row(unpacked);
    for (i32 y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        if (pm.packType == 2 && pm.pixelSize == 32) {
            std::memcpy(row.data(), r.Take(unpacked), unpacked);
        } else if ((rowBytes < 8 && !planar) || pm.packType == 1) {
            const u8* p = r.Take(rowBytes);
            std::memcpy(row.data(), p, std::min<std::size_t>(rowBytes, unpacked));
        } else {
            std::size_t count = rowBytes > 250 ? r.U16() : r.U8();
            const u8* p = r.Take(count);
            UnpackBits(p, count, row, (pm.pixelSize == 16 && pm.packType != 1) ? 2 : 1);
        }
        PLPixel32* out = pixels.data() + std::size_t(y) * std::size_t(w);
        for (i32 x = 0; x < w; ++x) {
            switch (pm.pixelSize) {
                case 32:
                    if (planar) {
                        std::size_t off = pm.cmpCount >= 4 ? std::size_t(w) : 0;
                        const std::size_t ux = std::size_t(x);
                        out[x] = PLPixel32{row[off + 2 * std::size_t(w) + ux], row[off + std::size_t(w) + ux], row[off + ux], 0xFF};
                    } else if (pm.packType == 2) {
                        out[x] = PLPixel32{row[3 * std::size_t(x) + 2], row[3 * std::size_t(x) + 1], row[3 * std::size_t(x)], 0xFF};
                    } else {
                        out[x] = PLPixel32{row[4 * std::size_t(x) + 3], row[4 * std::size_t(x) + 2], row[4 * std::size_t(x) + 1], 0xFF};
                    }
                    break;
                case 16: {
                    u16 v = u16((row[2 * std::size_t(x)] << 8) | row[2 * std::size_t(x) + 1]);
                    auto scale = [](u32 c) { return u8((c << 3) | (c >> 2)); };
                    out[x] = PLPixel32{scale(v & 0x1F), scale((v >> 5) & 0x1F), scale((v >> 10) & 0x1F), 0xFF};
                    break;
                }
                default: {
                    u32 bit = u32(x) * pm.pixelSize;
                    u32 shift = 8 - pm.pixelSize - (bit & 7);
                    u32 index = (u32(row[bit >> 3]) >> shift) & ((1u << pm.pixelSize) - 1);
                    out[x] = pm.palette[index];
                    break;
                }
            }
        }
    }
    return pixels;
}

void Draw(PLBmp& canvas, const Rect& frame, const std::vector<PLPixel32>& pixels, const PixMapInfo& pm,
          const Rect& src, const Rect& dst) {
    i32 pw = pm.bounds.Width(), ph = pm.bounds.Height();
    i32 dw = dst.Width(), dh = dst.Height(), sw = src.Width(), sh = src.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    i32 x0 = std::max(0, dst.left - frame.left), x1 = std::min(canvas.GetWidth(), dst.right - frame.left);
    i32 y0 = std::max(0, dst.top - frame.top), y1 = std::min(canvas.GetHeight(), dst.bottom - frame.top);
    for (i32 cy = y0; cy < y1; ++cy) {
        i64 sy = i64(src.top - pm.bounds.top) + i64(cy - (dst.top - frame.top)) * sh / dh;
        if (sy < 0 || sy >= ph) continue;
        PLPixel32* line = canvas.GetPixel32Line(cy);
        for (i32 cx = x0; cx < x1; ++cx) {
            i64 sx = i64(src.left - pm.bounds.left) + i64(cx - (dst.left - frame.left)) * sw / dw;
            if (sx < 0 || sx >= pw) continue;
            line[cx] = pixels[std::size_t(sy) * std::size_t(pw) + std::size_t(sx)];
        }
    }
}

bool IsVersionAt(const u8* d, std::size_t length, std::size_t off) {
    if (off + 4 > length) return false;
    return (d[off] == 0x11 && d[off + 1] == 0x01) || (d[off] == 0x00 && d[off + 1] == 0x11 && d[off + 2] == 0x02 && d[off + 3] == 0xFF);
}

// Skips the data of an opcode that draws nothing we keep.
void SkipOpcode(Reader& r, u16 op) {
    auto skipLen16 = [&] { r.Skip(r.U16()); };
    auto skipRegion = [&] {
        u16 size = r.U16();
        if (size < 2) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT region invalid.");
        r.Skip(size - 2u);
    };
    if (op >= 0x8100) {
        r.Skip(r.U32());
        return;
    }
    if (op >= 0x8000) return;
    if (op >= 0x0100) {
        r.Skip(std::size_t(op >> 8) * 2);
        return;
    }
    if (op >= 0xD0) {
        r.Skip(r.U32());
        return;
    }
    if (op >= 0xB0) return;
    if (op >= 0xA2) return skipLen16();
    switch (op) {
        case 0x00: case 0x17: case 0x18: case 0x19: case 0x1C: case 0x1E: return;
        case 0x01: return skipRegion();
        case 0x04: return r.Skip(1);
        case 0x03: case 0x05: case 0x08: case 0x0D: case 0x15: case 0x16: case 0x23: case 0xA0: return r.Skip(2);
        case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: case 0x0F: case 0x21: return r.Skip(4);
        case 0x1A: case 0x1B: case 0x1D: case 0x1F: case 0x22: return r.Skip(6);
        case 0x02: case 0x09: case 0x0A: case 0x10: case 0x20: return r.Skip(8);
        case 0x11: return r.Skip(1);
        case 0x28: r.Skip(4); r.Skip(r.U8()); return;
        case 0x29: case 0x2A: r.Skip(1); r.Skip(r.U8()); return;
        case 0x2B: r.Skip(2); r.Skip(r.U8()); return;
        case 0xA1: r.Skip(2); return skipLen16();
        default: break;
    }
    if ((op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F) || (op >= 0x92 && op <= 0x97) || (op >= 0x9C && op <= 0x9F))
        return skipLen16();
    if (op >= 0x30 && op <= 0x8F) {
        u16 family = op & 0xF8, variant = op & 0x07;
        bool noData = (op & 0x08) != 0;
        (void)variant;
        if (noData) return;
        switch (family) {
            case 0x30: case 0x40: case 0x50: return r.Skip(8);
            case 0x60: return r.Skip(12);
            case 0x70: case 0x80: return skipRegion();
            default: break;
        }
    }
    throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Unsupported PICT opcode.");
}

// Pixel patterns (0x12..0x14) carry their own pixmap, read and dropped.
void SkipPixPat(Reader& r) {
    u16 type = r.U16();
    r.Skip(8);
    if (type == 1) {
        PixMapInfo pm;
        ReadPixMapHeader(r, pm, false, true);
        ReadPixels(r, pm);
    } else if (type == 2) {
        r.Skip(6);
    }
}

}  // namespace

void PLPictDecoder::MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp) {
    if (!data) throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a PICT file.");
    std::size_t base;
    if (length > 540 && IsVersionAt(data, length, 522))
        base = 512;
    else if (IsVersionAt(data, length, 10))
        base = 0;
    else
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a PICT file.");
    Reader r(data, length, base + 2);
    Rect frame = r.ReadRect();
    bool v2 = data[base + 10] == 0x00;
    r.Skip(v2 ? 4 : 2);
    PLBmp::CheckSize(frame.Width(), frame.Height());
    // The white canvas is made when the first bitmap has been read, so that data without one
    // fails before a frame-sized allocation.
    PLAnyBmp canvas;
    bool drawn = false;
    for (;;) {
        u16 op;
        if (v2) {
            r.AlignEven(base);
            op = r.U16();
        } else {
            op = r.U8();
        }
        if (op == 0x00FF) break;
        if (op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 || op == 0x9A || op == 0x9B) {
            PixMapInfo pm;
            bool direct = op == 0x9A || op == 0x9B;
            ReadPixMapHeader(r, pm, direct, true);
            Rect src = r.ReadRect();
            Rect dst = r.ReadRect();
            r.Skip(2);  // transfer mode
            if (op & 1) {
                u16 size = r.U16();
                if (size < 2) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT region invalid.");
                r.Skip(size - 2u);
            }
            std::vector<PLPixel32> pixels = ReadPixels(r, pm);
            if (!drawn) {
                canvas.Create(frame.Width(), frame.Height(), 32, false);
                for (i32 y = 0; y < canvas.GetHeight(); ++y) {
                    PLPixel32* line = canvas.GetPixel32Line(y);
                    std::fill(line, line + canvas.GetWidth(), PLPixel32{0xFF, 0xFF, 0xFF, 0xFF});
                }
            }
            Draw(canvas, frame, pixels, pm, src, dst);
            drawn = true;
        } else if (op >= 0x12 && op <= 0x14) {
            SkipPixPat(r);
        } else {
            SkipOpcode(r, op);
        }
    }
    if (!drawn) throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PICT holds no bitmap.");
    *bmp = std::move(canvas);
}

void PLAnyPicDecoder::MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp) {
    if (!data || !bmp) throw PLTextException(PL_ERRINTERNAL, "No data.");
    if (length >= 2 && data[0] == 'B' && data[1] == 'M') return PLBmpDecoder().MakeBmpFromMemory(data, length, bmp);
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return PLJPEGDecoder().MakeBmpFromMemory(data, length, bmp);
    static const u8 kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (length >= 8 && std::memcmp(data, kPng, 8) == 0) return PLPNGDecoder().MakeBmpFromMemory(data, length, bmp);
    if (length >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 0x2A && data[3] == 0) ||
                        (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 0x2A)))
        return PLTIFFDecoder().MakeBmpFromMemory(data, length, bmp);
    if ((length > 540 && IsVersionAt(data, length, 522)) || IsVersionAt(data, length, 10))
        return PLPictDecoder().MakeBmpFromMemory(data, length, bmp);
    throw PLTextException(PL_ERRUNKNOWN_FILE_TYPE, "Unknown file type.");
}

}  // namespace brik
