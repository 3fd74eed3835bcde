// Picture fields: the format of the stored bytes, conversions to the asked format, bitmaps in and
// out, and handles that no conversion exists for.
#include <gtest/gtest.h>

#include <string>

#include "../../../../publ/Pictures/PictureTestUtil.h"
#include "BlobFieldKit.h"
#include "Structure/Fields/ZField_Picture.h"

namespace brik::test {
namespace picture_fields {

// JPEG bytes made from a small bitmap.
std::string JpegBytes() {
    GlobalHandle dib = pictest::MakeDIB32(16, 8, pictest::Gradient);
    u8* out = nullptr;
    u32 length = 0;
    EXPECT_TRUE(ConvertDIB2JPEG(dib, 75, out, length));
    GlobalMemFree(dib);
    std::string bytes(reinterpret_cast<const char*>(out), length);
    ReleasePaintlibBuffer(out);
    return bytes;
}

TEST(PictureField, DefaultQualityIsFiftyAndNotStored) {
    BlobTable<ZPicture> t(25);
    EXPECT_EQ(t.field->get_DefQuality(), 50);
    t.field->put_DefQuality(80);
    EXPECT_EQ(t.field->get_DefQuality(), 80);
    // A field made again for the same column (as a reopen does) starts with 50.
    BlobTable<ZPicture> again(25);
    EXPECT_EQ(again.field->get_DefQuality(), 50);
    EXPECT_EQ(Utf8(again.field->get_TypeString()), "Picture");
}

TEST(PictureField, TypeOfNullAndOfJpegBytes) {
    BlobTable<ZPicture> t(25);
    EXPECT_EQ(t.field->get_PictureType(), kPictUnknown);
    PutBlob(*t.field, JpegBytes());
    EXPECT_EQ(t.field->get_PictureType(), kPictJPEG);
}

TEST(PictureField, AskingTheStoredFormatGivesTheBytes) {
    for (u16 flags : {u16(0), u16(0x0010)}) {
        BlobTable<ZPicture> t(25, flags);
        const std::string jpeg = JpegBytes();
        PutBlob(*t.field, jpeg);
        for (u16 quality : {u16(1), u16(100)}) {
            u8* bytes = nullptr;
            u32 count = 0;
            ASSERT_TRUE(t.field->get_PictureAs(kPictJPEG, quality, bytes, count));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), jpeg);
            ReleasePaintlibBuffer(bytes);
        }
    }
}

TEST(PictureField, RefusalsTouchTheOutputsOnlyForTypeZero) {
    BlobTable<ZPicture> t(25);
    PutBlob(*t.field, JpegBytes());
    u8 marker = 7;
    u8* bytes = &marker;
    u32 count = 99;
    EXPECT_FALSE(t.field->get_PictureAs(kPictTIFF, 50, bytes, count));
    EXPECT_EQ(bytes, &marker);
    EXPECT_EQ(count, 99u);
    EXPECT_FALSE(t.field->get_PictureAs(static_cast<PictType>(7), 50, bytes, count));
    EXPECT_EQ(count, 99u);
    EXPECT_FALSE(t.field->get_PictureAs(kPictUnknown, 50, bytes, count));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(PictureField, BitmapsInAndOut) {
    BlobTable<ZPicture> t(25);
    GlobalHandle dib = pictest::MakeDIB32(16, 8, pictest::Gradient);
    ASSERT_TRUE(t.field->put_PictureFromDIB(dib, kPictTIFF, 0));
    EXPECT_EQ(t.field->get_PictureType(), kPictTIFF);
    GlobalHandle back = t.field->get_PictureAsDIB();
    ASSERT_NE(back, nullptr);
    const pictest::Image image = pictest::ReadDib(back);
    EXPECT_EQ(image.w, 16);
    EXPECT_EQ(image.h, 8);
    EXPECT_TRUE(image.at(3, 2) == pictest::Gradient(3, 2));
    GlobalMemFree(back);
    EXPECT_FALSE(t.field->put_PictureFromDIB(dib, static_cast<PictType>(5), 50));
    EXPECT_FALSE(t.field->put_PictureFromDIB(nullptr, kPictJPEG, 50));
    ASSERT_TRUE(t.field->put_PictureFromDIB(dib, kPictJPEG, 90));
    EXPECT_EQ(t.field->get_PictureType(), kPictJPEG);
    GlobalMemFree(dib);
}

// No conversion from a handle exists: every type answers false and the data stay.
TEST(PictureField, HandlesAreRefusedAndTheDataKept) {
    BlobTable<ZPicture> t(25);
    const std::string jpeg = JpegBytes();
    PutBlob(*t.field, jpeg);
    int handle = 0;
    for (u32 type : {0u, 5u, 10u, 15u, 20u, 21u, 31u}) {
        EXPECT_FALSE(t.field->put_PictureFromHandle(&handle, 0, 0, 0, static_cast<PictType>(type))) << type;
    }
    EXPECT_EQ(BlobBytes(*t.field), jpeg);
    u32 a = 1, b = 1, c = 1, d = 1;
    EXPECT_FALSE(t.field->get_PictureInfo(a, b, c, d));
    EXPECT_EQ(a + b + c + d, 0u);
}

}  // namespace picture_fields
}  // namespace brik::test
