// The Macintosh PICT writer: one DirectBitsRect of 32-bit pixels, components packed separately.
#include <cstring>
#include <vector>

#include "Pictures/Pictures.h"
#include "Platform/ImageKit/PLBmp.h"
#include "Platform/ImageKit/PLExcept.h"

namespace brik {

namespace {

class Out {
  public:
    explicit Out(std::vector<u8>& v) : mV(v) {}
    void B(u8 b) { mV.push_back(b); }
    void W(u16 w) {
        mV.push_back(u8(w >> 8));
        mV.push_back(u8(w));
    }
    void Bytes(std::initializer_list<u8> list) { mV.insert(mV.end(), list); }
    void Rect(u16 h, u16 w) {
        W(0);
        W(0);
        W(h);
        W(w);
    }

  private:
    std::vector<u8>& mV;
};

// Greedy packing: a run of equal bytes (up to 127) or else a literal of up to 127 bytes.
void PackComponentRow(const u8* row, u32 n, std::vector<u8>& out) {
    u32 i = 0;
    while (i < n) {
        if (i + 1 < n && row[i + 1] == row[i]) {
            u32 k = 1;
            while (i + k < n && row[i + k] == row[i] && k < 127) ++k;
            out.push_back(u8(1 - i32(k)));
            out.push_back(row[i]);
            i += k;
        } else {
            u32 j = std::min<u32>(127, n - i);
            out.push_back(u8(j - 1));
            out.insert(out.end(), row + i, row + i + j);
            i += j;
        }
    }
}

}  // namespace

u64 MacPictMaxSize(u32 width, u32 height) {
    return 122 + u64(height) * (2 + 3 * (u64(width) + (u64(width) + 126) / 127 + 1)) + 3;
}

u32 CreateMacPictFromBmp(PLBmp* bitmap, u8* out, u32 capacity) {
    if (!bitmap || !out || bitmap->IsEmpty()) return 0;
    const PLBmp* bmp = bitmap;
    PLAnyBmp copy;
    try {
        if (bmp->GetBitsPerPixel() != 32) {
            copy.CreateCopy(*bmp, 32);
            bmp = &copy;
        }
    } catch (const PLTextException&) {
        return 0;
    }
    u32 width = u32(bmp->GetWidth()), height = u32(bmp->GetHeight());
    // The row-bytes field holds 14 bits and coordinates are signed 16-bit.
    if (width > 4095 || height > 32767) return 0;
    u16 W = u16(width), H = u16(height);

    std::vector<u8> pict;
    pict.reserve(std::size_t(MacPictMaxSize(width, height)));
    Out o(pict);
    o.W(0);
    o.Rect(H, W);
    o.Bytes({0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF, 0xFE, 0x00, 0x00});
    o.Bytes({0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x48});
    o.Rect(H, W);
    o.Bytes({0x00, 0x00, 0x00, 0x1E, 0x00, 0x01, 0x00, 0x0A});
    o.Rect(H, W);
    o.Bytes({0x00, 0x9A, 0x00, 0x00, 0x00, 0xFF});
    o.W(u16(0x8000 | (4 * W)));
    o.Rect(H, W);
    o.Bytes({0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00});
    o.Bytes({0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x48});
    o.Bytes({0x00, 0x10, 0x00, 0x20, 0x00, 0x03, 0x00, 0x08});
    for (int i = 0; i < 12; ++i) o.B(0);
    o.Rect(H, W);
    o.Rect(H, W);
    o.W(0x40);

    std::vector<u8> comp(width), packed;
    packed.reserve(3 * (width + width / 127 + 2));
    bool shortCount = 4u * width <= 250;
    for (u32 y = 0; y < height; ++y) {
        const PLPixel32* line = bmp->GetPixel32Line(i32(y));
        packed.clear();
        for (int c = 0; c < 3; ++c) {
            for (u32 x = 0; x < width; ++x) comp[x] = c == 0 ? line[x].r : (c == 1 ? line[x].g : line[x].b);
            PackComponentRow(comp.data(), width, packed);
        }
        if (shortCount)
            o.B(u8(packed.size()));
        else
            o.W(u16(packed.size()));
        pict.insert(pict.end(), packed.begin(), packed.end());
    }
    if (pict.size() & 1) o.B(0);
    o.W(0x00FF);
    // The caller's capacity is checked: a picture that does not fit is not written at all.
    if (pict.size() > capacity) return 0;
    std::memcpy(out, pict.data(), pict.size());
    return u32(pict.size());
}

}  // namespace brik
