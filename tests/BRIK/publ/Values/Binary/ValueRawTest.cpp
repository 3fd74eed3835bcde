#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../ValueTestSupport.h"
#include "Files/Location.h"
#include "Packets/MemoryPacket.h"
#include "Values/Binary/Value_Raw.h"

namespace brik::test {
namespace {

std::vector<u8> Bytes(const I_Value& v) {
    const char* b = v.begin();
    return b ? std::vector<u8>(b, v.end()) : std::vector<u8>();
}

void PutBytes(Value_Raw_imp& v, std::vector<u8> bytes) { v.put_Data(bytes.data(), static_cast<u32>(bytes.size())); }

TEST(ValueRaw, PutDataKeepsTheRoom) {
    Value_varbinary v(4, 0);
    std::vector<u8> six = {1, 2, 3, 4, 5, 6};
    v.put_Data(six.data(), 6);
    EXPECT_EQ(v.get_Length(), 4u);
    EXPECT_EQ(v.get_Allocated(), 4u);
    EXPECT_EQ(Bytes(v), (std::vector<u8>{1, 2, 3, 4}));
}

TEST(ValueRaw, ShorterDataZeroesTheTail) {
    Value_varbinary v(8, 0);
    PutBytes(v, {9, 9, 9, 9, 9});
    PutBytes(v, {7, 7});
    EXPECT_EQ(v.get_Length(), 2u);
    const u8* p = reinterpret_cast<const u8*>(v.begin());
    for (int i = 2; i < 5; ++i) EXPECT_EQ(p[i], 0) << i;
}

TEST(ValueRaw, FixedBinaryByteLengthZeroesRest) {
    Value_fixedbinary v(8, 2);
    PutBytes(v, {1, 2, 3, 4, 5, 6, 7, 8});
    v.put_ByteLength(3);
    const u8* p = reinterpret_cast<const u8*>(v.begin());
    for (int i = 3; i < 8; ++i) EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(v.get_StorageSize(), 10u);
}

TEST(ValueRaw, CopyToIndexOf200Bytes) {
    Value_varbinary v(200, 0);
    std::vector<u8> data(200);
    for (std::size_t i = 0; i < 200; ++i) data[i] = static_cast<u8>(i);
    v.put_Data(data.data(), 200);
    std::vector<u8> key(210, 0xEE);
    EXPECT_EQ(v.CopyToIndex(key.data(), false), 202u);
    EXPECT_EQ(key[0], 0x81);
    EXPECT_EQ(key[1], 0x48);
    EXPECT_EQ(std::vector<u8>(key.begin() + 2, key.begin() + 202), data);
    EXPECT_EQ(v.get_ByteLengthForIndex(), 202u);

    Value_varbinary back(300, 0);
    back.CopyFromIndex(key.data(), false);
    EXPECT_EQ(Bytes(back), data);
    EXPECT_EQ(v.CompareIndexValues(key.data(), key.data(), false), 0);
    EXPECT_EQ(v.CompareToIndexValue(&back, key.data(), 0, false), 0);
}

TEST(ValueRaw, CompareOrders) {
    struct Case {
        std::vector<u8> a, b;
        int expected;
    } cases[] = {
        {{}, {0}, -1},
        {{1, 2}, {1, 2, 0}, -1},
        {{2}, {1, 0xFF}, 1},
        {{1, 2}, {1, 2}, 0},
        {{}, {}, 0},
    };
    for (const Case& c : cases) {
        Value_varbinary a(8, 0), b(8, 0);
        if (!c.a.empty()) PutBytes(a, c.a);
        if (!c.b.empty()) PutBytes(b, c.b);
        EXPECT_EQ(a.Compare(b), c.expected);
        EXPECT_EQ(b.Compare(a), -c.expected);
        // The index images order the same way.
        u8 ka[16], kb[16];
        a.CopyToIndex(ka, false);
        b.CopyToIndex(kb, false);
        EXPECT_EQ(a.CompareIndexValues(ka, kb, false), c.expected);
    }
}

TEST(ValueRaw, NullableNullsFirst) {
    Value_varbinary_null a(4, 0), b(4, 0);
    a.put_IsNull(true);
    PutBytes(b, {1});
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
    b.put_IsNull(true);
    EXPECT_EQ(a.Compare(b), 0);
}

TEST(ValueRaw, BinaryRepresentationRoundTripAndZeroLength) {
    Value_varbinary v(5, 0);
    PutBytes(v, {1, 2, 3});
    std::vector<char> image(v.get_BinaryRepresentationByteLength());
    v.ToBinaryRepresentation(image.data());
    EXPECT_EQ(image.size(), 7u);
    Value_varbinary w;
    w.FromBinaryRepresentation(image.data());
    EXPECT_EQ(Bytes(w), (std::vector<u8>{1, 2, 3}));

    const char zero[4] = {0, 0, 0, 0};
    Value_varbinary_null n(5, 0);
    n.FromBinaryRepresentation(zero);
    EXPECT_TRUE(n.get_IsNull());
    EXPECT_EQ(n.begin(), nullptr);
}

TEST(ValueRaw, InitAndIncrement) {
    Value_varbinary v(3, 0);
    v.Init();
    EXPECT_EQ(v.get_String(-1), String("aaa", -1));
    v.Increment();
    EXPECT_EQ(v.get_String(-1), String("bbb", -1));
    PutBytes(v, {'z', 'z', 'z'});
    v.Increment();
    EXPECT_EQ(v.get_String(-1), String("aaa", -1));
}

TEST(ValueRaw, WireRoundTripAndNullStaysNull) {
    Value_varbinary_null v(6, 0);
    PutBytes(v, {5, 6, 7});
    MemoryPacketSnd out;
    v.To(&out);
    EXPECT_EQ(out.get_ItemCount(), 1);
    MemoryPacketRcv in(out);
    Value_varbinary_null back;
    back.From(&in);
    EXPECT_EQ(Bytes(back), (std::vector<u8>{5, 6, 7}));
    EXPECT_FALSE(back.get_IsNull());

    // NULL with its buffer kept must arrive NULL, not as an empty value.
    v.put_IsNull(true);
    ASSERT_NE(v.begin(), nullptr);
    MemoryPacketSnd out2;
    v.To(&out2);
    MemoryPacketRcv in2(out2);
    Value_varbinary_null back2(4, 0);
    PutBytes(back2, {1});
    back2.From(&in2);
    EXPECT_TRUE(back2.get_IsNull());
}

TEST(ValueRaw, CloneWithoutDataIsNullWithSameRoom) {
    Value_fixedbinary_null v(8, 2);
    PutBytes(v, {1, 2});
    smart_ptr<I_Value> c = v.Clone(false);
    EXPECT_TRUE(c->get_IsNull());
    EXPECT_EQ(c->get_Allocated(), 8u);
    EXPECT_EQ(c->get_StorageSize(), 10u);
    smart_ptr<I_Value> d = v.Clone(true);
    EXPECT_EQ(d->Compare(v), 0);
    EXPECT_EQ(d->get_Type(), kTypeFixedBinary);
}

TEST(ValueRaw, NumbersNeitherReadNorWriteTheBytes) {
    Value_varbinary v(4, 0);
    PutBytes(v, {1, 2, 3, 4});
    v.put_Long(-1);
    v.put_Double(2.5);
    v.put_ULLong(~0ull);
    v.SwapBytes();
    EXPECT_EQ(Bytes(v), (std::vector<u8>{1, 2, 3, 4}));
    EXPECT_EQ(v.get_Long(), 0);
    EXPECT_EQ(v.get_ULong(), 0u);
    EXPECT_EQ(v.get_Double(), 0.0);
    EXPECT_FALSE(v.get_Boolean());
}

TEST(ValueRaw, PutAllocatedGrowsAndShrinks) {
    Value_varbinary v(4, 0);
    PutBytes(v, {1, 2, 3, 4});
    EXPECT_TRUE(v.put_Allocated(8));
    EXPECT_EQ(v.get_Length(), 4u);
    EXPECT_TRUE(v.put_Allocated(2));
    EXPECT_EQ(Bytes(v), (std::vector<u8>{1, 2}));
    EXPECT_TRUE(v.put_Allocated(0));
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(v.put_Length(5), 0u);
}

TEST(ValueRaw, FileHexDumpOf17Bytes) {
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zelora_raw_test_17.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 17; ++i) std::fputc(i, f);
    std::fclose(f);
    smart_ptr<I_Disk_Location> location(new Location(String(path.c_str(), -1).c_str()));
    String dump = Binary_FromFile_ToString(location);
    EXPECT_EQ(dump.length(), 51);
    std::u16string text = U(dump);
    EXPECT_EQ(text.substr(0, 6), u"00 01 ");
    EXPECT_EQ(text[47], u'\n');
    EXPECT_EQ(text.substr(48), u"10\n");
    u64 size = 0;
    smart_ptr<I_Value> v = Varbinary_FromFile_ToValue(location, size);
    EXPECT_EQ(size, 17u);
    EXPECT_EQ(v->get_Type(), kTypeVarBinary);
    EXPECT_EQ(v->get_Length(), 17u);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace brik::test
