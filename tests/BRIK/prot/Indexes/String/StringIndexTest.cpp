// The string index: whole values and words, the word rule, the searches, the unique kind and pages of
// the other byte order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Exceptions/Exceptions.h"
#include "Services/ICU/ICU_Wrappers.h"
#include "Indexes/Iterators/IndexIterator_Imp.h"
#include "Indexes/String/Index_String_Page.h"
#include "Sets/ArraySet.h"
#include "Sets/Range.h"
#include "StringKit.h"

namespace brik::string_test {
namespace {

using PairList = std::vector<std::pair<std::u16string, REC_ID>>;

struct WordsCase {
    const char* name;
    StyleOptions style;
    std::u16string text;
    PairList stored;  // after AddRecord(text, 1)
};

class WordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(WordsTest, StoresTheWordsAndDeleteRemovesThemAll) {
    const WordsCase& c = GetParam();
    StringIndex s(Held::Ram, c.style);
    s.Add(c.text, 1);
    s.Add(u"zzz", 2);  // another record stays
    PairList got = Pairs(s.index.get(), s.index->get_ValueTemplate());
    PairList want = c.stored;
    want.emplace_back(u"zzz", 2);
    EXPECT_EQ(got, want);
    EXPECT_EQ(s.index->get_RecordCount(), 2u);
    s.Del(c.text, 1);
    EXPECT_EQ(Pairs(s.index.get(), s.index->get_ValueTemplate()), (PairList{{u"zzz", 2}}));
    EXPECT_EQ(s.index->get_RecordCount(), 1u);
    EXPECT_TRUE(s.index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(
    StringIndex, WordsTest,
    ::testing::Values(
        WordsCase{"duplicates", {true}, u"the cat, the  dog", {{u"cat", 1}, {u"dog", 1}, {u"the", 1}}},
        WordsCase{"ignorelength", {true, 2}, u"a of", {{u"", 1}}},
        WordsCase{"noWords", {true}, u"!!!", {{u"!!!", 1}}},
        WordsCase{"ignorewordsByBytes", {true, 0, u"the"}, u"the thX cat", {{u"cat", 1}}},
        WordsCase{"namesAnyCase", {true, 2, nullptr, u"BYWORDS", u"ignoreLENGTH"}, u"an ox runs", {{u"runs", 1}}},
        WordsCase{"longWordCut", {true}, std::u16string(300, u'w'), {{std::u16string(127, u'w'), 1}}},
        WordsCase{"wholeValue", {false}, u"the cat", {{u"the cat", 1}}}),
    [](const ::testing::TestParamInfo<WordsCase>& i) { return std::string(i.param.name); });

TEST(StringIndexTest, SplitAndCountWords) {
    StringIndex s(Held::Ram, {true});
    EXPECT_EQ(Utf8(s.index->SplitToWords(String(u"b a b"))), "a b");
    EXPECT_EQ(s.index->CountWords(String(u"b a b")), 3u);
    EXPECT_TRUE(s.index->get_IndexByWords());
    StringIndex whole(Held::Ram, {false});
    EXPECT_FALSE(whole.index->get_IndexByWords());
}

TEST(StringIndexTest, StorageValueFollowsTheConverter) {
    StringIndex plain(Held::Ram, {false});
    EXPECT_FALSE(plain.index->CreateStorageValue());
    struct Case {
        const char* encoding;
        bool singleByte;
    };
    for (const Case& c : {Case{"UTF-8", true}, Case{"ISO-8859-1", true}, Case{"UTF-16LE", false}, Case{"UTF-16BE", false}}) {
        SCOPED_TRACE(c.encoding);
        Converter_ICU converter(c.encoding);
        Value_text_null key(plain.loc);
        Index_String index(&key, nullptr, smart_ptr<I_File>(new File_RAM()), 3, String("conv"), false, nullptr,
                           &converter);
        smart_ptr<I_Value> v = index.CreateStorageValue();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->get_Type(), key.get_Type());
        EXPECT_EQ(static_cast<Value_string*>(v.get())->get_IsSingleByte(), c.singleByte);
    }
}

// With a converter the pages hold each text in the converter's encoding, and every way back (search
// by value, prefix and range, the iterator, the first value of a page, delete) goes through it.
struct ConvertedCase {
    const char* encoding;
    std::vector<std::string> stored;  // the page bytes of kTexts, in index order
};

const std::vector<std::u16string> kConvertedTexts = {u"apple", u"caf\u00E9", u"na\u00EFve", u"\u00FCber"};

class ConvertedTest : public ::testing::TestWithParam<ConvertedCase> {};

TEST_P(ConvertedTest, StoresInTheEncodingAndReadsTheTextsBack) {
    const ConvertedCase& c = GetParam();
    StringIndex s(Held::Ram, {false});
    s.loc->put_StorageEncoding(c.encoding);
    Converter_ICU converter(c.encoding);
    Value_text_null key(s.loc);
    s.index = smart_ptr<Index_String>(new Index_String(&key, nullptr, smart_ptr<I_File>(new File_RAM()), 4,
                                                       String("conv"), false, nullptr, &converter));
    s.index->Create();
    for (size_t i = 0; i < kConvertedTexts.size(); ++i) s.Add(kConvertedTexts[i], static_cast<REC_ID>(i + 1));
    s.Add(u"caf\u00E9", 9);

    auto* page = dynamic_cast<Index_String_Page*>(s.index->get_NotUniquePage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Load(s.index->get_FirstDataPage(), false));
    ASSERT_EQ(page->get_ValuesCount(), c.stored.size());
    for (u32 i = 0; i < c.stored.size(); ++i) {
        const u8* e = page->Entry(i);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 1), e[0]), c.stored[i]) << i;
    }
    smart_ptr<I_Value> first = page->FirstValue();
    ASSERT_TRUE(first);
    EXPECT_EQ(Utf8(first->get_String()), "apple");

    EXPECT_EQ(Pairs(s.index.get(), &key),
              (PairList{{u"apple", 1}, {u"caf\u00E9", 2}, {u"caf\u00E9", 9}, {u"na\u00EFve", 3}, {u"\u00FCber", 4}}));
    for (size_t i = 0; i < kConvertedTexts.size(); ++i) {
        u32 count = 0;
        EXPECT_TRUE(s.index->FindCount(s.Text(kConvertedTexts[i]).get(), &count)) << i;
        EXPECT_EQ(count, i == 1 ? 2u : 1u) << i;
    }
    EXPECT_FALSE(s.index->FindCount(s.Text(u"cafe").get(), nullptr));
    EXPECT_EQ(Ids(s.index->FindStartsWith(s.Text(u"caf\u00E9").get(), 20)), (std::vector<REC_ID>{2, 9}));
    EXPECT_EQ(Ids(s.index->FindStartsWith(s.Text(u"na\u00EF").get(), 20)), (std::vector<REC_ID>{3}));
    EXPECT_EQ(Ids(s.index->FindEndsWith(s.Text(u"ber").get(), 20)), (std::vector<REC_ID>{4}));
    smart_ptr<Range> range(MakeNewRange(true, smart_ptr<I_Value const>(s.Text(u"b").get()),
                                        smart_ptr<I_Value const>(s.Text(u"naz").get()), true));
    EXPECT_EQ(Ids(s.index->FindAsBitSet(range.get(), 20)), (std::vector<REC_ID>{2, 3, 9}));
    EXPECT_TRUE(s.index->Diagnose(nullptr, 0));

    s.Del(u"caf\u00E9", 2);
    s.Del(u"\u00FCber", 4);
    EXPECT_EQ(Pairs(s.index.get(), &key), (PairList{{u"apple", 1}, {u"caf\u00E9", 9}, {u"na\u00EFve", 3}}));
    EXPECT_FALSE(s.index->FindCount(s.Text(u"\u00FCber").get(), nullptr));
    EXPECT_TRUE(s.index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(
    StringIndex, ConvertedTest,
    ::testing::Values(ConvertedCase{"ISO-8859-1", {"apple", "caf\xE9", "na\xEFve", "\xFC" "ber"}},
                      ConvertedCase{"UTF-8", {"apple", "caf\xC3\xA9", "na\xC3\xAFve", "\xC3\xBC" "ber"}}),
    [](const ::testing::TestParamInfo<ConvertedCase>& info) {
        return std::string(info.param.encoding[0] == 'U' ? "Utf8" : "Latin1");
    });

TEST(StringIndexTest, UniqueRefusesASecondInsertOfAValue) {
    StringIndex s(Held::Ram, {false}, true);
    s.Add(u"alpha", 1);
    try {
        s.Add(u"alpha", 2);
        FAIL() << "no violation";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83504u);
    }
    EXPECT_TRUE(s.index->get_IsUnique());
}

// The bulk page writers size pages by a fixed entry: a long text with more RecIDs than a page
// holds must still go in whole, as a big run built by inserts.
TEST(StringIndexTest, ManyRecordsOfOneLongTextGoInWhole) {
    StringIndex s(Held::Ram, {false});
    const std::u16string text(200, u'q');
    smart_ptr<ArraySet> ids(new ArraySet(1500));
    for (REC_ID r = 1; r <= 1500; ++r) ids->Append(r);
    s.index->AddValueWithSet(s.Text(text).get(), ids);
    u32 count = 0;
    EXPECT_TRUE(s.index->FindCount(s.Text(text).get(), &count));
    EXPECT_EQ(count, 1500u);
    EXPECT_EQ(s.index->get_RecordCount(), 1500u);
    EXPECT_EQ(Pairs(s.index.get(), s.Text(u"").get()).size(), 1500u);
    EXPECT_TRUE(s.index->Diagnose(nullptr, 0));
    smart_ptr<I_IndexIterator> it = s.index->CreateIterator();
    auto* appender = dynamic_cast<IndexIterator_Imp*>(it.get());
    ASSERT_NE(appender, nullptr);
    EXPECT_THROW(appender->AppendValue(s.Text(u"z").get(), 1), xFeatureError);
}

TEST(StringIndexTest, RecIdZeroAndDeleteOnEmptyAreRefused) {
    StringIndex s(Held::Ram, {true});
    EXPECT_THROW(s.Add(u"x", 0), xException);
    EXPECT_THROW(s.Del(u"x", 1), xException);
}

// Under the default (tertiary) collation the prefix search is case-sensitive: exactly the values
// that start with the prefix, however they sort around it.
TEST(StringIndexTest, StartsWithFindsEveryValueWithThePrefix) {
    StringIndex s(Held::Ram, {false});
    // Over many pages: the short words mixed with longer ones.
    std::vector<std::u16string> texts = {u"Ab", u"ABC", u"a", u"bab", u"b", u"ba", u"B", u"abc", u"A", u"bb"};
    u32 x = 7;
    while (texts.size() < 3000) {
        std::u16string t;
        const u32 n = 1 + (x >> 3) % 6;
        for (u32 k = 0; k < n; ++k) {
            x = x * 1103515245u + 12345u;
            const char16_t letters[] = u"abAB";
            t.push_back(letters[(x >> 16) % 4]);
        }
        texts.push_back(t);
    }
    for (size_t i = 0; i < texts.size(); ++i) s.Add(texts[i], static_cast<REC_ID>(i + 1));
    for (const std::u16string prefix : {u"A", u"a", u"b", u"ba", u"B", u"AB"}) {
        std::vector<REC_ID> expected;
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].compare(0, prefix.size(), prefix) == 0) expected.push_back(static_cast<REC_ID>(i + 1));
        EXPECT_EQ(Ids(s.index->FindStartsWith(s.Text(prefix).get(), 4000)), expected)
            << std::string(prefix.begin(), prefix.end());
    }
}

TEST(StringIndexTest, StartsWithAtPrimaryStrengthIgnoresCaseAndAccents) {
    StringIndex s(Held::Ram, {false}, false, 0 /* primary */);
    const std::vector<std::u16string> texts = {u"Éclair", u"eclipse", u"ECLAT", u"ecl", u"ec", u"edge", u"deck", u"écume"};
    for (size_t i = 0; i < texts.size(); ++i) s.Add(texts[i], static_cast<REC_ID>(i + 1));
    EXPECT_EQ(Ids(s.index->FindStartsWith(s.Text(u"ecl").get(), 100)), (std::vector<REC_ID>{1, 2, 3, 4}));
    EXPECT_EQ(Ids(s.index->FindStartsWith(s.Text(u"EC").get(), 100)), (std::vector<REC_ID>{1, 2, 3, 4, 5, 8}));
    EXPECT_TRUE(Ids(s.index->FindStartsWith(s.Text(u"zz").get(), 100)).empty());
    EXPECT_EQ(Ids(s.index->FindEndsWith(s.Text(u"CK").get(), 100)), (std::vector<REC_ID>{7}));
    EXPECT_EQ(Ids(s.index->FindContains(s.Text(u"LA").get(), 100)), (std::vector<REC_ID>{1, 3}));
}

// Many values over many pages, on every storage kind: splits, merges and the byte order of the file.
class StringStorageTest : public ::testing::TestWithParam<Held> {};

TEST_P(StringStorageTest, RandomInsertsAndDeletesMatchAModel) {
    StringIndex s(GetParam(), {false});
    std::mt19937 rng(7);
    std::vector<std::pair<std::u16string, REC_ID>> model;
    for (REC_ID r = 1; r <= 3000; ++r) {
        std::u16string t;
        const size_t len = rng() % 40;
        for (size_t k = 0; k < len; ++k) t += static_cast<char16_t>(u'a' + rng() % 6);
        s.Add(t, r);
        model.emplace_back(t, r);
    }
    for (size_t i = 0; i < model.size(); i += 3) s.Del(model[i].first, model[i].second);
    s.index->Flush();
    if (GetParam() != Held::Ram) {
        s.index->Close();
        s.Open(s.storage.Reopened(), false);
    }
    PairList want;
    for (size_t i = 0; i < model.size(); ++i)
        if (i % 3 != 0) want.push_back(model[i]);
    PairList got = Pairs(s.index.get(), s.index->get_ValueTemplate());
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_TRUE(s.index->Diagnose(nullptr, 0));
}

TEST_P(StringStorageTest, ConvertedValuesOverManyPagesMatchAModel) {
    StringIndex s(GetParam(), {false});
    s.loc->put_StorageEncoding("ISO-8859-1");
    Converter_ICU converter("ISO-8859-1");
    Value_text_null key(s.loc);
    auto open = [&](smart_ptr<I_File> file, bool create) {
        s.index = smart_ptr<Index_String>(new Index_String(&key, nullptr, std::move(file), 4, String("conv"), false,
                                                           nullptr, &converter));
        if (create)
            s.index->Create();
        else
            s.index->Open();
    };
    s.index->Close();  // the file gets a converting index instead
    open(s.storage.file, true);
    const std::u16string letters = u"ab\u00E9\u00FCz\u00F1";
    std::mt19937 rng(11);
    std::vector<std::pair<std::u16string, REC_ID>> model;
    for (REC_ID r = 1; r <= 2000; ++r) {
        std::u16string t;
        const size_t len = rng() % 40;
        for (size_t k = 0; k < len; ++k) t += letters[rng() % letters.size()];
        s.Add(t, r);
        model.emplace_back(t, r);
    }
    for (size_t i = 0; i < model.size(); i += 3) s.Del(model[i].first, model[i].second);
    s.index->Flush();
    if (GetParam() != Held::Ram) {
        s.index->Close();
        open(s.storage.Reopened(), false);
    }
    EXPECT_GT(s.index->get_DataPageCount(), 3u);
    PairList want;
    std::vector<REC_ID> startsWith;
    for (size_t i = 0; i < model.size(); ++i) {
        if (i % 3 == 0) continue;
        want.push_back(model[i]);
        if (model[i].first.rfind(u"\u00E9\u00FC", 0) == 0) startsWith.push_back(model[i].second);
    }
    PairList got = Pairs(s.index.get(), &key);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    std::sort(startsWith.begin(), startsWith.end());
    EXPECT_EQ(Ids(s.index->FindStartsWith(s.Text(u"\u00E9\u00FC").get(), 2001)), startsWith);
    EXPECT_TRUE(s.index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(StringIndex, StringStorageTest,
                         ::testing::Values(Held::Ram, Held::Cached, Held::CachedForeign));

}  // namespace
}  // namespace brik::string_test
