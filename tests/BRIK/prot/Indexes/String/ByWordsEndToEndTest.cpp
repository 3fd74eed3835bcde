// A by-words index over 100,000 generated texts built by AddRecord and by the by-words sorter: the
// same entries, emptied by deleting every record, and searches that agree with a linear scan.
#include <gtest/gtest.h>

#include <random>

#include "Indexes/Predicates/Predicate_Field_Text.h"
#include "Indexes/Sorters/ValueSorter_ByWords.h"
#include "StringKit.h"

namespace brik::string_test {
namespace {

constexpr u32 kTexts = 100000;

struct Corpus {
    std::vector<std::u16string> texts;
    std::vector<std::vector<std::u16string>> words;  // the words of each text as generated
};

Corpus Generate() {
    std::mt19937 gen(2026);
    auto rng = [&gen] { return static_cast<u32>(gen()); };
    const char16_t* separators[] = {u" ", u", ", u"  ", u"; ", u" - "};
    Corpus c;
    c.texts.reserve(kTexts);
    for (u32 i = 0; i < kTexts; ++i) {
        std::u16string text;
        std::vector<std::u16string> words;
        const u32 n = rng() % 6;
        for (u32 k = 0; k < n; ++k) {
            std::u16string w;
            const u32 len = 1 + rng() % 7;
            for (u32 j = 0; j < len; ++j) w += static_cast<char16_t>(u'a' + rng() % 8);
            if (k > 0) text += separators[rng() % 5];
            text += w;
            words.push_back(w);
        }
        if (n == 0) text = u"?!";  // no word: the whole value
        c.texts.push_back(text);
        c.words.push_back(words);
    }
    return c;
}

// The records a linear scan finds: a record matches when the predicate accepts one of its words (its
// whole text when it has none).
std::vector<REC_ID> Scan(const Corpus& c, Predicate_Field& test, const StringIndex& s) {
    std::vector<REC_ID> out;
    for (u32 i = 0; i < kTexts; ++i) {
        bool hit = false;
        if (c.words[i].empty())
            hit = test.Match(*s.Text(c.texts[i]));
        else
            for (const std::u16string& w : c.words[i]) hit = hit || test.Match(*s.Text(w));
        if (hit) out.push_back(i + 1);
    }
    return out;
}

TEST(ByWordsEndToEndTest, AddRecordAndSorterBuildTheSameIndex) {
    const Corpus corpus = Generate();
    StringIndex byAdd(Held::Ram, {true});
    StringIndex bySorter(Held::Ram, {true});
    for (u32 i = 0; i < kTexts; ++i) byAdd.Add(corpus.texts[i], i + 1);

    smart_ptr<I_ValueSorter> sorter = CreateValueSorter(bySorter.index.get(), bySorter.index->get_ValueTemplate());
    ASSERT_TRUE(sorter);
    ASSERT_TRUE(sorter->get_IsByWords());
    sorter->Prepare(kTexts);
    for (u32 i = 0; i < kTexts; ++i) sorter->Add(bySorter.Text(corpus.texts[i]).get(), i + 1);
    sorter->FlushToIndex();
    // The sorter inserts pairs; the builder counts the records.
    bySorter.index->AddToRecordCount(static_cast<i32>(kTexts));

    const auto pairs = Pairs(byAdd.index.get(), byAdd.index->get_ValueTemplate());
    EXPECT_EQ(pairs, Pairs(bySorter.index.get(), bySorter.index->get_ValueTemplate()));
    EXPECT_EQ(byAdd.index->get_ValueCount(), bySorter.index->get_ValueCount());
    EXPECT_TRUE(bySorter.index->Diagnose(nullptr, 0));

    const std::vector<std::u16string> parts = {u"a", u"ab", u"hgf", u"cc", u"abcdefg", u"zz", u"?"};
    for (const std::u16string& p : parts) {
        SCOPED_TRACE(std::string(p.begin(), p.end()));
        smart_ptr<I_Value> v = bySorter.Text(p);
        smart_ptr<Predicate_Field> starts(new Predicate_Field_StartsWith_Value(*v));
        smart_ptr<Predicate_Field> ends(new Predicate_Field_EndsWith_Value(*v));
        smart_ptr<Predicate_Field> contains(new Predicate_Field_Contains_Value(*v));
        EXPECT_EQ(Ids(bySorter.index->FindStartsWith(v.get(), kTexts)), Scan(corpus, *starts, bySorter));
        EXPECT_EQ(Ids(bySorter.index->FindEndsWith(v.get(), kTexts)), Scan(corpus, *ends, bySorter));
        EXPECT_EQ(Ids(bySorter.index->FindContains(v.get(), kTexts)), Scan(corpus, *contains, bySorter));
    }
    for (const std::u16string& p : {std::u16string(u"a%"), std::u16string(u"%b_"), std::u16string(u"_c%d"),
                                    std::u16string(u"%dd%"), std::u16string(u"?!")}) {
        SCOPED_TRACE(std::string(p.begin(), p.end()));
        smart_ptr<Predicate_Field> like(new Predicate_Field_Like_Value(
            bySorter.index->get_ValueTemplate()->Clone(false), *bySorter.Text(p), u'\\'));
        EXPECT_EQ(Ids(bySorter.index->FindLike(like.get(), kTexts)), Scan(corpus, *like, bySorter));
    }

    // Every entry the sorter stored is one DeleteRecord removes.
    for (u32 i = 0; i < kTexts; ++i) bySorter.Del(corpus.texts[i], i + 1);
    EXPECT_TRUE(Pairs(bySorter.index.get(), bySorter.index->get_ValueTemplate()).empty());
    EXPECT_EQ(bySorter.index->get_ValueCount(), 0u);
    EXPECT_EQ(bySorter.index->get_RecordCount(), 0u);
    EXPECT_TRUE(bySorter.index->Diagnose(nullptr, 0));
}

}  // namespace
}  // namespace brik::string_test
