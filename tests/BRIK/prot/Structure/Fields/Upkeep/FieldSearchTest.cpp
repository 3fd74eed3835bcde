// Field searches: every search answers the same records through the index and by a scan, and
// the same as a plain walk over the written values.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "Files/File.h"
#include "Indexes/Core/I_Index.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_Registry.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "UpkeepKit.h"

namespace brik::test::upkeep {
namespace {

const std::vector<std::optional<i32>> kNumbers = {1, 2, std::nullopt, 2, 5, 3, std::nullopt, 2, 4, 1};
const std::vector<std::optional<std::string>> kTexts = {"abc", "abd", std::nullopt, "xyz", "ab",
                                                        "abc", std::nullopt, "b",  "abcx", "zz"};
const std::vector<REC_ID> kSelection = {2, 3, 4, 5, 8, 9};

smart_ptr<Range> MakeRange(smart_ptr<I_Value> left, bool leftIn, smart_ptr<I_Value> right, bool rightIn) {
    return smart_ptr<Range>(new Range(leftIn, smart_ptr<I_Value const>(left.get()), smart_ptr<I_Value const>(right.get()),
                                      rightIn));
}

class FieldSearch : public UpkeepTest {
  protected:
    // Long "n" and String(40) "s", both nullable, with the values above; indexed when asked.
    void Fill(bool indexed) {
        n = &AddLong("n", kFldNullable);
        s = &Add(new StringField(String("s"), 40), 19, kFldNullable);
        if (indexed) {
            n->put_Indexed(true);
            s->put_Indexed(true);
        }
        for (size_t i = 0; i < kNumbers.size(); ++i)
            Write([&] {
                if (kNumbers[i]) n->get_Value(kForAdd)->put_Long(*kNumbers[i]);
                else n->put_IsNull(true, kForAdd);
                if (kTexts[i]) s->get_Value(kForAdd)->put_String(kTexts[i]->c_str());
                else s->put_IsNull(true, kForAdd);
            });
    }
    // The records (1-based) whose row matches, within the selection when given.
    template <class Pred>
    static std::vector<REC_ID> Expect(Pred pred, bool inSelection) {
        std::vector<REC_ID> ids;
        for (REC_ID r = 1; r <= kNumbers.size(); ++r) {
            if (inSelection && std::find(kSelection.begin(), kSelection.end(), r) == kSelection.end()) continue;
            if (pred(r - 1)) ids.push_back(r);
        }
        return ids;
    }
    smart_ptr<I_RowSet> Selection() const {
        smart_ptr<BitSet> set(new BitSet(64));
        for (REC_ID r : kSelection) set->Append(r);
        return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
    }

    ZLong* n = nullptr;
    StringField* s = nullptr;
};

struct Case {
    const char* name;
    std::function<smart_ptr<I_RowSet>(ZLong&, StringField&, smart_ptr<I_RowSet>, u32)> search;
    std::function<bool(size_t)> row;
};

std::vector<Case> Cases() {
    auto num = [](size_t i) { return kNumbers[i]; };
    auto txt = [](size_t i) { return kTexts[i]; };
    return {
        {"FindValue 2", [](ZLong& n, StringField&, auto sel, u32 p) { return n.FindValue(Long(2), sel, p); },
         [=](size_t i) { return num(i) == 2; }},
        // A constant of another type is converted onto the field's type, not read as NULL.
        {"FindValue 2 as LLong",
         [](ZLong& n, StringField&, auto sel, u32 p) {
             smart_ptr<I_Value> wide(internal::CreateValue(kTypeLLong, 1));
             wide->put_LLong(2);
             return n.FindValue(wide, sel, p);
         },
         [=](size_t i) { return num(i) == 2; }},
        {"FindValue NULL", [](ZLong& n, StringField&, auto sel, u32 p) { return n.FindValue(NullLong(), sel, p); },
         [=](size_t i) { return !num(i); }},
        {"FindNotValue 2", [](ZLong& n, StringField&, auto sel, u32 p) { return n.FindNotValue(Long(2), sel, p); },
         [=](size_t i) { return num(i) && *num(i) != 2; }},
        {"FindRange [2,4]",
         [](ZLong& n, StringField&, auto sel, u32 p) {
             return n.FindRange(MakeRange(Long(2), true, Long(4), true), sel, p);
         },
         [=](size_t i) { return num(i) && *num(i) >= 2 && *num(i) <= 4; }},
        {"FindRange (2,4)",
         [](ZLong& n, StringField&, auto sel, u32 p) {
             return n.FindRange(MakeRange(Long(2), false, Long(4), false), sel, p);
         },
         [=](size_t i) { return num(i) && *num(i) > 2 && *num(i) < 4; }},
        {"FindRange ..3]",
         [](ZLong& n, StringField&, auto sel, u32 p) { return n.FindRange(MakeRange(nullptr, false, Long(3), true), sel, p); },
         [=](size_t i) { return num(i) && *num(i) <= 3; }},
        {"FindValues 1 5",
         [](ZLong& n, StringField&, auto sel, u32 p) {
             FieldValueList list;
             list.AddItem(Long(1).get());
             list.AddItem(Long(5).get());
             return n.FindValues(list, sel, p);
         },
         [=](size_t i) { return num(i) == 1 || num(i) == 5; }},
        {"FindRanges [1,1] [4,5]",
         [](ZLong& n, StringField&, auto sel, u32 p) {
             FieldRangeList list;
             list.AddItem(MakeRange(Long(1), true, Long(1), true).get());
             list.AddItem(MakeRange(Long(4), true, Long(5), true).get());
             return n.FindRanges(list, sel, p);
         },
         [=](size_t i) { return num(i) && (*num(i) == 1 || *num(i) >= 4); }},
        {"FindValuesAndRanges 2 [4,5]",
         [](ZLong& n, StringField&, auto sel, u32 p) {
             FieldValueList values;
             values.AddItem(Long(2).get());
             FieldRangeList ranges;
             ranges.AddItem(MakeRange(Long(4), true, Long(5), true).get());
             return n.FindValuesAndRanges(values, ranges, sel, p);
         },
         [=](size_t i) { return num(i) && (*num(i) == 2 || *num(i) >= 4); }},
        {"FindNulls", [](ZLong& n, StringField&, auto sel, u32 p) { return n.FindNulls(sel, p); },
         [=](size_t i) { return !num(i); }},
        {"FindNotNulls", [](ZLong& n, StringField&, auto sel, u32 p) { return n.FindNotNulls(sel, p); },
         [=](size_t i) { return num(i).has_value(); }},
        {"String FindValue abc",
         [](ZLong&, StringField& s, auto sel, u32 p) { return s.FindValue(Text("abc"), sel, p); },
         [=](size_t i) { return txt(i) == "abc"; }},
        {"String FindNotValue abc",
         [](ZLong&, StringField& s, auto sel, u32 p) { return s.FindNotValue(Text("abc"), sel, p); },
         [=](size_t i) { return txt(i) && *txt(i) != "abc"; }},
        {"String FindRange [ab,abd]",
         [](ZLong&, StringField& s, auto sel, u32 p) {
             return s.FindRange(MakeRange(Text("ab"), true, Text("abd"), true), sel, p);
         },
         [=](size_t i) { return txt(i) && *txt(i) >= "ab" && *txt(i) <= "abd"; }},
        {"String FindLike a_c",
         [](ZLong&, StringField& s, auto sel, u32 p) { return s.FindLike(Text("a_c"), u'\\', sel, p); },
         [=](size_t i) { return txt(i) == "abc"; }},
        {"String FindLike %c%",
         [](ZLong&, StringField& s, auto sel, u32 p) { return s.FindLike(Text("%c%"), u'\\', sel, p); },
         [=](size_t i) { return txt(i) && txt(i)->find('c') != std::string::npos; }},
        {"String FindRegEx ^ab.$",
         [](ZLong&, StringField& s, auto sel, u32 p) { return s.FindRegEx(Text("^ab.$"), sel, p); },
         [=](size_t i) { return txt(i) && txt(i)->size() == 3 && txt(i)->rfind("ab", 0) == 0; }},
        {"String FindNulls", [](ZLong&, StringField& s, auto sel, u32 p) { return s.FindNulls(sel, p); },
         [=](size_t i) { return !txt(i); }},
    };
}

TEST_F(FieldSearch, IndexAndScanAgreeWithTheValues) {
    for (bool indexed : {false, true}) {
        TearDown();
        SetUp();
        Fill(indexed);
        for (const Case& c : Cases()) {
            for (u32 preference : {0u, 1u}) {
                for (bool withSelection : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << c.name << (indexed ? " indexed" : " plain") << " preference "
                                                      << preference << (withSelection ? " selection" : ""));
                    smart_ptr<I_RowSet> found = c.search(*n, *s, withSelection ? Selection() : nullptr, preference);
                    const std::vector<REC_ID> expected = Expect(c.row, withSelection);
                    EXPECT_EQ(Ids(found), expected);
                    if (expected.empty()) {
                        EXPECT_FALSE(found);  // nothing found is no set
                    }
                }
            }
        }
    }
}

TEST_F(FieldSearch, PreferenceZeroAsksTheIndexAndOneScans) {
    Fill(true);
    auto scans = [&] { return n->get_Statistics().Get(1) + s->get_Statistics().Get(1); };
    const long long before = scans();
    n->FindValue(Long(2), nullptr, 0);
    n->FindRange(MakeRange(Long(2), true, Long(4), true), nullptr, 0);
    s->FindValue(Text("abc"), nullptr, 0);
    s->FindLike(Text("a_c"), u'\\', nullptr, 0);
    EXPECT_EQ(scans(), before);
    n->FindValue(Long(2), nullptr, 1);
    n->FindRange(MakeRange(Long(2), true, Long(4), true), nullptr, 1);
    s->FindLike(Text("a_c"), u'\\', nullptr, 1);
    EXPECT_EQ(scans(), before + 3);
}

TEST_F(FieldSearch, InvertSelectionSkipsNullsAndEmptySelectionGivesAll) {
    Fill(true);
    EXPECT_EQ(Ids(n->InvertSelection(Selection())), (std::vector<REC_ID>{1, 6, 10}));  // 7 is NULL
    ZLong& full = AddLong("full", 0);
    (void)full;
    smart_ptr<I_RowSet> empty = MakeNewRowSet(smart_ptr<I_Set>(new BitSet(64)));
    EXPECT_EQ(Ids(full.InvertSelection(empty)).size(), kNumbers.size());
}

TEST_F(FieldSearch, RecordIdsAreSearchedByNumber) {
    Fill(false);
    auto* recId = dynamic_cast<Field_Imp*>(table->get_Field(String("RecID")).get());
    ASSERT_NE(recId, nullptr);
    smart_ptr<I_Value> four(internal::CreateValue(9, 0));
    four->put_ULong(4);
    smart_ptr<I_Value> six(internal::CreateValue(9, 0));
    six->put_ULong(6);
    for (u32 preference : {0u, 1u}) {
        EXPECT_EQ(Ids(recId->FindValue(four, nullptr, preference)), std::vector<REC_ID>{4});
        EXPECT_EQ(Ids(recId->FindRange(MakeRange(four, true, six, false), Selection(), preference)),
                  (std::vector<REC_ID>{4, 5}));
    }
}

TEST_F(FieldSearch, ArraySetFormsAnswerArraySets) {
    Fill(true);
    for (u32 preference : {0u, 1u}) {
        smart_ptr<I_RowSet> found = n->FindValueAsArraySet(Long(2), nullptr, 1, preference);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->get_Kind(), static_cast<u32>(ArraySet_Kind));
        EXPECT_EQ(Ids(found), (std::vector<REC_ID>{2, 4, 8}));
        EXPECT_EQ(n->FindSingleValue(Long(2), Selection(), preference), 2u);
        EXPECT_EQ(n->FindSingleValue(Long(7), nullptr, preference), 0u);
        // The scan answers every match whatever the maximum; the index without a selection stops at it.
        smart_ptr<I_RowSet> range =
            n->FindRangeAsArraySet(MakeRange(Long(1), true, Long(3), true), Selection(), 2, preference);
        EXPECT_EQ(Ids(range), (std::vector<REC_ID>{2, 4, 8}));
    }
}

TEST_F(FieldSearch, NullValueOfAFieldWithoutNulls) {
    ZLong& f = AddLong("f", 0);
    Write([&] { f.get_Value(kForAdd)->put_Long(1); });
    EXPECT_FALSE(f.FindValue(NullLong(), nullptr, 0));
    EXPECT_FALSE(f.FindValue(NullLong(), nullptr, 1));
}

TEST_F(FieldSearch, PrefixLikeGoesToStartsWith) {
    Fill(false);
    EXPECT_EQ(Ids(s->FindLike(Text("abc%"), u'\\', nullptr, 0)), (std::vector<REC_ID>{1, 6, 9}));
    EXPECT_EQ(s->startsWithCalls, 1);
    s->FindILike(Text("ab%"), u'\\', nullptr, 0);
    EXPECT_EQ(s->startsWithCalls, 2);
    // "%" alone and a pattern with "_" use the LIKE predicate.
    EXPECT_EQ(Ids(s->FindLike(Text("%"), u'\\', nullptr, 0)).size(), 8u);
    s->FindLike(Text("a_%"), u'\\', nullptr, 0);
    EXPECT_EQ(s->startsWithCalls, 2);
}

TEST_F(FieldSearch, BadPatternsMatchNothing) {
    Fill(true);
    EXPECT_FALSE(s->FindLike(Text("ab\\"), u'\\', nullptr, 1));
    EXPECT_FALSE(s->FindLike(Text("%\\"), u'\\', nullptr, 0));
    EXPECT_FALSE(s->FindRegEx(Text("(ab"), nullptr, 0));
    EXPECT_FALSE(s->FindRegEx(Text("(ab"), nullptr, 1));
}

TEST_F(FieldSearch, HashedIndexServesOnlyEquality) {
    HashableLong& h = Add(new HashableLong(String("h")), 8, 0);
    for (i32 v : {1, 2, 3, 2}) Write([&] { h.get_Value(kForAdd)->put_Long(v); });
    h.put_IndexHashed(true);
    h.put_Indexed(true);
    auto scans = [&] { return h.get_Statistics().Get(1); };
    const long long before = scans();
    EXPECT_EQ(Ids(h.FindValue(Long(2), nullptr, 0)), (std::vector<REC_ID>{2, 4}));
    EXPECT_EQ(scans(), before);
    ASSERT_TRUE(static_cast<FldStorage*>(h.get_FldStorage())->get_Index()->get_IsHashed());

    EXPECT_EQ(Ids(h.FindRange(MakeRange(Long(2), true, Long(3), true), nullptr, 0)), (std::vector<REC_ID>{2, 3, 4}));
    EXPECT_EQ(scans(), before + 1);
    FieldValueList values;
    values.AddItem(Long(3).get());
    EXPECT_EQ(Ids(h.FindValues(values, nullptr, 0)), std::vector<REC_ID>{3});
    EXPECT_EQ(scans(), before + 2);
    EXPECT_EQ(Ids(h.FindRegEx(Text("^3$"), nullptr, 0)), std::vector<REC_ID>{3});
    EXPECT_EQ(scans(), before + 3);
    EXPECT_EQ(Ids(h.FindLike(Text("3"), u'\\', nullptr, 0)), std::vector<REC_ID>{3});
    EXPECT_EQ(scans(), before + 4);
}

TEST_F(FieldSearch, ValueExistsCountsOnlyTheSelection) {
    Fill(true);
    for (u32 preference : {0u, 1u}) {
        SCOPED_TRACE(preference);
        u32 count = 99;
        EXPECT_TRUE(n->ValueExists(Long(2), nullptr, &count, preference));
        EXPECT_EQ(count, 3u);
        // Record 2, 4 and 8 hold 2; only 2, 4 and 8 lie in... a selection without them has none.
        EXPECT_FALSE(n->ValueExists(Long(2), Rows({1, 5, 6}), &count, preference));
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(n->ValueExists(Long(2), Rows({1, 4, 6}), &count, preference));
        EXPECT_EQ(count, 1u);
        EXPECT_TRUE(n->ValueExists(Long(2), nullptr, nullptr, preference));
        EXPECT_TRUE(n->ValueExists(NullLong(), nullptr, &count, preference));
        EXPECT_EQ(count, 2u);
    }
    // Without a count the scan stops at the first match.
    const long long reads = n->get_Statistics().Get(1);
    EXPECT_TRUE(n->ValueExists(Long(1), nullptr, nullptr, 1));
    EXPECT_EQ(n->get_Statistics().Get(1), reads + 1);
}

TEST_F(FieldSearch, ValueOfALongerDeclaredSizeIsFoundByItsLength) {
    StringField& f = Add(new StringField(String("short"), 10), 19, 0);
    const REC_ID r = Write([&] { f.get_Value(kForAdd)->put_String("abc"); });
    for (bool indexed : {false, true}) {
        if (indexed) f.put_Indexed(true);
        SCOPED_TRACE(indexed);
        EXPECT_EQ(f.FindSingleValue(Text("abc", 50), nullptr, 0), r);
        EXPECT_TRUE(f.ValueExists(Text("abc", 50), nullptr, nullptr, 0));
        // A value longer than the field's values is never there.
        EXPECT_EQ(f.FindSingleValue(Text("abcdefghijkl", 50), nullptr, 0), 0u);
        EXPECT_FALSE(f.ValueExists(Text("abcdefghijkl", 50), nullptr, nullptr, 0));
    }
}

TEST_F(FieldSearch, DistinctKeepsTheFirstRecordOfEachValue) {
    ZLong& f = AddLong("f", 0);
    EXPECT_FALSE(f.FindDistinct(nullptr));
    for (i32 v : {1, 1, 2}) Write([&] { f.get_Value(kForAdd)->put_Long(v); });
    EXPECT_EQ(Ids(f.FindDistinct(nullptr)), (std::vector<REC_ID>{1, 3}));
    EXPECT_EQ(Ids(f.FindDistinct(Rows({2, 3}))), (std::vector<REC_ID>{2, 3}));
}

TEST_F(FieldSearch, DistinctWithoutTheSorterIsNotAvailable) {
    ZLong& f = AddLong("f", 0);
    Write([&] { f.get_Value(kForAdd)->put_Long(1); });
    SetTableSorter(nullptr);
    try {
        f.FindDistinct(nullptr);
        FAIL() << "sorted without a sorter";
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
}

}  // namespace
}  // namespace brik::test::upkeep

namespace brik::test::upkeep {
namespace {

// An index whose value searches always fail.
class FailingIndex : public Index_NotUnique {
  public:
    using Index_NotUnique::Index_NotUnique;
    smart_ptr<I_RowSet> FindAsArraySet(const I_Value*, u32) override { throw xIndexError(0x83000); }
    smart_ptr<I_RowSet> FindAsBitSet(const Range*, u32) override { throw xIndexError(0x83000); }
    using Index_NotUnique::FindAsArraySet;
    using Index_NotUnique::FindAsBitSet;
};

// Searches go to the failing index; the field's own index is what Reindex rebuilds.
class FailingSearchLong : public ZLong {
  public:
    using ZLong::ZLong;
    I_Index* get_SearchIndex() const override {
        if (!failing) {
            static const Value_long key(0);
            failing = smart_ptr<FailingIndex>(new FailingIndex(&key, nullptr, smart_ptr<I_File>(new File_RAM()), 7,
                                                               String("failing")));
            failing->Create();
        }
        return failing.get();
    }
    mutable smart_ptr<FailingIndex> failing;
};

using FieldSearchRetry = UpkeepTest;

TEST_F(FieldSearchRetry, FailingIndexIsReindexedThreeTimesThenTheCallerHearsIt) {
    FailingSearchLong& f = Add(new FailingSearchLong(String("f")), 8, 0);
    Write([&] { f.get_Value(kForAdd)->put_Long(1); });
    f.put_Indexed(true);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        WarningsCapture warnings;
        try {
            if (which == 0) f.FindValue(Long(1), nullptr, 0);
            else f.FindRange(MakeRange(Long(0), true, Long(2), true), nullptr, 0);
            FAIL() << "the failure was swallowed";
        } catch (xIndexError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x83000u);
        }
        const auto lines = warnings.Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("Reindex of", 0) == 0; }),
                  3);
    }
    // The scan is not affected.
    EXPECT_EQ(Ids(f.FindValue(Long(1), nullptr, 1)), std::vector<REC_ID>{1});
}

}  // namespace
}  // namespace brik::test::upkeep
