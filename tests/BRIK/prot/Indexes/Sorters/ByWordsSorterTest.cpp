// The by-words value sorter: one word rule with the string index, so a bulk-built index holds exactly
// what DeleteRecord removes; per-word record lists; the factory switch; a failing flush empties it.
#include <gtest/gtest.h>

#include <thread>

#include "../String/StringKit.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/KeyPoints/I_KeyPoints.h"
#include "Indexes/Sorters/ValueSorter_ByWords.h"

namespace brik::string_test {
namespace {

using PairList = std::vector<std::pair<std::u16string, REC_ID>>;

struct RuleCase {
    const char* name;
    StyleOptions style;
    std::vector<std::u16string> texts;  // record i + 1
};

class ByWordsRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ByWordsRuleTest, SorterBuildEqualsAddRecordAndDeletesEmptyIt) {
    const RuleCase& c = GetParam();
    StringIndex byAdd(Held::Ram, c.style);
    StringIndex bySorter(Held::Ram, c.style);
    smart_ptr<I_ValueSorter> sorter = CreateValueSorter(bySorter.index.get(), bySorter.index->get_ValueTemplate());
    ASSERT_TRUE(sorter && sorter->get_IsByWords());
    sorter->Prepare(c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) {
        byAdd.Add(c.texts[i], static_cast<REC_ID>(i + 1));
        sorter->Add(bySorter.Text(c.texts[i]).get(), static_cast<REC_ID>(i + 1));
    }
    sorter->FlushToIndex();
    bySorter.index->AddToRecordCount(static_cast<i32>(c.texts.size()));
    EXPECT_EQ(Pairs(bySorter.index.get(), bySorter.index->get_ValueTemplate()),
              Pairs(byAdd.index.get(), byAdd.index->get_ValueTemplate()));
    for (size_t i = 0; i < c.texts.size(); ++i) bySorter.Del(c.texts[i], static_cast<REC_ID>(i + 1));
    EXPECT_TRUE(Pairs(bySorter.index.get(), bySorter.index->get_ValueTemplate()).empty());
    EXPECT_EQ(bySorter.index->get_ValueCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ByWordsSorter, ByWordsRuleTest,
    ::testing::Values(RuleCase{"ignorelength", {true, 2}, {u"a of", u"an ox runs", u"of course", u"!!"}},
                      RuleCase{"ignorewords", {true, 0, u"the of"}, {u"the cat", u"of the", u"thX dog", u"The end"}},
                      RuleCase{"longWords", {true}, {std::u16string(300, u'q') + u" z", std::u16string(256, u'q')}},
                      RuleCase{"caseDuplicates", {true}, {u"Cat cat CAT", u"dog, Dog"}}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

TEST(ByWordsSorterTest, ARecordJoinsEachWordListOnce) {
    StringIndex s(Held::Ram, {true});
    ValueSorter_Indirect_StrByWords sorter(s.index.get(), s.index->get_ValueTemplate());
    sorter.Add(s.Text(u"cat dog cat").get(), 1);
    sorter.Add(s.Text(u"???").get(), 2);
    EXPECT_EQ(sorter.get_WordCount(), 3u);
    sorter.FlushToIndex();
    EXPECT_EQ(sorter.get_WordCount(), 0u);
    EXPECT_EQ(Pairs(s.index.get(), s.index->get_ValueTemplate()), (PairList{{u"???", 2}, {u"cat", 1}, {u"dog", 1}}));
}

TEST(ByWordsSorterTest, NoSorterWhileTheSwitchIsOff) {
    StringIndex s(Held::Ram, {true});
    gIndex_Opt4_Allowed = false;
    const smart_ptr<I_ValueSorter> none = CreateValueSorter(s.index.get(), s.index->get_ValueTemplate());
    gIndex_Opt4_Allowed = true;
    EXPECT_FALSE(none);
    StringIndex whole(Held::Ram, {false});
    const smart_ptr<I_ValueSorter> plain = CreateValueSorter(whole.index.get(), whole.index->get_ValueTemplate());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->get_IsByWords());
}

TEST(ByWordsSorterTest, AFailingFlushEmptiesTheSorterAndPassesTheErrorOn) {
    StringIndex s(Held::Ram, {true}, true);  // unique: a word of two records is a violation
    ValueSorter_Indirect_StrByWords sorter(s.index.get(), s.index->get_ValueTemplate());
    sorter.Add(s.Text(u"same").get(), 1);
    sorter.Add(s.Text(u"same").get(), 2);
    try {
        sorter.FlushToIndex();
        FAIL() << "no violation";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83504u);
    }
    EXPECT_EQ(sorter.get_WordCount(), 0u);
    // The index's lock was given back: another thread takes it at once.
    std::thread other([&] {
        s.index->Lock();
        s.index->Unlock();
    });
    other.join();
    s.Add(u"other", 3);
    EXPECT_EQ(Pairs(s.index.get(), s.index->get_ValueTemplate()), (PairList{{u"other", 3}, {u"same", 1}}));
}

}  // namespace
}  // namespace brik::string_test
