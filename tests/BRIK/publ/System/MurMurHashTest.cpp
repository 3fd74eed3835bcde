#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Base/smart_ptr.h"
#include "Strings/String.h"
#include "System/MurMurHash.h"

namespace brik {
namespace {

// Austin Appleby's one-shot MurmurHash2A, the reference the incremental form must match.
u32 ReferenceMurmurHash2A(const void* key, int len, u32 seed) {
    const u32 m = 0x5bd1e995;
    const int r = 24;
    u32 l = static_cast<u32>(len);
    const unsigned char* data = static_cast<const unsigned char*>(key);
    u32 h = seed;
    auto mmix = [&](u32& hh, u32 k) {
        k *= m;
        k ^= k >> r;
        k *= m;
        hh *= m;
        hh ^= k;
    };
    while (len >= 4) {
        u32 k;
        std::memcpy(&k, data, 4);
        mmix(h, k);
        data += 4;
        len -= 4;
    }
    u32 t = 0;
    switch (len) {
        case 3: t ^= static_cast<u32>(data[2]) << 16; [[fallthrough]];
        case 2: t ^= static_cast<u32>(data[1]) << 8; [[fallthrough]];
        case 1: t ^= data[0];
    }
    mmix(h, t);
    mmix(h, l);
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

u32 HashInPieces(const std::string& text, const std::initializer_list<int>& pieces) {
    MurMurHash h;
    const u8* p = reinterpret_cast<const u8*>(text.data());
    int left = static_cast<int>(text.size());
    for (int piece : pieces) {
        int n = std::min(piece, left);
        h.Add(p, n);
        p += n;
        left -= n;
    }
    h.Add(p, left);
    return h.Calculate();
}

TEST(MurMurHashTest, IncrementalMatchesOneShotForAnySplit) {
    const std::string texts[] = {"", "a", "ab", "abc", "abcd", "abcde", "The quick brown fox jumps over the lazy dog"};
    for (const std::string& t : texts) {
        const u32 expected = ReferenceMurmurHash2A(t.data(), static_cast<int>(t.size()), 0);
        EXPECT_EQ(HashInPieces(t, {}), expected) << t;
        EXPECT_EQ(HashInPieces(t, {1, 1, 1, 1, 1, 1}), expected) << t;
        EXPECT_EQ(HashInPieces(t, {3, 2, 7}), expected) << t;
        EXPECT_EQ(HashInPieces(t, {5, 0, 6, 1}), expected) << t;
    }
}

TEST(MurMurHashTest, CalculateStartsAfresh) {
    MurMurHash h;
    const char* text = "zelora";
    h.Add(reinterpret_cast<const u8*>(text), 6);
    EXPECT_EQ(h.Calculate(), ReferenceMurmurHash2A(text, 6, 0));
    EXPECT_EQ(h.Calculate(), ReferenceMurmurHash2A("", 0, 0));
}

TEST(MurMurHashTest, StringHashUsesTheEightBitForm) {
    String s(u"Hello, world");
    EXPECT_EQ(GetMurMurHash(s), ReferenceMurmurHash2A("Hello, world", 12, 0));
    EXPECT_EQ(GetMurMurHash(String()), ReferenceMurmurHash2A("", 0, 0));
}

TEST(RandomTest, SeededSequence) {
    smart_ptr<Random> r(new Random);
    r->Init(1, 2);
    EXPECT_DOUBLE_EQ(r->Value(), 5 / 1073741823.0);
    EXPECT_EQ(r->get_Seed1(), 5u);
    EXPECT_EQ(r->get_Seed2(), 40u);
    // seed1 = 5*3 + 40 = 55; seed2 = 55 + 40 + 33 = 128
    EXPECT_DOUBLE_EQ(r->Value(), 55 / 1073741823.0);
    EXPECT_EQ(r->get_Seed2(), 128u);
    r->Init(0x3FFFFFFF + 3, 0x3FFFFFFF);
    EXPECT_EQ(r->get_Seed1(), 3u);
    EXPECT_EQ(r->get_Seed2(), 0u);
}

TEST(RandomTest, ClockSeededValuesStayInRange) {
    smart_ptr<Random> r(new Random);
    r->Init();
    EXPECT_LT(r->get_Seed1(), Random::kModulus);
    EXPECT_LT(r->get_Seed2(), Random::kModulus);
    for (int i = 0; i < 1000; ++i) {
        double v = r->Value();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
    }
}

}  // namespace
}  // namespace brik
