// Compound keys (text, long) whose text parts collate equal while their lengths differ: a stored
// part is stepped over by its own length, so searches, ranges and key order agree with the value
// comparison (checked against a scan of every record).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../String/StringKit.h"
#include "CompoundKit.h"
#include "Sets/Range.h"

namespace brik::collation_test {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;

constexpr int kTextChars = 40;
constexpr i32 kNumbers = 150;  // second parts 0..149 for every text: several data pages

struct CollationCase {
    const char* name;
    i32 strength;  // -1: the locale's own (tertiary)
    // First parts; the first two collate equal and differ in length.
    std::vector<std::u16string> texts;
};

const std::vector<CollationCase>& Cases() {
    static const std::vector<CollationCase> cases = {
        {"ComposedAndDecomposedAccents", -1, {u"\u00E9t\u00E9", u"e\u0301te\u0301", u"ete", u"\u00E9t\u00E9s", u"f"}},
        {"SharpSAndDoubleS", 0, {u"stra\u00DFe", u"strasse", u"STRASSE", u"strass", u"strassen", u"strase"}},
        {"Ligature", 0, {u"\uFB01le", u"file", u"fil", u"filet", u"FILE"}},
    };
    return cases;
}

struct Param {
    size_t which;
    Held held;
};

class CompoundCollation : public ::testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        const CollationCase& c = Cases()[GetParam().which];
        loc = string_test::MakeLocalizable(c.strength);
        texts = c.texts;
        storage = std::make_unique<IndexStorage>(GetParam().held);
        index = smart_ptr<Index_Compound>(new Index_Compound(Key(&texts[0], 0).get(), std::vector<I_FieldEx*>{},
                                                             storage->file, 9, String("collated"), false));
        index->Create();
    }

    // (text, n); no text leaves the first part NULL, a negative n the second.
    smart_ptr<I_Value> Key(const std::u16string* text, i32 n) const {
        smart_ptr<ValueParts> parts(new ValueParts());
        smart_ptr<I_Value> first(new Value_string_null(kTextChars, loc));
        smart_ptr<I_Value> second(new Value_long_null());
        parts->AddItem(first.get());
        parts->AddItem(second.get());
        smart_ptr<I_Value> key(CreateValueCompound(parts));
        auto* c = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
        if (text) {
            c->get_SubValue(1)->put_String(text->data(), text->data() + text->size());
            c->get_SubValue(1)->put_IsNull(false);
        }
        if (n >= 0) {
            c->get_SubValue(2)->put_Long(n);
            c->get_SubValue(2)->put_IsNull(false);
        }
        return key;
    }

    // Every text with every number, inserted in a shuffled order.
    void Fill() {
        std::vector<std::pair<u32, i32>> pairs;
        for (u32 t = 0; t < texts.size(); ++t)
            for (i32 n = 0; n < kNumbers; ++n) pairs.emplace_back(t, n);
        std::mt19937 rng(11);
        std::shuffle(pairs.begin(), pairs.end(), rng);
        for (const auto& [t, n] : pairs) {
            const REC_ID r = 1000 * (t + 1) + static_cast<REC_ID>(n);
            smart_ptr<I_Value> key = Key(&texts[t], n);
            index->AddRecord(key.get(), r);
            stored[r] = key;
        }
    }

    // The records whose stored key passes the test, by a scan of all of them.
    template <class Test>
    std::vector<REC_ID> Scan(Test test) const {
        std::vector<REC_ID> out;
        for (const auto& [r, key] : stored)
            if (test(*key)) out.push_back(r);
        return out;
    }

    smart_ptr<I_Localizable> loc;
    std::vector<std::u16string> texts;
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_Compound> index;
    std::map<REC_ID, smart_ptr<I_Value>> stored;
};

std::vector<REC_ID> Sorted(std::vector<REC_ID> v) {
    std::sort(v.begin(), v.end());
    return v;
}

const I_Value& FirstPart(const I_Value& key) {
    return *static_cast<const I_ValueCompound*>(key.QueryInterface(iid::I_ValueCompound))->get_SubValue(1);
}

TEST_P(CompoundCollation, SearchesRangesAndOrderFollowTheValueComparison) {
    // The case holds what it claims: equal under the collation, of different lengths.
    {
        smart_ptr<I_Value> a = Key(&texts[0], 1);
        smart_ptr<I_Value> b = Key(&texts[1], 1);
        ASSERT_EQ(a->Compare(*b), 0);
        ASSERT_NE(a->get_ByteLengthForIndex(), b->get_ByteLengthForIndex());
    }
    Fill();
    ASSERT_TRUE(index->Diagnose(nullptr, 0));
    ASSERT_GT(index->get_DataPageCount(), 2u);

    for (u32 t = 0; t < texts.size(); ++t) {
        const std::string at = " of text " + std::to_string(t);
        for (i32 n : {0, 1, 74, kNumbers - 1, kNumbers}) {
            smart_ptr<I_Value> probe = Key(&texts[t], n);
            EXPECT_EQ(Sorted(Ids(index->FindAsArraySet(probe.get(), 0xFFFFFFFFu))),
                      Scan([&](const I_Value& k) { return k.Compare(*probe) == 0; }))
                << "value " << n << at;
        }
        smart_ptr<I_Value> prefix = Key(&texts[t], -1);
        EXPECT_EQ(Sorted(Ids(index->FindByPrefix(prefix.get()))),
                  Scan([&](const I_Value& k) { return FirstPart(k).Compare(FirstPart(*prefix)) == 0; }))
            << "prefix" << at;
        smart_ptr<I_Value> low = Key(&texts[t], 10);
        smart_ptr<I_Value> high = Key(&texts[t], 20);
        smart_ptr<Range> range(MakeNewRange(true, low, high, true));
        EXPECT_EQ(Sorted(Ids(index->FindAsArraySet(range.get(), 0xFFFFFFFFu))), Scan([&](const I_Value& k) {
                      return k.Compare(*low) >= 0 && k.Compare(*high) <= 0;
                  }))
            << "range" << at;
    }

    // The pairs walk in the values' order, every record once.
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    smart_ptr<I_Value> seen = Key(&texts[0], 0);
    smart_ptr<I_Value> last;
    std::vector<REC_ID> walked;
    for (REC_ID r = it->First(); r != 0; r = it->Next(nullptr)) {
        it->GetValue(seen.get());
        ASSERT_TRUE(stored.count(r)) << r;
        EXPECT_EQ(seen->Compare(*stored[r]), 0) << "record " << r << " under another value";
        if (last) {
            EXPECT_LE(last->Compare(*seen), 0) << "record " << r << " out of order";
        }
        last = seen->Clone(true);
        walked.push_back(r);
    }
    EXPECT_EQ(Sorted(walked), Scan([](const I_Value&) { return true; }));
}

// A value equal under the collation to a stored one of another length is that value: found in
// its place, its record removed from it.
TEST_P(CompoundCollation, AnEqualSpellingFindsAndRemovesTheStoredValue) {
    Fill();
    const u32 values = index->get_ValueCount();
    smart_ptr<I_Value> other = Key(&texts[1], 42);
    index->AddRecord(other.get(), 1);
    stored[1] = other;
    EXPECT_EQ(index->get_ValueCount(), values) << "an equal value became a value of its own";
    smart_ptr<I_Value> probe = Key(&texts[0], 42);
    const auto equal = [&](const I_Value& k) { return k.Compare(*probe) == 0; };
    ASSERT_GE(Scan(equal).size(), 3u);
    EXPECT_EQ(Sorted(Ids(index->FindAsArraySet(probe.get(), 0xFFFFFFFFu))), Scan(equal));
    index->DeleteRecord(probe.get(), 2000 + 42);
    stored.erase(2000 + 42);
    EXPECT_EQ(Sorted(Ids(index->FindAsArraySet(Key(&texts[1], 42).get(), 0xFFFFFFFFu))), Scan(equal));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompoundCollation,
                         ::testing::Values(Param{0, Held::Ram}, Param{1, Held::Ram}, Param{2, Held::Ram},
                                           Param{0, Held::CachedForeign}, Param{1, Held::CachedForeign}),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(Cases()[info.param.which].name) +
                                    (info.param.held == Held::Ram ? "_Ram" : "_Foreign");
                         });

}  // namespace
}  // namespace brik::collation_test
