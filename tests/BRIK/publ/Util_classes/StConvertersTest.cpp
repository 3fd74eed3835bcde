#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Localization/Localization.h"
#include "Strings/String.h"
#include "Util_classes/StConverters.h"

using namespace brik;

namespace {

std::u16string Ascii(std::size_t n, char16_t c = u'a') { return std::u16string(n, c); }

// A converter whose behaviour a test chooses; counts its deletions.
struct FakeConverter : I_Converter {
    explicit FakeConverter(int* deletions = nullptr) : mDeletions(deletions) {}
    ~FakeConverter() override {
        if (mDeletions) ++*mDeletions;
    }
    const String& get_Name() override { return String::sEmpty(); }
    bool get_IsByteEncoding() const override { return true; }
    i32 get_Type() const override { return 1; }
    u8 get_MaxBytesPerUnit() const override { return 1; }
    i32 FromUTF16(char* d, i32 cap, const char16_t*, i32 len, i32& error) override {
        if (failWith) {
            error = failWith;
            return 0;
        }
        for (i32 i = 0; i < len && i < cap; ++i) d[i] = 'x';
        if (len < cap)
            d[len] = 0;
        else if (len > cap)
            error = kConverterBufferOverflow;
        return len;
    }
    void ToUTF16Step(char16_t*&, const char16_t*, const char*&, const char*, bool,
                     i32& error) override {
        error = 16;
    }
    // Produces twice as many units as bytes, so the first buffer is always too small.
    i32 ToUTF16(char16_t* d, i32 cap, const char*, i32 len, i32& error) override {
        if (failWith) {
            error = failWith;
            return 0;
        }
        i32 need = 2 * len;
        for (i32 i = 0; i < need && i < cap; ++i) d[i] = u'y';
        if (need < cap)
            d[need] = 0;
        else if (need == cap)
            error = -124;  // ICU: not terminated
        else
            error = kConverterBufferOverflow;
        return need;
    }
    int* mDeletions;
    i32 failWith = 0;
};

}  // namespace

TEST(StFromUTF16, EmptyTextGivesPresentEmptyLocalResult) {
    const char16_t empty[] = u"";
    StFromUTF16 s(empty, -1, GetConverter_UTF8());
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_EQ(s.length(), 0);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.c_str_move(), nullptr);  // local buffer
    EXPECT_NE(s.c_str(), nullptr);
}

TEST(StFromUTF16, NullTextGivesNoResult) {
    StFromUTF16 s(static_cast<const char16_t*>(nullptr), -1, GetConverter_UTF8());
    EXPECT_EQ(s.c_str(), nullptr);
    EXPECT_EQ(s.length(), 0);
}

TEST(StFromUTF16, LocalBufferUpTo63UnitsHeapFrom64) {
    struct Case {
        std::size_t units;
        bool heap;
    };
    for (Case c : {Case{1, false}, Case{63, false}, Case{64, true}, Case{200, true}}) {
        std::u16string text = Ascii(c.units);
        StFromUTF16 s(text.c_str(), static_cast<i32>(text.size()), GetConverter_UTF8());
        ASSERT_EQ(s.length(), static_cast<i32>(c.units)) << c.units;
        EXPECT_EQ(std::string(s.c_str()), std::string(c.units, 'a'));
        char* moved = s.c_str_move();
        if (c.heap) {
            ASSERT_NE(moved, nullptr) << c.units;
            EXPECT_EQ(std::strlen(moved), c.units);
            EXPECT_EQ(s.c_str(), nullptr);
            delete[] moved;
        } else {
            EXPECT_EQ(moved, nullptr) << c.units;
            EXPECT_NE(s.c_str(), nullptr);
        }
    }
}

TEST(StFromUTF16, Utf8ResultLongerThanUnitsGrows) {
    // 40 units of U+00E9 need 80 bytes; the first buffer holds 41.
    std::u16string text(40, u'\u00E9');
    StFromUTF16 s(text.c_str(), -1, GetConverter_UTF8());
    ASSERT_EQ(s.length(), 80);
    for (int i = 0; i < 80; i += 2) {
        EXPECT_EQ(static_cast<unsigned char>(s.c_str()[i]), 0xC3);
        EXPECT_EQ(static_cast<unsigned char>(s.c_str()[i + 1]), 0xA9);
    }
    EXPECT_EQ(s.c_str()[80], 0);
}

TEST(StFromUTF16, ShortUtf8ResultGrowsWithinLocalBuffer) {
    // 3 units, 9 bytes: grows from 4 to 4 * 3 + 1 bytes, still local.
    std::u16string text = u"\u20AC\u20AC\u20AC";
    StFromUTF16 s(text.c_str(), 3, GetConverter_UTF8());
    EXPECT_EQ(s.length(), 9);
    EXPECT_EQ(std::string(s.c_str()), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
}

TEST(StFromUTF16, RangeStringAndConvertForms) {
    std::u16string text = u"hello world";
    StFromUTF16 range(text.data(), text.data() + 5, GetConverter_UTF8());
    EXPECT_EQ(std::string(range.c_str()), "hello");

    String s(u"zelora");
    StFromUTF16 fromString(s, "UTF-8");
    EXPECT_EQ(std::string(fromString.c_str()), "zelora");

    StFromUTF16 later(GetConverter_UTF8());
    EXPECT_EQ(later.c_str(), nullptr);
    later.Convert(text.c_str(), 5);
    EXPECT_EQ(std::string(later.c_str()), "hello");
    later.Convert(text.data() + 6, text.data() + 11);
    EXPECT_EQ(std::string(later.c_str()), "world");
    later.Convert(static_cast<const char16_t*>(nullptr), -1);
    EXPECT_EQ(later.c_str(), nullptr);
    later.Convert(s);
    EXPECT_EQ(std::string(later.c_str()), "zelora");
}

TEST(StFromUTF16, NamedEncoding) {
    const char16_t text[] = u"caf\u00E9";
    StFromUTF16 latin(text, -1, "ISO-8859-1");
    ASSERT_EQ(latin.length(), 4);
    EXPECT_EQ(static_cast<unsigned char>(latin.c_str()[3]), 0xE9);

    StToUTF16 back(latin.c_str(), latin.length(), "ISO-8859-1");
    EXPECT_EQ(std::u16string(back.c_str()), std::u16string(text));
}

TEST(StFromUTF16, UnknownEncodingFailsWithInternalError) {
    const char16_t text[] = u"abc";
    try {
        StFromUTF16 s(text, -1, "no-such-encoding-xyz");
        FAIL() << "no exception";
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
    }
}

TEST(StFromUTF16, ConverterFailureRaisesInternalErrorNamingFunction) {
    FakeConverter fake;
    fake.failWith = 10;
    const char16_t text[] = u"abc";
    try {
        StFromUTF16 s(text, -1, &fake);
        FAIL() << "no exception";
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
        String p = e.get_Param(1);
        EXPECT_NE(p.find(u"brik::StFromUTF16::ConvertUsingInternalBuffer"), -1);
    }
}

TEST(StToUTF16, HundredAsciiBytes) {
    std::string bytes(100, 'q');
    StToUTF16 s(bytes.c_str(), static_cast<i32>(bytes.size()), GetConverter_UTF8());
    ASSERT_EQ(s.length(), 100);
    EXPECT_EQ(std::u16string(s.c_str()), std::u16string(100, u'q'));
}

TEST(StToUTF16, FormsAndNull) {
    StToUTF16 setup(0u, GetConverter_UTF8());
    EXPECT_EQ(setup.c_str(), nullptr);
    setup.Convert("abc", -1);
    EXPECT_EQ(std::u16string(setup.c_str()), u"abc");
    setup.Convert(nullptr, 3);
    EXPECT_EQ(setup.c_str(), nullptr);

    const char text[] = "\xC3\xA9t\xC3\xA9";
    StToUTF16 range(text, text + sizeof text - 1, "UTF-8");
    EXPECT_EQ(range.length(), 3);
    EXPECT_EQ(std::u16string(range.c_str()), u"\u00E9t\u00E9");
}

TEST(StToUTF16, ResultThatFillsTheBufferIsStillTerminated) {
    FakeConverter fake;  // two units per byte
    for (i32 n : {1, 20, 31, 32, 40}) {
        std::string bytes(static_cast<std::size_t>(n), 'b');
        StToUTF16 s(bytes.c_str(), n, &fake);
        ASSERT_EQ(s.length(), 2 * n);
        EXPECT_EQ(std::char_traits<char16_t>::length(s.c_str()), static_cast<std::size_t>(2 * n));
    }
}

TEST(StToUTF16, ConverterFailureRaisesInternalError) {
    FakeConverter fake;
    fake.failWith = 10;
    EXPECT_THROW(StToUTF16("abc", 3, &fake), xInternalError);
}

TEST(ConverterBase, OwnsOnlyConvertersItMadeByName) {
    int deletions = 0;
    static int* sDeletions = nullptr;
    sDeletions = &deletions;
    internal::CreateConverterNamedFn saved = internal::pCreateConverter_a;
    internal::pCreateConverter_a = [](const char*) -> I_Converter* {
        return new FakeConverter(sDeletions);
    };
    { StFromUTF16 named(u"x", 1, "UTF-8"); }
    { StToUTF16 named(0u, "UTF-8"); }
    internal::pCreateConverter_a = saved;
    EXPECT_EQ(deletions, 2);

    FakeConverter given(&deletions);
    { StFromUTF16 borrowed(&given); }
    { StToUTF16 borrowed(0u, &given); }
    EXPECT_EQ(deletions, 2);

    // No name: the calling thread's system I/O converter, borrowed.
    I_Converter* sysConverter = GetLocalizableSys_Exclusive()->get_IOConverter();
    StFromUTF16 fromSystem(u"x", 1);
    EXPECT_EQ(fromSystem.get_Converter(), sysConverter);
}

TEST(GetConverter_UTF8, SameConverterEveryCall) {
    EXPECT_EQ(GetConverter_UTF8(), GetConverter_UTF8());
    EXPECT_TRUE(GetConverter_UTF8()->get_IsByteEncoding());
    EXPECT_EQ(GetConverter_UTF8()->get_MaxBytesPerUnit(), 3);
}

TEST(GetConverter_UTF8, EachThreadConvertsWithItsOwnState) {
    I_Converter* shared = GetConverter_UTF8();
    const String* mainName = &shared->get_Name();
    const String* otherName = nullptr;
    std::thread t([&] { otherName = &shared->get_Name(); });
    t.join();
    // The name lives in the converter that does the work: one per thread.
    EXPECT_NE(mainName, otherName);
}

TEST(GetConverter_UTF8, AnotherThreadDoesNotDisturbAStreamingConversion) {
    I_Converter* utf8 = GetConverter_UTF8();
    const char euro[] = "\xE2\x82\xAC";
    char16_t out[4] = {};
    char16_t* target = out;
    const char* source = euro;
    i32 error = 0;
    // First byte only: the converter keeps it as pending state.
    utf8->ToUTF16Step(target, out + 4, source, euro + 1, false, error);
    ASSERT_LE(error, 0);
    EXPECT_EQ(target, out);

    std::thread other([utf8] {
        StToUTF16 whole("abc", 3, utf8);
        EXPECT_EQ(std::u16string(whole.c_str()), u"abc");
    });
    other.join();

    utf8->ToUTF16Step(target, out + 4, source, euro + 3, true, error);
    ASSERT_LE(error, 0);
    ASSERT_EQ(target, out + 1);
    EXPECT_EQ(out[0], u'\u20AC');
}

TEST(GetConverter_UTF8, ConcurrentConversionsStayCorrect) {
    constexpr std::size_t kThreads = 8;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            std::u16string text(50 + t * 7, static_cast<char16_t>(0x00E0 + t));
            std::string expected;
            for (std::size_t i = 0; i < text.size(); ++i) {
                expected += static_cast<char>(0xC3);
                expected += static_cast<char>(0xA0 + t);
            }
            for (int i = 0; i < 2000; ++i) {
                StFromUTF16 out(text.c_str(), static_cast<i32>(text.size()), GetConverter_UTF8());
                StToUTF16 in(out.c_str(), out.length(), GetConverter_UTF8());
                if (std::string(out.c_str(), static_cast<std::size_t>(out.length())) != expected ||
                    std::u16string(in.c_str()) != text)
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
}

TEST(StU2W, ViewsCopyNothingAndMeasure) {
    const char16_t text[] = u"abcd";
    StU2W a(text, -1);
    EXPECT_EQ(a.w_str(), text);
    EXPECT_EQ(a.length(), 4);
    StW2U b(text, 2);
    EXPECT_EQ(b.u_str(), text);
    EXPECT_EQ(b.length(), 2);
    String s(u"xyz");
    StU2W c(s);
    EXPECT_EQ(c.w_str(), s.c_str());
    EXPECT_EQ(c.length(), 3);
}
