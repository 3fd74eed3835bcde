// A by-words index over 100,000 generated texts built by AddRecord and by the by-words sorter: the
// same entries, emptied by deleting every record, and searches that agree with a linear scan.
#include <gtest/gtest.h>

#include <random>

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

std::vector<REC_ID> Scan(const Corpus& c, bool (*test)(const std::u16string&, const std::u16string&),
                         const std::u16string& part) {
    std::vector<REC_ID> out;
    for (u32 i = 0; i < kTexts; ++i) {
        bool hit = false;
        if (c.words[i].empty())
            hit = test(c.texts[i], part);
        else
            for (const std::u16string& w : c.words[i]) hit = hit || test(w, part);
        if (hit) out.push_back(i + 1);
    }
    return out;
}

bool StartsWith(const std::u16string& t, const std::u16string& p) { return t.compare(0, p.size(), p) == 0 && t.size() >= p.size(); }
bool EndsWith(const std::u16string& t, const std::u16string& p) {
    return t.size() >= p.size() && t.compare(t.size() - p.size(), p.size(), p) == 0;
}
bool Contains(const std::u16string& t, const std::u16string& p) { return !p.empty() && t.find(p) != std::u16string::npos; }

TEST(ByWordsEndToEndTest, AddRecordAndSorterBuildTheSameIndex) {
    const Corpus corpus = Generate();
    StringIndex byAdd(Held::Cached, {true});
    StringIndex bySorter(Held::Cached, {true});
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

    const std::vector<std::u16string> parts = {u"a", u"ab", u"hgf", u"cc", u"abcdefg", u"zz"};
    for (const std::u16string& p : parts) {
        EXPECT_EQ(Ids(bySorter.index->FindStartsWith(bySorter.Text(p).get(), kTexts)), Scan(corpus, StartsWith, p));
        EXPECT_EQ(Ids(bySorter.index->FindEndsWith(bySorter.Text(p).get(), kTexts)), Scan(corpus, EndsWith, p));
        EXPECT_EQ(Ids(bySorter.index->FindContains(bySorter.Text(p).get(), kTexts)), Scan(corpus, Contains, p));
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
