#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PictureTestUtil.h"

using namespace brik;
using namespace pictest;

namespace {

std::vector<u8> PictOf(GlobalHandle dib) {
    std::vector<u8> out(1 << 20, 0);
    u32 n = CreateMacPictFromDIB(dib, out.data(), u32(out.size()));
    out.resize(n);
    return out;
}

u16 BE16(const std::vector<u8>& v, std::size_t o) { return u16((v[o] << 8) | v[o + 1]); }

}  // namespace

TEST(MacPict, HeaderAndRunTokensOfTwoEqualPixels) {
    DibGuard dib(MakeDIB32(2, 1, [](i32, i32) { return Rgb{0x10, 0x20, 0x30}; }));
    std::vector<u8> p = PictOf(dib.h);
    const u8 H = 1, W = 2;
    std::vector<u8> want = {
        0x00, 0x00, 0, 0, 0, 0, 0, H, 0, W,                                     // size, frame
        0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF, 0xFE, 0x00, 0x00,             // version, header
        0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x48,                         // resolutions
        0, 0, 0, 0, 0, H, 0, W,                                                 // optimal source
        0x00, 0x00, 0x00, 0x1E, 0x00, 0x01, 0x00, 0x0A, 0, 0, 0, 0, 0, H, 0, W, // reserved, clip
        0x00, 0x9A, 0x00, 0x00, 0x00, 0xFF, 0x80, 4 * W,                        // direct bits, row bytes
        0, 0, 0, 0, 0, H, 0, W,                                                 // bounds
        0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,                         // version, pack type/size
        0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x48,                         // resolutions
        0x00, 0x10, 0x00, 0x20, 0x00, 0x03, 0x00, 0x08,                         // type, size, components
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                     // plane bytes etc.
        0, 0, 0, 0, 0, H, 0, W, 0, 0, 0, 0, 0, H, 0, W,                         // source, destination
        0x00, 0x40,                                                             // transfer mode
        6, 0xFF, 0x10, 0xFF, 0x20, 0xFF, 0x30,                                  // the row: three runs of 2
        0x00, 0x00, 0xFF};                                                      // pad to even, end
    ASSERT_EQ(want.size(), 132u);
    EXPECT_EQ(p, want);
}

TEST(MacPict, LiteralsOf127AndRemainder) {
    // Each component row holds 200 distinct bytes.
    DibGuard dib(MakeDIB32(200, 1, [](i32 x, i32) { return Rgb{u8(x), u8(x + 1), u8(x + 2)}; }));
    std::vector<u8> p = PictOf(dib.h);
    ASSERT_GT(p.size(), 124u);
    EXPECT_EQ(BE16(p, 122), 3 * (1 + 127 + 1 + 73));  // 4 x 200 > 250: two-byte count
    std::size_t o = 124;
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(p[o], 0x7E);
        for (int k = 0; k < 127; ++k) ASSERT_EQ(p[o + 1 + std::size_t(k)], u8(k + c));
        o += 128;
        ASSERT_EQ(p[o], 0x48);
        for (int k = 0; k < 73; ++k) ASSERT_EQ(p[o + 1 + std::size_t(k)], u8(127 + k + c));
        o += 74;
    }
    EXPECT_EQ(o + 2, p.size());  // even already, then the end opcode
    EXPECT_EQ(BE16(p, o), 0x00FF);
}

TEST(MacPict, RunsLiteralsAndSingleBytes) {
    // Single bytes, short runs and literals.
    struct Case {
        std::vector<u8> row;
        std::vector<u8> packed;
    } cases[] = {
        {{5}, {0x00, 5}},
        {{5, 6}, {0x01, 5, 6}},
        {{5, 5, 5, 6}, {0xFE, 5, 0x00, 6}},
        {{5, 6, 6, 6}, {0x03, 5, 6, 6, 6}},  // a literal swallows what follows
    };
    for (const Case& c : cases) {
        i32 w = i32(c.row.size());
        DibGuard dib(MakeDIB32(w, 1, [&](i32 x, i32) { return Rgb{c.row[std::size_t(x)], 0, 0}; }));
        std::vector<u8> p = PictOf(dib.h);
        ASSERT_GT(p.size(), 123u + c.packed.size());
        std::vector<u8> red(p.begin() + 123, p.begin() + 123 + std::ptrdiff_t(c.packed.size()));
        EXPECT_EQ(red, c.packed) << "width " << w;
    }
    std::vector<u8> row(130, 9);
    row[129] = 1;
    DibGuard dib(MakeDIB32(130, 1, [&](i32 x, i32) { return Rgb{row[std::size_t(x)], 0, 0}; }));
    std::vector<u8> p = PictOf(dib.h);
    std::vector<u8> want = {0x82, 9, 0xFF, 9, 0x00, 1};
    EXPECT_EQ(std::vector<u8>(p.begin() + 124, p.begin() + 130), want);
}

TEST(MacPict, RowCountWidthSwitch) {
    for (i32 w : {62, 63}) {
        DibGuard dib(MakeDIB32(w, 2, [](i32, i32) { return Rgb{1, 2, 3}; }));
        std::vector<u8> p = PictOf(dib.h);
        // Equal pixels: each component is one run (127 max) -> 2 bytes per component.
        if (w == 62) {
            EXPECT_EQ(p[122], 6);
            EXPECT_EQ(p[129], 6);
        } else {
            EXPECT_EQ(BE16(p, 122), 6);
            EXPECT_EQ(BE16(p, 130), 6);
        }
    }
}

TEST(MacPict, CapacityIsChecked) {
    std::mt19937 rng(7);
    DibGuard dib(MakeDIB32(40, 30, [&](i32, i32) { return Rgb{u8(rng()), u8(rng()), u8(rng())}; }));
    std::vector<u8> full = PictOf(dib.h);
    ASSERT_FALSE(full.empty());
    u32 size = u32(full.size());
    EXPECT_LE(size, MacPictMaxSize(40, 30));

    std::vector<u8> buf(size + 64, 0xCD);
    EXPECT_EQ(CreateMacPictFromDIB(dib.h, buf.data(), size - 1), 0u);
    for (u8 b : buf) ASSERT_EQ(b, 0xCD);  // nothing written when it does not fit
    EXPECT_EQ(CreateMacPictFromDIB(dib.h, buf.data(), size), size);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), buf.begin()));
    EXPECT_EQ(buf[size], 0xCD);
}

TEST(MacPict, ConvertDIB2PICTGrowsBeyondTwiceAnEightBitDIB) {
    // 8 bits per pixel of noise: the PICT takes about 3 bytes a pixel, the DIB 1.
    std::mt19937 rng(11);
    std::vector<Rgb> palette(256);
    for (std::size_t i = 0; i < 256; ++i) palette[i] = Rgb{u8(rng()), u8(rng()), u8(rng())};
    std::vector<u8> indices(96 * 80);
    for (auto& i : indices) i = u8(rng());
    std::vector<u8> dibBytes = DibBytes(96, 80, 8, palette, [&](i32 x, i32 y) { return indices[std::size_t(y) * 96 + std::size_t(x)]; });
    DibGuard dib(BlockOf(dibBytes));

    u8* out = nullptr;
    u32 len = 0;
    ASSERT_TRUE(ConvertDIB2PICT(dib.h, out, len));
    Buffer owned(out);
    EXPECT_GT(len, 2 * dibBytes.size());

    // The PICT reads back to the same pixels.
    u32 bmpLen = 0;
    Buffer bmp = Own(ConvertPICT2BMP(out, len, bmpLen));
    Image img = ReadDibBytes(bmp.get(), bmpLen);
    ASSERT_EQ(img.w, 96);
    ASSERT_EQ(img.h, 80);
    for (i32 y = 0; y < 80; ++y)
        for (i32 x = 0; x < 96; ++x) ASSERT_EQ(img.at(x, y), palette[indices[std::size_t(y) * 96 + std::size_t(x)]]);

    // A caller's buffer that is too small fails cleanly and leaves the bytes after it alone.
    std::vector<u8> small(2 * dibBytes.size() + 16, 0xAB);
    u8* given = small.data();
    u32 capacity = u32(2 * dibBytes.size());
    EXPECT_FALSE(ConvertDIB2PICT(dib.h, given, capacity));
    EXPECT_EQ(capacity, 0u);
    for (std::size_t i = 2 * dibBytes.size(); i < small.size(); ++i) ASSERT_EQ(small[i], 0xAB);
}

TEST(MacPict, ConvertDIB2PICTFailures) {
    u8* out = nullptr;
    u32 len = 0;
    EXPECT_FALSE(ConvertDIB2PICT(nullptr, out, len));
    GlobalHandle freed = GlobalMemAlloc(0, 100);
    GlobalMemFree(freed);
    EXPECT_FALSE(ConvertDIB2PICT(freed, out, len));  // memory cannot be accessed
    DibGuard empty(GlobalMemAlloc(0, 0));
    EXPECT_FALSE(ConvertDIB2PICT(empty.h, out, len));
    EXPECT_EQ(out, nullptr);
    // Wider than the row-bytes field can say.
    DibGuard wide(MakeDIB32(4096, 1, [](i32, i32) { return Rgb{1, 2, 3}; }));
    EXPECT_FALSE(ConvertDIB2PICT(wide.h, out, len));
    EXPECT_EQ(out, nullptr);
    std::vector<u8> buf(100000);
    EXPECT_EQ(CreateMacPictFromDIB(wide.h, buf.data(), u32(buf.size())), 0u);
    DibGuard ok(MakeDIB32(4095, 1, [](i32, i32) { return Rgb{1, 2, 3}; }));
    EXPECT_GT(CreateMacPictFromDIB(ok.h, buf.data(), u32(buf.size())), 0u);
}

TEST(MacPict, WrittenPictsReadBack) {
    for (i32 w : {1, 2, 7, 62, 63, 130}) {
        DibGuard dib(MakeDIB32(w, 3, [](i32 x, i32 y) { return Rgb{u8(x * 3 + y), u8(x / 2), u8(200 - y)}; }));
        u8* pict = nullptr;
        u32 n = 0;
        ASSERT_TRUE(ConvertDIB2PICT(dib.h, pict, n)) << w;
        Buffer owned(pict);
        u32 bmpLen = 0;
        Buffer bmp = Own(ConvertPICT2BMP(pict, n, bmpLen));
        Image img = ReadDibBytes(bmp.get(), bmpLen);
        ASSERT_EQ(img.w, w);
        ASSERT_EQ(img.h, 3);
        for (i32 y = 0; y < 3; ++y)
            for (i32 x = 0; x < w; ++x)
                ASSERT_EQ(img.at(x, y), (Rgb{u8(x * 3 + y), u8(x / 2), u8(200 - y)})) << w << " " << x << "," << y;
    }
}
