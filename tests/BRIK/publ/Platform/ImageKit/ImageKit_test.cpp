#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/ImageKit/PLBmp.h"
#include "Platform/ImageKit/PLCodecs.h"

using namespace brik;

namespace {

struct BE {
    std::vector<u8> v;
    BE& b(u8 x) {
        v.push_back(x);
        return *this;
    }
    BE& w(u16 x) { return b(u8(x >> 8)).b(u8(x)); }
    BE& l(u32 x) { return w(u16(x >> 16)).w(u16(x)); }
    BE& rect(u16 t, u16 l_, u16 bo, u16 r) { return w(t).w(l_).w(bo).w(r); }
};

void LE32(std::vector<u8>& v, u32 x) {
    for (int i = 0; i < 4; ++i) v.push_back(u8(x >> (8 * i)));
}
void LE16(std::vector<u8>& v, u16 x) {
    v.push_back(u8(x));
    v.push_back(u8(x >> 8));
}

// A BMP file: header, 40-byte info header (given fields), colors, pixel bytes.
std::vector<u8> Bmp(i32 w, i32 h, u16 bpp, u32 compression, const std::vector<u32>& colorsOrMasks,
                    const std::vector<u8>& pixels) {
    std::vector<u8> d = {'B', 'M'};
    u32 off = 14 + 40 + u32(colorsOrMasks.size()) * 4;
    LE32(d, off + u32(pixels.size()));
    LE32(d, 0);
    LE32(d, off);
    LE32(d, 40);
    LE32(d, u32(w));
    LE32(d, u32(h));
    LE16(d, 1);
    LE16(d, bpp);
    LE32(d, compression);
    LE32(d, u32(pixels.size()));
    LE32(d, 0);
    LE32(d, 0);
    LE32(d, compression == 3 ? 0 : u32(colorsOrMasks.size()));
    LE32(d, 0);
    for (u32 c : colorsOrMasks) LE32(d, c);
    d.insert(d.end(), pixels.begin(), pixels.end());
    return d;
}

PLPixel32 Px(const PLBmp& bmp, i32 x, i32 y) { return bmp.GetPixel32(x, y); }

bool Same(PLPixel32 p, u8 r, u8 g, u8 b) { return p.r == r && p.g == g && p.b == b; }

}  // namespace

TEST(ImageKit, MemSinkStates) {
    PLMemSink sink;
    u8 bytes[5] = {1, 2, 3, 4, 5};
    try {
        sink.WriteNBytes(bytes, 1);
        FAIL();
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.GetCode(), PL_ERRINTERNAL);
        EXPECT_STREQ(e.what(), "Open was not called for CMemSink");
    }
    sink.Open(4);
    sink.WriteNBytes(bytes, 4);
    EXPECT_EQ(sink.GetDataSize(), 4u);
    try {
        sink.WriteNBytes(bytes, 1);
        FAIL();
    } catch (const PLTextException& e) {
        EXPECT_STREQ(e.what(), "Buffer overflow while encoding.");
    }
    EXPECT_EQ(std::memcmp(sink.GetBytes(), bytes, 4), 0);
}

TEST(ImageKit, BitmapLimitsAndCopies) {
    PLAnyBmp bmp;
    EXPECT_THROW(bmp.Create(0, 5, 32, false), PLTextException);
    EXPECT_THROW(bmp.Create(5, -1, 32, false), PLTextException);
    EXPECT_THROW(bmp.Create(70000, 1, 32, false), PLTextException);
    EXPECT_THROW(bmp.Create(20000, 20000, 32, false), PLTextException);
    EXPECT_THROW(bmp.Create(4, 4, 24, false), PLTextException);
    bmp.Create(3, 2, 8, false);
    bmp.GetPalette()[7] = PLPixel32{1, 2, 3, 0xFF};
    bmp.GetLine(1)[2] = 7;
    PLAnyBmp copy;
    copy.CreateCopy(bmp, 32);
    EXPECT_EQ(copy.GetBitsPerPixel(), 32);
    EXPECT_TRUE(Same(Px(copy, 2, 1), 3, 2, 1));
    EXPECT_TRUE(Same(Px(copy, 0, 0), 0, 0, 0));
}

TEST(ImageKit, BmpVariants) {
    // 16-bit 5-6-5 bit fields, bottom-up: row 0 in the file is the last row.
    std::vector<u8> px16;
    LE16(px16, 0xF800);  // red
    LE16(px16, 0x07E0);  // green
    LE16(px16, 0x001F);  // blue
    LE16(px16, 0xFFFF);  // white
    std::vector<u8> bmp = Bmp(2, 2, 16, 3, {0xF800, 0x07E0, 0x001F}, px16);
    PLAnyBmp out;
    PLBmpDecoder().MakeBmpFromMemory(bmp.data(), bmp.size(), &out);
    EXPECT_TRUE(Same(Px(out, 0, 1), 255, 0, 0));
    EXPECT_TRUE(Same(Px(out, 1, 1), 0, 255, 0));
    EXPECT_TRUE(Same(Px(out, 0, 0), 0, 0, 255));
    EXPECT_TRUE(Same(Px(out, 1, 0), 255, 255, 255));

    // RLE8: an absolute run of 3 (padded to a word), a run of 2, end of line; a run of 1, end of bitmap.
    std::vector<u8> rle = {0, 3, 1, 0, 1, 0, 2, 1, 0, 0, 1, 1, 0, 1};
    bmp = Bmp(5, 2, 8, 1, {0x000000, 0xFF0000}, rle);
    PLBmpDecoder().MakeBmpFromMemory(bmp.data(), bmp.size(), &out);
    EXPECT_EQ(out.GetBitsPerPixel(), 8);
    const u8 want8[5] = {1, 0, 1, 1, 1};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(out.GetLine(1)[x], want8[x]) << x;
    const u8 want8top[5] = {1, 0, 0, 0, 0};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(out.GetLine(0)[x], want8top[x]) << x;
    EXPECT_TRUE(Same(Px(out, 0, 1), 255, 0, 0));

    // RLE4: 4 pixels alternating 1,2 from one run byte.
    rle = {4, 0x12, 0, 1};
    bmp = Bmp(4, 1, 4, 2, {0, 0x00FF00, 0x0000FF}, rle);
    PLBmpDecoder().MakeBmpFromMemory(bmp.data(), bmp.size(), &out);
    const u8 want4[4] = {1, 2, 1, 2};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.GetLine(0)[x], want4[x]);

    // Top-down 24-bit (negative height).
    std::vector<u8> px24 = {1, 2, 3, 0, 4, 5, 6, 0};  // rows padded to 4 bytes
    bmp = Bmp(1, -2, 24, 0, {}, px24);
    PLBmpDecoder().MakeBmpFromMemory(bmp.data(), bmp.size(), &out);
    EXPECT_TRUE(Same(Px(out, 0, 0), 3, 2, 1));
    EXPECT_TRUE(Same(Px(out, 0, 1), 6, 5, 4));

    // Too few pixel bytes.
    bmp = Bmp(4, 4, 24, 0, {}, std::vector<u8>(40));
    try {
        PLBmpDecoder().MakeBmpFromMemory(bmp.data(), bmp.size(), &out);
        FAIL();
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.GetCode(), PL_ERREND_OF_FILE);
    }
    // An unknown compression.
    bmp = Bmp(1, 1, 24, 9, {}, std::vector<u8>(4));
    EXPECT_THROW(PLBmpDecoder().MakeBmpFromMemory(bmp.data(), bmp.size(), &out), PLTextException);
}

TEST(ImageKit, PictIndexedPackBitsVersion2) {
    // 10 x 2 picture, 8-bit indexed, PackBitsRect with a color table of 2 entries.
    BE p;
    p.w(0).rect(0, 0, 2, 10);
    p.w(0x0011).w(0x02FF).w(0x0C00).w(0xFFFE).w(0).l(0x00480000).l(0x00480000).rect(0, 0, 2, 10).l(0);
    p.w(0x001E);
    p.w(0x0001).w(10).rect(0, 0, 2, 10);
    p.w(0x0098).w(0x8000 | 10).rect(0, 0, 2, 10);
    p.w(0).w(0).l(0).l(0x00480000).l(0x00480000).w(0).w(8).w(1).w(8).l(0).l(0).l(0);
    p.l(0).w(0).w(1);                            // color table: seed, flags, 2 entries
    p.w(0).w(0xFFFF).w(0).w(0);                  // 0 = red
    p.w(1).w(0).w(0).w(0xFFFF);                  // 1 = blue
    p.rect(0, 0, 2, 10).rect(0, 0, 2, 10).w(0);  // source, destination, mode
    p.b(2).b(0xF7).b(1);                         // row 0: ten of index 1
    p.b(11).b(9);
    for (int i = 0; i < 10; ++i) p.b(u8(i & 1));  // row 1: literal 0,1,0,1...
    if (p.v.size() & 1) p.b(0);
    p.w(0x00FF);
    PLAnyBmp out;
    PLPictDecoder().MakeBmpFromMemory(p.v.data(), p.v.size(), &out);
    ASSERT_EQ(out.GetWidth(), 10);
    ASSERT_EQ(out.GetHeight(), 2);
    for (int x = 0; x < 10; ++x) {
        EXPECT_TRUE(Same(Px(out, x, 0), 0, 0, 255)) << x;
        EXPECT_TRUE((x & 1) ? Same(Px(out, x, 1), 0, 0, 255) : Same(Px(out, x, 1), 255, 0, 0)) << x;
    }
    // The any-picture decoder recognises it as well.
    PLAnyBmp any;
    PLAnyPicDecoder().MakeBmpFromMemory(p.v.data(), p.v.size(), &any);
    EXPECT_EQ(any.GetWidth(), 10);
}

TEST(ImageKit, PictVersion1BitsRect) {
    // 12 x 2 one-bit bitmap, rows of 2 unpacked bytes (row bytes below 8), drawn at an offset frame.
    BE p;
    p.w(0).rect(10, 20, 12, 32);
    p.b(0x11).b(0x01);
    p.b(0x01).w(10).rect(10, 20, 12, 32);  // clip
    p.b(0x90).w(2).rect(10, 20, 12, 32);   // BitsRect, bitmap (no pixmap flag)
    p.rect(10, 20, 12, 32).rect(10, 20, 12, 32).w(0);
    p.b(0xF0).b(0x00);  // row 0: four black, then white
    p.b(0x0F).b(0xF0);  // row 1
    p.b(0xFF);
    PLAnyBmp out;
    PLPictDecoder().MakeBmpFromMemory(p.v.data(), p.v.size(), &out);
    ASSERT_EQ(out.GetWidth(), 12);
    ASSERT_EQ(out.GetHeight(), 2);
    for (int x = 0; x < 12; ++x) {
        bool black0 = x < 4, black1 = x >= 4 && x < 12;
        EXPECT_TRUE(black0 ? Same(Px(out, x, 0), 0, 0, 0) : Same(Px(out, x, 0), 255, 255, 255)) << x;
        EXPECT_TRUE(black1 ? Same(Px(out, x, 1), 0, 0, 0) : Same(Px(out, x, 1), 255, 255, 255)) << x;
    }
}

TEST(ImageKit, PictWithoutBitmapOrTruncated) {
    BE p;
    p.w(0).rect(0, 0, 2, 2).w(0x0011).w(0x02FF).w(0x00A0).w(5).w(0x00FF);
    PLAnyBmp out;
    EXPECT_THROW(PLPictDecoder().MakeBmpFromMemory(p.v.data(), p.v.size(), &out), PLTextException);
    p.v.erase(p.v.end() - 2, p.v.end());  // no end opcode
    try {
        PLPictDecoder().MakeBmpFromMemory(p.v.data(), p.v.size(), &out);
        FAIL();
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.GetCode(), PL_ERREND_OF_FILE);
    }
}

TEST(ImageKit, TiffKeepsAlpha) {
    PLAnyBmp bmp;
    bmp.Create(3, 2, 32, true);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) bmp.GetPixel32Line(y)[x] = PLPixel32{u8(x), u8(y), 9, u8(100 + x)};
    PLMemSink sink;
    sink.Open(1 << 20);
    PLTIFFEncoder enc;
    enc.SetCompression(5);
    enc.MakeFileFromBmp(&sink, &bmp);
    PLAnyBmp back;
    PLTIFFDecoder().MakeBmpFromMemory(sink.GetBytes(), sink.GetDataSize(), &back);
    EXPECT_TRUE(back.HasAlpha());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            PLPixel32 p = back.GetPixel32Line(y)[x];
            EXPECT_EQ(p.b, x);
            EXPECT_EQ(p.g, y);
            EXPECT_EQ(p.r, 9);
            EXPECT_EQ(p.a, 100 + x);
        }
}

TEST(ImageKit, UnknownDataIsUnknownType) {
    std::vector<u8> data(50, 0x20);
    PLAnyBmp out;
    try {
        PLAnyPicDecoder().MakeBmpFromMemory(data.data(), data.size(), &out);
        FAIL();
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.GetCode(), PL_ERRUNKNOWN_FILE_TYPE);
    }
}
