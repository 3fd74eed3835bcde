#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Localization/I_Collator.h"
#include "Localization/I_Converter.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Strings/InitBackpointers.h"
#include "Services/Strings/String_ICU.h"
#include "Strings/String.h"
#include "Strings/TextHooks.h"

namespace brik {
namespace {

std::u16string U(const String& s) { return std::u16string(s.c_str() ? s.c_str() : u"", static_cast<std::size_t>(s.length())); }

// Each byte becomes `unitsPerByte` copies of its value; reports overflow like ICU.
class FakeConverter final : public I_Converter {
  public:
    explicit FakeConverter(int unitsPerByte) : mUnitsPerByte(unitsPerByte) {}
    const String& get_Name() override { return String::sEmpty(); }
    bool get_IsByteEncoding() const override { return true; }
    i32 get_Type() const override { return 0; }
    u8 get_MaxBytesPerUnit() const override { return 1; }
    i32 FromUTF16(char*, i32, const char16_t*, i32, i32& error) override {
        error = 0;
        return 0;
    }
    void ToUTF16Step(char16_t*&, const char16_t*, const char*&, const char*, bool, i32&) override {}
    i32 ToUTF16(char16_t* destination, i32 capacity, const char* source, i32 length, i32& error) override {
        ++calls;
        if (length < 0) length = static_cast<i32>(std::char_traits<char>::length(source));
        const i32 needed = length * mUnitsPerByte;
        if (needed > capacity) {
            error = kConverterBufferOverflow;
            return needed;
        }
        for (i32 i = 0; i < length; ++i)
            for (int k = 0; k < mUnitsPerByte; ++k)
                destination[i * mUnitsPerByte + k] = static_cast<unsigned char>(source[i]);
        if (needed < capacity) destination[needed] = 0;
        error = 0;
        return needed;
    }
    int calls = 0;

  private:
    int mUnitsPerByte;
};

TEST(StringFactoryICU, BytesThroughConverterMeasuredText) {
    FakeConverter latin1(1);
    String s("caf\xE9", -1, &latin1);
    EXPECT_EQ(U(s), u"caf\u00e9");
    EXPECT_EQ(s.getCapacity(), 5);  // asked once for the size, then exactly size + 1
    EXPECT_EQ(latin1.calls, 2);
}

TEST(StringFactoryICU, BytesThroughConverterWithLength) {
    FakeConverter latin1(1);
    String s("abcdef", 3, &latin1);
    EXPECT_EQ(U(s), u"abc");
    EXPECT_EQ(s.getCapacity(), 4);
}

TEST(StringFactoryICU, ConverterNeedingMoreUnitsThanBytesIsNotCut) {
    FakeConverter doubling(2);
    String s("ab", 2, &doubling);
    EXPECT_EQ(U(s), u"aabb");
}

TEST(StringFactoryICU, NullBytesThroughConverterGiveNoBuffer) {
    FakeConverter latin1(1);
    String s(static_cast<const char*>(nullptr), -1, &latin1);
    EXPECT_EQ(s.c_str(), nullptr);
    EXPECT_EQ(latin1.calls, 0);
}

TEST(StringFactoryICU, FilledCountIsClamped) {
    String a(3, u'x', 10);
    EXPECT_EQ(U(a), u"xxx");
    String b(-4, u'x', 2);
    EXPECT_EQ(U(b), u"");
    EXPECT_EQ(b.getCapacity(), 1);
}

TEST(StringFactoryICU, ReversedRangeGivesNoBuffer) {
    const char16_t* t = u"abc";
    String s(t + 2, t);
    EXPECT_EQ(s.c_str(), nullptr);
}

// The collation hook passes the given collator's answer through.
class FixedCollator final : public I_Collator {
  public:
    i32 get_Attribute(i32, i32&) const override { return 0; }
    void put_Attribute(i32, i32, i32&) override {}
    i32 Compare(const char16_t* a, i32 aLength, const char16_t* b, i32 bLength, i32&) const override {
        lastA = std::u16string(a, static_cast<std::size_t>(aLength));
        lastB = std::u16string(b, static_cast<std::size_t>(bLength));
        return 1;
    }
    const char16_t* Find(const char16_t*, i32, const char16_t*, i32, i32&) const override { return nullptr; }
    bool IsEqual(const I_Collator* other) const override { return other == this; }
    void* get_Handle() const override { return nullptr; }
    mutable std::u16string lastA, lastB;
};

TEST(TextHooksICU, CollationUsesGivenCollator) {
    FixedCollator collator;
    EXPECT_EQ(zaz_strcoll_uu(u"ab", 2, u"c", 1, &collator), 1);
    EXPECT_EQ(collator.lastA, u"ab");
    EXPECT_EQ(zaz_strcoll_ss(String(u"x"), String(u"yz"), &collator), 1);
    EXPECT_EQ(collator.lastB, u"yz");
}

TEST(TextHooksICU, RawTextFunctions) {
    char16_t buf[16] = {};
    zaz_strcpy_ua(buf, "h\xC3\xA9");
    EXPECT_EQ(std::u16string(buf), u"h\u00e9");
    zaz_strncat(buf, u"llo!", 3);
    EXPECT_EQ(std::u16string(buf), u"h\u00e9llo");
    EXPECT_EQ(zaz_strchr(buf, u'l'), buf + 2);
    EXPECT_EQ(zaz_strrchr(buf, u'l'), buf + 3);
    EXPECT_EQ(zaz_strchr(buf, u'z'), nullptr);
    char16_t copy[16] = {};
    zaz_strncpy(copy, buf, 2);
    EXPECT_EQ(std::u16string(copy), u"h\u00e9");
    EXPECT_EQ(zaz_strcmp_au("h\xC3\xA9llo", buf), 0);
    EXPECT_EQ(zaz_stricmp_uu(u"\u00c9", u"\u00e9"), 0);
    EXPECT_EQ(zaz_strncmp_uu(u"abX", u"abY", 2), 0);
}

TEST(TextHooksICU, WideCharacterTextConversions) {
    i32 length = 0, status = 0;
    char16_t out[8];
    pzu_strFromWCS(out, 8, &length, L"a\U0001F600", -1, &status);
    EXPECT_LE(status, 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::u16string(out, 3), u"a\U0001F600");
    wchar_t back[8];
    status = 0;
    pzu_strToWCS(back, 8, &length, out, 3, &status);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(back[1], static_cast<wchar_t>(0x1F600));
}


TEST(InitBackpointersTest, RunsInsideAnOuterEngineLock) {
    GlobalEngineLocker outer;
    ASSERT_TRUE(outer.get_HoldsLock());
    InitBackpointers();  // must not wait for the lock this thread already holds
    EXPECT_NE(String::sFactory, nullptr);
    EXPECT_NE(pzu_strlen, nullptr);
}

TEST(InitBackpointersTest, RestoresClearedHooks) {
    auto savedA2u = pzu_a2u;
    pzu_a2u = nullptr;
    pzu_strcoll_uu = nullptr;
    InitBackpointers();
    EXPECT_EQ(pzu_a2u, savedA2u);
    EXPECT_NE(pzu_strcoll_uu, nullptr);
}

}  // namespace
}  // namespace brik
