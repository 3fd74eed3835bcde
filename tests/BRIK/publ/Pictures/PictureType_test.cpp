#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Files/Location.h"
#include "Pictures/Pictures.h"

using namespace brik;

namespace {

std::vector<u8> Bytes(std::initializer_list<int> head, std::size_t length = 0) {
    std::vector<u8> v(std::max(length, head.size()), 0);
    std::size_t i = 0;
    for (int b : head) v[i++] = u8(b);
    return v;
}

// A PICT signature at `offset` inside `length` bytes of zeros.
std::vector<u8> PictAt(std::size_t offset, std::size_t length, std::initializer_list<int> sig) {
    std::vector<u8> v(length, 0);
    std::size_t i = offset;
    for (int b : sig) v[i++] = u8(b);
    return v;
}

}  // namespace

TEST(GetPictureType, Signatures) {
    struct Case {
        std::vector<u8> data;
        PictType want;
    } cases[] = {
        {Bytes({'B', 'M'}), kPictBMP},
        {Bytes({'B', 'A', 0, 0}), kPictBMP},
        {Bytes({'I', 'C'}), kPictBMP},
        {Bytes({'C', 'I'}), kPictBMP},
        {Bytes({'C', 'P'}), kPictBMP},
        {Bytes({0x49, 0x49, 0x2A, 0x00}), kPictTIFF},
        {Bytes({0x4D, 0x4D, 0x00, 0x2A}), kPictTIFF},
        {Bytes({0x4D, 0x4D, 0x00}), kPictUnknown},  // too short to hold the whole test
        {Bytes({0xFF, 0xD8, 0xFF, 0xE0}), kPictJPEG},
        {Bytes({0xFF, 0xD8, 0xFF}), kPictJPEG},
        {Bytes({0xFF, 0xD8}), kPictUnknown},
        {Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), kPictUnknown},
        {Bytes({'B'}), kPictUnknown},
        {Bytes({'G', 'I', 'F', '8', '9', 'a'}), kPictUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPictureType(c.data.data(), u32(c.data.size())), c.want) << int(c.data[0]) << " len " << c.data.size();
    u8 any = 'B';
    EXPECT_EQ(GetPictureType(&any, 0), kPictUnknown);
    EXPECT_EQ(GetPictureType(nullptr, 10), kPictUnknown);
}

TEST(GetPictureType, PictNeedsMoreThan540Bytes) {
    // Behind a 512-byte file header, at offset 522.
    EXPECT_EQ(GetPictureType(PictAt(522, 541, {0x00, 0x11, 0x02, 0xFF}).data(), 541), kPictPICT);
    EXPECT_EQ(GetPictureType(PictAt(522, 540, {0x00, 0x11, 0x02, 0xFF}).data(), 540), kPictUnknown);
    EXPECT_EQ(GetPictureType(PictAt(522, 600, {0x11, 0x01, 0x01, 0x00}).data(), 600), kPictPICT);
    EXPECT_EQ(GetPictureType(PictAt(522, 600, {0x00, 0x11, 0x01}).data(), 600), kPictPICT);
    // Without the header, at offset 10.
    EXPECT_EQ(GetPictureType(PictAt(10, 541, {0x00, 0x11, 0x02, 0xFF}).data(), 541), kPictPICT);
    EXPECT_EQ(GetPictureType(PictAt(10, 540, {0x00, 0x11, 0x02, 0xFF}).data(), 540), kPictUnknown);
    EXPECT_EQ(GetPictureType(PictAt(10, 541, {0x11, 0x01, 0x01, 0x00}).data(), 541), kPictPICT);
    EXPECT_EQ(GetPictureType(PictAt(10, 541, {0x11, 0x01, 0x02, 0x00}).data(), 541), kPictUnknown);
    EXPECT_EQ(GetPictureType(PictAt(11, 541, {0x00, 0x11, 0x02, 0xFF}).data(), 541), kPictUnknown);
}

TEST(GetPictureType, FromFileReadsFirstBytes) {
    std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/zpict_type_" +
                       std::to_string(getpid()) + ".jpg";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<u8> data(3000, 0x55);
    data[0] = 0xFF;
    data[1] = 0xD8;
    data[2] = 0xFF;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    smart_ptr<I_Location> loc(CreateDiskLocation(path.c_str()));
    EXPECT_EQ(GetPictureType(loc), kPictJPEG);

    f = std::fopen(path.c_str(), "wb");
    std::fclose(f);  // empty file
    EXPECT_EQ(GetPictureType(loc), kPictUnknown);
    std::remove(path.c_str());
    // A missing file is a file error, not a picture type.
    EXPECT_THROW(GetPictureType(loc), xException);
}
