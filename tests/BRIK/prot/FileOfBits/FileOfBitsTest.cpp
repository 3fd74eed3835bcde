#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../LogicalFile/StorageKinds.h"
#include "FileOfBits/FileOfBits.h"

namespace brik {
namespace {

using testing_storage::Held;
using testing_storage::Storage;

std::vector<u8> Bytes(I_LogicalFile& f) {
    std::vector<u8> out(static_cast<size_t>(f.get_Length()));
    if (!out.empty()) f.Read(reinterpret_cast<char*>(out.data()), 0, static_cast<u32>(out.size()));
    return out;
}

// The set bits of a reference vector (index 0 unused), in ascending order.
std::vector<u32> SetBits(const std::vector<bool>& ref) {
    std::vector<u32> out;
    for (u32 n = 1; n < ref.size(); ++n)
        if (ref[n]) out.push_back(n);
    return out;
}

struct Param {
    Held held;
    u16 header;
};

std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
    return std::string(testing_storage::Name(info.param.held)) + "_header" + std::to_string(info.param.header);
}

class FileOfBitsOn : public ::testing::TestWithParam<Param> {
  protected:
    FileOfBitsOn() : mStorage(GetParam().held), mBits(new FileOfBits(mStorage.file, GetParam().header)) {
        mBits->Create();
        // A header the bit operations must leave alone.
        if (Header() > 0) {
            const std::vector<char> pattern(Header(), '\x5A');
            mBits->Write(pattern.data(), 0, Header());
        }
    }
    ~FileOfBitsOn() override { mBits = nullptr; }

    u16 Header() const { return GetParam().header; }
    void ExpectHeaderIntact() {
        const std::vector<u8> all = Bytes(*mBits);
        ASSERT_GE(all.size(), Header());
        for (u16 i = 0; i < Header(); ++i) ASSERT_EQ(all[i], 0x5A) << "header byte " << i;
    }

    Storage mStorage;
    smart_ptr<FileOfBits> mBits;
};

TEST_P(FileOfBitsOn, PutBitGrowsWithZerosToTheBitsByte) {
    mBits->put_Bit(9, true);
    std::vector<u8> all = Bytes(*mBits);
    ASSERT_EQ(all.size(), Header() + 2u);
    EXPECT_EQ(all[Header()], 0x00);
    EXPECT_EQ(all[Header() + 1], 0x01);

    mBits->put_Bit(0, true);  // names no bit
    mBits->put_Bit(3, true);
    mBits->put_Bit(16, true);
    mBits->put_Bit(9, false);
    mBits->put_Bit(100, false);  // clearing past the end still grows the file
    all = Bytes(*mBits);
    ASSERT_EQ(all.size(), Header() + 13u);
    EXPECT_EQ(all[Header()], 0x04);
    EXPECT_EQ(all[Header() + 1], 0x80);
    for (size_t i = Header() + 2; i < all.size(); ++i) EXPECT_EQ(all[i], 0) << i;
    ExpectHeaderIntact();
}

TEST_P(FileOfBitsOn, RandomBitsAgreeWithAReferenceThroughEverySearch) {
    std::mt19937 rng(20261217);
    const u32 maxBit = 8 * 5000 + 3;  // more than one 4096-byte scan chunk
    std::vector<bool> ref(maxBit + 1, false);
    for (int i = 0; i < 3000; ++i) {
        const u32 n = static_cast<u32>(1 + rng() % maxBit);
        const bool v = rng() % 3 != 0;
        mBits->put_Bit(n, v);
        ref[n] = v;
    }
    // A few at the chunk edges.
    for (u32 n : {1u, 8u, 4096u * 8, 4096u * 8 + 1, maxBit}) {
        mBits->put_Bit(n, true);
        ref[n] = true;
    }
    const u64 areaBytes = (maxBit - 1) / 8 + 1;
    ASSERT_EQ(mBits->get_Length(), Header() + areaBytes);
    ExpectHeaderIntact();

    for (u32 n = 0; n <= maxBit + 20; n += static_cast<u32>(1 + rng() % 7))
        ASSERT_EQ(mBits->get_Bit(n), n <= maxBit && ref[n]) << n;

    const std::vector<u32> expected = SetBits(ref);
    std::vector<u32> forward;
    mBits->SetPosition(0);
    for (u32 n = mBits->FindNext(); n != 0; n = mBits->FindNext()) {
        forward.push_back(n);
        ASSERT_EQ(mBits->get_Position(), n);
    }
    EXPECT_EQ(forward, expected);

    std::vector<u32> backward;
    const u32 last = mBits->FindLast();
    EXPECT_EQ(last, expected.back());
    for (u32 n = last; n != 0; n = mBits->FindPrev()) backward.insert(backward.begin(), n);
    EXPECT_EQ(backward, expected);
    EXPECT_EQ(mBits->get_Position(), expected.front());  // no bit before the first: cursor stays

    u32 firstClear = 1;
    while (firstClear <= maxBit && ref[firstClear]) ++firstClear;
    EXPECT_EQ(mBits->FindFirstClear(), firstClear);

    smart_ptr<BitSet> set = mBits->ToBitSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->get_MaxValue(), areaBytes * 8);
    EXPECT_EQ(set->get_Count(), expected.size());
    for (u32 n = 1; n <= maxBit; ++n) ASSERT_EQ(set->Include(n), ref[n]) << n;
}

TEST_P(FileOfBitsOn, BitCountSetsTheLengthAndFillsNewBytes) {
    struct Case {
        u32 count;
        bool value;
        std::vector<u8> area;  // the whole bit area afterwards
    };
    // Each case starts from the state the previous one left.
    const Case cases[] = {
        {10, true, {0xFF, 0x03}},
        {10, false, {0xFF, 0x03}},  // same length: nothing
        {24, false, {0xFF, 0x03, 0x00}},
        {40, true, {0xFF, 0x03, 0x00, 0xFF, 0xFF}},
        {12, true, {0xFF, 0x03}},  // shorter: cut, nothing rewritten
        {19, true, {0xFF, 0x03, 0x07}},
        {0, true, {}},
        {1, true, {0x01}},
    };
    for (const Case& c : cases) {
        mBits->put_BitCount(c.count, c.value);
        const std::vector<u8> all = Bytes(*mBits);
        ASSERT_EQ(all.size(), Header() + c.area.size()) << c.count;
        EXPECT_EQ(std::vector<u8>(all.begin() + Header(), all.end()), c.area) << c.count;
        ExpectHeaderIntact();
    }
}

TEST_P(FileOfBitsOn, SearchesOnFullAndEmptyAreas) {
    EXPECT_EQ(mBits->FindLast(), 0u);
    EXPECT_EQ(mBits->FindFirstClear(), 0u);
    EXPECT_EQ(mBits->FindNext(), 0u);
    EXPECT_FALSE(mBits->ToBitSet());
    EXPECT_FALSE(mBits->get_Bit(1));

    mBits->put_BitCount(16, true);
    EXPECT_EQ(mBits->FindFirstClear(), 0u);  // every bit of the area is set: none
    EXPECT_EQ(mBits->FindLast(), 16u);
    mBits->put_Bit(16, false);
    EXPECT_EQ(mBits->FindFirstClear(), 16u);
    EXPECT_EQ(mBits->get_Position(), 16u);

    mBits->put_BitCount(0, false);
    mBits->put_BitCount(24, false);
    mBits->put_Bit(1, true);
    EXPECT_EQ(mBits->FindLast(), 1u);
    mBits->put_Bit(1, false);
    EXPECT_EQ(mBits->FindLast(), 0u);
    EXPECT_EQ(mBits->get_Position(), 24u);  // no set bit: the cursor is on the last bit
    EXPECT_EQ(mBits->FindFirstClear(), 1u);
}

TEST_P(FileOfBitsOn, CursorMovesAndPrevWithoutMatchKeepsIt) {
    mBits->put_BitCount(64, false);
    for (u32 n : {5u, 20u, 21u, 60u}) mBits->put_Bit(n, true);
    EXPECT_FALSE(mBits->SetPosition(0));
    EXPECT_EQ(mBits->get_Position(), 0u);
    EXPECT_TRUE(mBits->SetPosition(21));
    EXPECT_EQ(mBits->FindNext(), 60u);
    EXPECT_EQ(mBits->FindNext(), 0u);
    EXPECT_TRUE(mBits->SetPosition(20));
    EXPECT_EQ(mBits->FindPrev(), 5u);
    EXPECT_EQ(mBits->FindPrev(), 0u);
    EXPECT_EQ(mBits->get_Position(), 5u);
    mBits->Rewind();
    EXPECT_EQ(mBits->get_Position(), 1u);
    EXPECT_EQ(mBits->FindNext(), 5u);  // bit 1 itself is clear
    mBits->put_Bit(1, true);
    mBits->Rewind();
    EXPECT_EQ(mBits->FindNext(), 5u);  // strictly after the cursor
}

TEST_P(FileOfBitsOn, CachedByteFollowsLengthChanges) {
    mBits->put_Bit(9, true);
    EXPECT_TRUE(mBits->get_Bit(9));  // byte 1 is now the cached one
    mBits->put_BitCount(8, false);  // cuts that byte away
    EXPECT_FALSE(mBits->get_Bit(9));
    mBits->put_BitCount(16, true);  // and brings it back, all set
    EXPECT_TRUE(mBits->get_Bit(10));
    EXPECT_EQ(mBits->FindLast(), 16u);
    mBits->put_Length(Header() + 1u);
    EXPECT_FALSE(mBits->get_Bit(16));
    mBits->put_Bit(12, true);
    const std::vector<u8> all = Bytes(*mBits);
    ASSERT_EQ(all.size(), Header() + 2u);
    EXPECT_EQ(all[Header() + 1], 0x08);  // bits 9-16 were cut, nothing of them comes back
}

// Bytes of the bit area written through the logical file's own operations are not lost to the
// byte the cursor cached before.
TEST_P(FileOfBitsOn, BitWriteKeepsBytesWrittenThroughTheFile) {
    mBits->put_Bit(1, true);  // byte 0 is now the cached one, 0x01
    mBits->put_Bit(9, true);
    const struct {
        const char* how;
        std::function<void()> write;
        u8 expected;  // byte 0 after bit 2 is cleared
    } cases[] = {
        {"FillBy", [&] { mBits->FillBy(Header(), 1, 1); }, 0xFD},
        {"Write_uchar", [&] { mBits->Write_uchar(Header(), 0xF0); }, 0xF0},
        {"Write", [&] { mBits->Write("\x0F", Header(), 1); }, 0x0D},
        {"Write_ushort", [&] { mBits->Write_ushort(Header(), 0x8383); }, 0x81},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        mBits->put_Bit(1, true);
        EXPECT_TRUE(mBits->get_Bit(1));
        c.write();
        mBits->put_Bit(2, false);
        EXPECT_EQ(Bytes(*mBits)[Header()], c.expected);
    }
    ExpectHeaderIntact();
}

TEST_P(FileOfBitsOn, BitsSurviveReopen) {
    for (u32 n : {2u, 77u, 1000u}) mBits->put_Bit(n, true);
    mBits->Close();
    smart_ptr<FileOfBits> again(new FileOfBits(mStorage.Reopened(GetParam().held), Header()));
    again->Open();
    EXPECT_EQ(again->FindLast(), 1000u);
    EXPECT_EQ(again->FindPrev(), 77u);
    EXPECT_EQ(again->FindPrev(), 2u);
    EXPECT_TRUE(again->get_Bit(2));
    EXPECT_FALSE(again->get_Bit(3));
    again->Close();
}

std::vector<Param> AllParams() {
    std::vector<Param> out;
    for (Held h : testing_storage::kAllHeld)
        for (u16 header : {u16{0}, u16{8}, u16{16}}) out.push_back({h, header});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Storages, FileOfBitsOn, ::testing::ValuesIn(AllParams()), ParamName);

TEST(FileOfBits, GrowthStartsAtTheFilesLengthEvenInsideTheHeader) {
    smart_ptr<FileOfBits> f(new FileOfBits(smart_ptr<I_File>(new File_RAM()), 16));
    f->Create();
    f->put_BitCount(10, true);
    const std::vector<u8> all = Bytes(*f);
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(std::vector<u8>(all.begin(), all.begin() + 16), std::vector<u8>(16, 0xFF));
    EXPECT_EQ(all[16], 0xFF);
    EXPECT_EQ(all[17], 0x03);
}

TEST(FileOfBits, SharesTheLogicalFilesInterface) {
    smart_ptr<FileOfBits> f(new FileOfBits(smart_ptr<I_File>(new File_RAM()), 0));
    EXPECT_EQ(f->QueryInterface(iid::I_LogicalFile), static_cast<I_LogicalFile*>(f.get()));
    EXPECT_EQ(f->get_HeaderSize(), 0u);
}

}  // namespace
}  // namespace brik
