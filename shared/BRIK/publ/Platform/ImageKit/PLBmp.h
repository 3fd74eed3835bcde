// Bitmaps of the image kit: 8 bits per pixel with a 256-entry palette, or 32 bits per pixel.
#pragma once

#include <cstddef>
#include <vector>

#include "Base/Types.h"
#include "Platform/GlobalMemory/GlobalMemory.h"

namespace brik {

// One 32-bit pixel in memory order blue, green, red, alpha.
struct PLPixel32 {
    u8 b, g, r, a;
};
static_assert(sizeof(PLPixel32) == 4);

class PLBmp {
  public:
    // Largest side and pixel count the kit accepts; larger pictures fail with PL_ERRDIB_TOO_LARGE.
    static constexpr i32 kMaxSide = 65535;
    static constexpr u64 kMaxPixels = u64(1) << 26;

    PLBmp() = default;
    PLBmp(const PLBmp&) = default;
    PLBmp& operator=(const PLBmp&) = default;
    PLBmp(PLBmp&&) = default;
    PLBmp& operator=(PLBmp&&) = default;
    virtual ~PLBmp() = default;

    // New pixels (cleared; 8-bit bitmaps get a gray palette). bpp is 8 or 32.
    void Create(i32 width, i32 height, u16 bpp, bool hasAlpha);
    // This bitmap as a converted copy of another at bpp 8 (only from 8) or 32.
    void CreateCopy(const PLBmp& other, u16 bpp);

    i32 GetWidth() const { return mWidth; }
    i32 GetHeight() const { return mHeight; }
    u16 GetBitsPerPixel() const { return mBpp; }
    bool HasAlpha() const { return mHasAlpha; }
    void SetHasAlpha(bool hasAlpha) { mHasAlpha = hasAlpha; }
    bool IsEmpty() const { return mWidth == 0 || mHeight == 0; }

    // Rows top to bottom, packed (width or 4 x width bytes).
    u32 GetBytesPerLine() const { return u32(mWidth) * (mBpp / 8); }
    u8* GetLine(i32 y) { return mPixels.data() + std::size_t(y) * GetBytesPerLine(); }
    const u8* GetLine(i32 y) const { return mPixels.data() + std::size_t(y) * GetBytesPerLine(); }
    PLPixel32* GetPixel32Line(i32 y) { return reinterpret_cast<PLPixel32*>(GetLine(y)); }
    const PLPixel32* GetPixel32Line(i32 y) const { return reinterpret_cast<const PLPixel32*>(GetLine(y)); }

    // 256 entries for 8-bit bitmaps, none otherwise.
    int GetNumColors() const { return mBpp <= 8 ? 256 : 0; }
    PLPixel32* GetPalette() { return mPalette.empty() ? nullptr : mPalette.data(); }
    const PLPixel32* GetPalette() const { return mPalette.empty() ? nullptr : mPalette.data(); }

    // Bytes held for pixels and palette.
    std::size_t GetMemUsed() const { return mPixels.size() + mPalette.size() * sizeof(PLPixel32) + sizeof(*this); }
    // Packed pixel bytes plus palette bytes.
    std::size_t GetPixelBytes() const { return mPixels.size(); }

    // The pixel as 32 bits whatever the depth.
    PLPixel32 GetPixel32(i32 x, i32 y) const;

    // Throws PL_ERRDIB_TOO_LARGE for sides or counts beyond the kit's limits.
    static void CheckSize(i64 width, i64 height);

  private:
    i32 mWidth = 0;
    i32 mHeight = 0;
    u16 mBpp = 0;
    bool mHasAlpha = false;
    std::vector<u8> mPixels;
    std::vector<PLPixel32> mPalette;
};

class PLAnyBmp : public PLBmp {};

// A bitmap that reads and writes packed device-independent bitmaps in global memory blocks.
class PLWinBmp : public PLBmp {
  public:
    // Takes the pixels of a packed DIB (1, 4, 8, 16, 24 or 32 bits, uncompressed or bit fields,
    // RLE8/RLE4). The block stays the caller's. Throws PLTextException on a bad block.
    void AttachHandle(GlobalHandle dib);
    // A new block holding this bitmap as a packed DIB (bottom-up; 8 bits with palette or 32 bits).
    // The caller owns it.
    GlobalHandle ReleaseHandle() const;
    // Bytes of a packed DIB of that size and depth as this kit writes it.
    static std::size_t GetDIBSize(i32 width, i32 height, u16 bpp);
};

// Reads a packed DIB (header, colors, pixels) or, with pixelOffset != 0, the pixels at that offset
// from the header (a BMP file's layout), into bmp.
void PLReadDIB(const u8* data, std::size_t length, std::size_t pixelOffset, PLBmp& bmp);
// Writes the packed DIB of bmp (header, colors, bottom-up rows) into out (GetDIBSize bytes).
void PLWriteDIB(const PLBmp& bmp, u8* out);

}  // namespace brik
