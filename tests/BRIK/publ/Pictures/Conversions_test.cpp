#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "PictureTestUtil.h"
#include "Strings/String.h"

using namespace brik;
using namespace pictest;

namespace {

std::vector<u8> ToVector(const u8* p, u32 n) { return std::vector<u8>(p, p + n); }

std::vector<u8> BmpOf(GlobalHandle dib) {
    u32 n = 0;
    Buffer b = Own(ConvertDIB2BMP(dib, n));
    return ToVector(b.get(), n);
}

Image DecodeToDib(std::vector<u8> bytes) {
    DibGuard dib(ConvertAny2DIB(bytes.data(), u32(bytes.size())));
    return ReadDib(dib.h);
}

void ExpectImage(const Image& img, i32 w, i32 h, int tolerance) {
    ASSERT_EQ(img.w, w);
    ASSERT_EQ(img.h, h);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) {
            Rgb want = Gradient(x, y), got = img.at(x, y);
            ASSERT_LE(std::abs(int(got.r) - want.r), tolerance) << x << "," << y;
            ASSERT_LE(std::abs(int(got.g) - want.g), tolerance) << x << "," << y;
            ASSERT_LE(std::abs(int(got.b) - want.b), tolerance) << x << "," << y;
        }
}

u32 ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const xPictureError& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

}  // namespace

TEST(PictureConversions, DibBmpRoundTrip) {
    DibGuard dib(MakeDIB32(21, 13, Gradient));
    std::vector<u8> bmp = BmpOf(dib.h);
    ASSERT_EQ(GetPictureType(bmp.data(), u32(bmp.size())), kPictBMP);
    EXPECT_EQ(bmp.size(), 14u + 40u + 21u * 13u * 4u);  // the 32-bit form
    u32 bmpLength = 0;
    DibGuard back(ConvertAny2DIB(bmp.data(), u32(bmp.size()), bmpLength));
    EXPECT_EQ(bmpLength, bmp.size());
    ExpectImage(ReadDib(back.h), 21, 13, 0);
}

TEST(PictureConversions, DibsOfEveryDepthBecome32Bit) {
    std::vector<Rgb> pal16(16);
    for (std::size_t i = 0; i < 16; ++i) pal16[i] = Rgb{u8(i * 16), u8(255 - i), u8(i)};
    std::vector<Rgb> pal2 = {Rgb{0, 0, 0}, Rgb{250, 240, 230}};
    struct Case {
        u16 bpp;
        std::vector<Rgb> pal;
        std::function<u32(i32, i32)> value;
        std::function<Rgb(i32, i32)> color;
    } cases[] = {
        {1, pal2, [](i32 x, i32 y) { return u32((x + y) & 1); }, [&](i32 x, i32 y) { return pal2[(x + y) & 1]; }},
        {4, pal16, [](i32 x, i32 y) { return u32((x * 3 + y) & 15); }, [&](i32 x, i32 y) { return pal16[(x * 3 + y) & 15]; }},
        {8, pal16, [](i32 x, i32) { return u32(x & 15); }, [&](i32 x, i32) { return pal16[x & 15]; }},
        {24, {}, [](i32 x, i32 y) { return u32(x) | (u32(y) << 8) | (0x77u << 16); }, [](i32 x, i32 y) { return Rgb{0x77, u8(y), u8(x)}; }},
    };
    for (const Case& c : cases) {
        DibGuard dib(BlockOf(DibBytes(11, 5, c.bpp, c.pal, c.value)));
        std::vector<u8> bmp = BmpOf(dib.h);
        Image img = ReadDibBytes(bmp.data(), bmp.size());
        ASSERT_EQ(img.w, 11) << c.bpp;
        ASSERT_EQ(img.h, 5);
        EXPECT_EQ(Get16(bmp.data() + 14 + 14), 32);
        for (i32 y = 0; y < 5; ++y)
            for (i32 x = 0; x < 11; ++x) ASSERT_EQ(img.at(x, y), c.color(x, y)) << "bpp " << c.bpp << " " << x << "," << y;
    }
}

TEST(PictureConversions, DibJpegRoundTripWithinTolerance) {
    DibGuard dib(MakeDIB32(32, 24, Gradient));
    u8* jpeg = nullptr;
    u32 n = 0;
    ASSERT_TRUE(ConvertDIB2JPEG(dib.h, 95, jpeg, n));
    Buffer owned(jpeg);
    std::vector<u8> bytes = ToVector(jpeg, n);
    EXPECT_EQ(GetPictureType(bytes.data(), n), kPictJPEG);
    ExpectImage(DecodeToDib(bytes), 32, 24, 10);

    // Lower quality makes smaller files.
    u8* small = nullptr;
    u32 smallN = 0;
    ASSERT_TRUE(ConvertDIB2JPEG(dib.h, 10, small, smallN));
    Buffer ownedSmall(small);
    EXPECT_LT(smallN, n);
}

TEST(PictureConversions, DibTiffRoundTripAndCompressionTag) {
    DibGuard dib(MakeDIB32(17, 9, Gradient));
    struct Case {
        u16 given;
        u32 written;
    } cases[] = {{0, 1}, {50, 1}, {1, 1}, {5, 5}, {32773, 32773}, {8, 8}};
    for (const Case& c : cases) {
        u8* tiff = nullptr;
        u32 n = 0;
        ASSERT_TRUE(ConvertDIB2TIFF(dib.h, c.given, tiff, n)) << c.given;
        Buffer owned(tiff);
        std::vector<u8> bytes = ToVector(tiff, n);
        EXPECT_EQ(GetPictureType(bytes.data(), n), kPictTIFF);
        u32 v = 0;
        ASSERT_TRUE(TiffTag(tiff, n, 259, v));
        EXPECT_EQ(v, c.written) << c.given;
        ASSERT_TRUE(TiffTag(tiff, n, 256, v));
        EXPECT_EQ(v, 17u);
        ASSERT_TRUE(TiffTag(tiff, n, 257, v));
        EXPECT_EQ(v, 9u);
        ASSERT_TRUE(TiffTag(tiff, n, 278, v));
        EXPECT_EQ(v, 9u);
        ASSERT_TRUE(TiffTag(tiff, n, 284, v));
        EXPECT_EQ(v, 1u);
        ExpectImage(DecodeToDib(bytes), 17, 9, 0);
    }
    // A compression the encoder does not have fails cleanly.
    u8* tiff = nullptr;
    u32 n = 0;
    EXPECT_FALSE(ConvertDIB2TIFF(dib.h, 12345, tiff, n));
}

TEST(PictureConversions, RawConversions) {
    const i32 w = 6, h = 4;
    std::vector<u8> raw(std::size_t(w) * h * 4);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) {
            Rgb c = Gradient(x, y);
            u8* p = &raw[(std::size_t(y) * w + std::size_t(x)) * 4];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = 0xFF;
        }
    u8* out = nullptr;
    u32 n = 0;
    ASSERT_TRUE(ConvertRAW2TIFF(raw.data(), w, h, out, n));
    {
        Buffer owned(out);
        u32 v = 0;
        ASSERT_TRUE(TiffTag(out, n, 259, v));
        EXPECT_EQ(v, 1u);
        ExpectImage(DecodeToDib(ToVector(out, n)), w, h, 0);
    }
    ASSERT_TRUE(ConvertRAW2BMP(raw.data(), w, h, out, n));
    {
        Buffer owned(out);
        ExpectImage(ReadDibBytes(out, n), w, h, 0);
    }
    ASSERT_TRUE(ConvertRAW2JPEG(raw.data(), w, h, out, n));
    {
        Buffer owned(out);
        ExpectImage(DecodeToDib(ToVector(out, n)), w, h, 8);
    }
    // A null raw pointer leaves the new bitmap as made (cleared).
    ASSERT_TRUE(ConvertRAW2BMP(nullptr, 2, 2, out, n));
    {
        Buffer owned(out);
        Image img = ReadDibBytes(out, n);
        ASSERT_EQ(img.w, 2);
        EXPECT_EQ(img.at(1, 1), (Rgb{0, 0, 0}));
    }
}

TEST(PictureConversions, PixMaps) {
    const std::vector<u8>& png = SamplePng();
    void* pixmap = nullptr;
    i32 w = 0, h = 0, depth = 0;
    ASSERT_TRUE(CreatePixMapFromMemory(const_cast<u8*>(png.data()), u32(png.size()), pixmap, w, h, depth));
    Buffer owned(static_cast<u8*>(pixmap));
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(depth, 32);
    const u8* p = owned.get();
    for (i32 y = 0; y < 2; ++y)
        for (i32 x = 0; x < 3; ++x, p += 4) {
            EXPECT_EQ(p[0], 200);  // alpha, red, green, blue
            EXPECT_EQ(p[1], 10 * x + 1);
            EXPECT_EQ(p[2], 20 * y + 2);
            EXPECT_EQ(p[3], 30);
        }
    for (i32 bad : {8, 16, 24, 0}) {
        u8* out = nullptr;
        u32 n = 0;
        EXPECT_EQ(ErrorOf([&] { ConvertPixMap2JPEG(owned.get(), 3, 2, bad, 80, out, n); }), ERR_PICTURE_UNKNOWN_TYPE) << bad;
    }
    u8* jpeg = nullptr;
    u32 n = 0;
    ASSERT_TRUE(ConvertPixMap2JPEG(owned.get(), 3, 2, 32, 100, jpeg, n));
    Buffer ownedJpeg(jpeg);
    Image img = DecodeToDib(ToVector(jpeg, n));
    ASSERT_EQ(img.w, 3);
    for (i32 x = 0; x < 3; ++x) EXPECT_LE(std::abs(int(img.at(x, 0).r) - (10 * x + 1)), 12);
}

TEST(PictureConversions, PngIsNotADibSourceButTheKitReadsIt) {
    std::vector<u8> png = SamplePng();
    EXPECT_EQ(ConvertAny2DIB(png.data(), u32(png.size())), nullptr);
    u32 n = 0;
    EXPECT_EQ(ConvertAny2DIB(png.data(), u32(png.size()), n), nullptr);
    Buffer jpeg = Own(ConvertAny2JPEG(png.data(), u32(png.size()), 90, n));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(GetPictureType(jpeg.get(), n), kPictJPEG);
    Buffer tiff = Own(ConvertAny2TIFF(png.data(), u32(png.size()), n));
    u32 v = 0;
    ASSERT_TRUE(TiffTag(tiff.get(), n, 259, v));
    EXPECT_EQ(v, 32773u);  // PackBits
}

TEST(PictureConversions, PictSourcesOfConvertAny2DIB) {
    DibGuard dib(MakeDIB32(40, 20, Gradient));
    u8* pict = nullptr;
    u32 n = 0;
    ASSERT_TRUE(ConvertDIB2PICT(dib.h, pict, n));
    Buffer owned(pict);
    std::vector<u8> bare = ToVector(pict, n);
    ASSERT_GT(bare.size(), 540u);
    EXPECT_EQ(GetPictureType(bare.data(), n), kPictPICT);
    ExpectImage(DecodeToDib(bare), 40, 20, 0);

    std::vector<u8> withHeader(512, 0);
    withHeader.insert(withHeader.end(), bare.begin(), bare.end());
    EXPECT_EQ(GetPictureType(withHeader.data(), u32(withHeader.size())), kPictPICT);
    ExpectImage(DecodeToDib(withHeader), 40, 20, 0);

    // A PICT of 540 bytes or fewer is not recognised, so no DIB; the any-picture conversions still read it.
    DibGuard tiny(MakeDIB32(3, 2, Gradient));
    u8* small = nullptr;
    u32 smallN = 0;
    ASSERT_TRUE(ConvertDIB2PICT(tiny.h, small, smallN));
    Buffer ownedSmall(small);
    ASSERT_LE(smallN, 540u);
    EXPECT_EQ(ConvertAny2DIB(small, smallN), nullptr);
    u32 bmpN = 0;
    Buffer bmp = Own(ConvertAny2PICT(small, smallN, bmpN));
    EXPECT_EQ(ToVector(bmp.get(), bmpN), ToVector(small, smallN));
}

TEST(PictureConversions, EmbeddedPictures) {
    DibGuard dib(MakeDIB32(5, 4, Gradient));
    std::vector<u8> bmp = BmpOf(dib.h);
    // A PICT whose data from offset 242 on is a known picture: that picture is decoded.
    std::vector<u8> pict(242, 0);
    pict[10] = 0x00;
    pict[11] = 0x11;
    pict[12] = 0x02;
    pict[13] = 0xFF;
    pict.insert(pict.end(), bmp.begin(), bmp.end());
    pict.resize(std::max<std::size_t>(pict.size(), 600), 0);
    ASSERT_EQ(GetPictureType(pict.data(), u32(pict.size())), kPictPICT);
    ExpectImage(DecodeToDib(pict), 5, 4, 0);
    // Unknown data with a known picture from offset 24 on.
    std::vector<u8> wrapped(24, 0x01);
    wrapped.insert(wrapped.end(), bmp.begin(), bmp.end());
    ExpectImage(DecodeToDib(wrapped), 5, 4, 0);
}

TEST(PictureConversions, ErrorMapping) {
    std::vector<u8> garbage(100, 0x42);
    u32 n = 0;
    EXPECT_EQ(ErrorOf([&] { ConvertAny2JPEG(garbage.data(), 100, 50, n); }), ERR_PICTURE_UNKNOWN_TYPE);
    EXPECT_EQ(ErrorOf([&] { ConvertAny2TIFF(garbage.data(), 100, n); }), ERR_PICTURE_UNKNOWN_TYPE);
    EXPECT_EQ(ErrorOf([&] { ConvertPICT2BMP(garbage.data(), 100, n); }), ERR_PICTURE_UNKNOWN_ERROR);

    // A truncated BMP: the kit's end-of-file code 11 becomes the text of 0x65502.
    DibGuard dib(MakeDIB32(8, 8, Gradient));
    std::vector<u8> bmp = BmpOf(dib.h);
    bmp.erase(bmp.end() - 10, bmp.end());
    try {
        ConvertAny2JPEG(bmp.data(), u32(bmp.size()), 50, n);
        FAIL() << "no error";
    } catch (const xPictureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), ERR_PICTURE_UNKNOWN_ERROR);
        EXPECT_TRUE(e.get_Param(1) == u"11");
    }
    // The null-answering forms.
    EXPECT_EQ(ConvertAny2DIB(bmp.data(), u32(bmp.size())), nullptr);
    u8* out = nullptr;
    EXPECT_FALSE(ConvertDIB2JPEG(nullptr, 50, out, n));
    EXPECT_FALSE(ConvertDIB2TIFF(nullptr, 1, out, n));
    EXPECT_EQ(ErrorOf([&] { ConvertDIB2BMP(nullptr, n); }), ERR_PICTURE_UNKNOWN_ERROR);
    // A corrupt DIB block.
    std::vector<u8> bad(60, 0);
    bad[0] = 40;
    bad[4] = 0xFF;  // width 255, height 0
    DibGuard badDib(BlockOf(bad));
    EXPECT_FALSE(ConvertDIB2JPEG(badDib.h, 50, out, n));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CreateMacPictFromDIB(badDib.h, garbage.data(), 100), 0u);
}
