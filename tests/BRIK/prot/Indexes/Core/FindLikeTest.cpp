// FindLike and FindRegEx of the index core on a not-unique index: the distinct values tested with the
// matcher, every record of a matching value answered, against a walk over a model.
#include <gtest/gtest.h>

#include <unicode/uregex.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../NotUnique/IndexKit.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/Predicates/Predicate_Field_Text.h"
#include "Values/Value_string.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::Long;
using index_test::LongNull;
using index_test::NewIndex;

smart_ptr<I_Value> Text(const std::u16string& s) {
    smart_ptr<I_Value> v(new Value_string(64, nullptr));
    v->put_String(s.c_str(), s.c_str() + s.size());
    return v;
}

smart_ptr<Predicate_Field> Like(const std::u16string& pattern) {
    return smart_ptr<Predicate_Field>(
        new Predicate_Field_Like_Value(smart_ptr<I_Value>(new Value_long(0)), *Text(pattern), u'\\'));
}

smart_ptr<Predicate_Field> RegEx(const std::u16string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* re = uregex_open(pattern.data(), static_cast<int32_t>(pattern.size()), 0, nullptr, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    return smart_ptr<Predicate_Field>(new Predicate_Field_RegEx_Value(smart_ptr<I_Value>(new Value_long(0)), re));
}

// Values 0..199 with 1 to 3 records each, 777 with 2500 records (a value over several pages), a few
// NULLs (counted, never stored): the model keeps what the index should answer.
struct FindFixture {
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_NotUnique> index;
    std::map<i32, std::vector<REC_ID>> model;
    REC_ID next = 1;

    explicit FindFixture(Held held) : storage(std::make_unique<IndexStorage>(held)) {
        index = NewIndex(storage->file);
        index->Create();
        for (i32 v = 0; v < 200; ++v)
            for (i32 k = 0; k <= v % 3; ++k) Add(v);
        for (int k = 0; k < 2500; ++k) Add(777);
        for (int k = 0; k < 5; ++k) index->AddRecord(LongNull().get(), next++);
    }
    void Add(i32 v) {
        index->AddRecord(Long(v).get(), next);
        model[v].push_back(next++);
    }
    // What a scan of the model's values with the same test answers.
    std::vector<REC_ID> Expected(Predicate_Field& matcher) const {
        std::vector<REC_ID> out;
        for (const auto& [v, recs] : model)
            if (matcher.Match(Value_long(v))) out.insert(out.end(), recs.begin(), recs.end());
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct FindCase {
    const char* name;
    bool regex;
    std::u16string pattern;
};

class FindByMatcher : public ::testing::TestWithParam<std::tuple<Held, FindCase>> {};

TEST_P(FindByMatcher, AnswersWhatAScanOfTheValuesAnswers) {
    const auto& [held, c] = GetParam();
    FindFixture f(held);
    smart_ptr<Predicate_Field> matcher = c.regex ? RegEx(c.pattern) : Like(c.pattern);
    smart_ptr<I_RowSet> rows =
        c.regex ? f.index->FindRegEx(matcher.get(), f.next) : f.index->FindLike(matcher.get(), f.next);
    const std::vector<REC_ID> expected = f.Expected(*matcher);
    EXPECT_EQ(Ids(rows), expected);
    // No match is no set, not an empty one.
    EXPECT_EQ(rows == nullptr, expected.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindByMatcher,
    ::testing::Combine(::testing::Values(Held::Ram, Held::CachedForeign),
                       ::testing::Values(FindCase{"LikePrefix", false, u"1%"}, FindCase{"LikeOneUnit", false, u"_7"},
                                         FindCase{"LikeBigValue", false, u"7_7"},
                                         FindCase{"LikeNone", false, u"%x%"}, FindCase{"LikeEvery", false, u"%"},
                                         FindCase{"RegExAnywhere", true, u"7"},
                                         FindCase{"RegExAnchored", true, u"^1[0-4]$"},
                                         FindCase{"RegExNone", true, u"[a-z]"})),
    [](const auto& info) {
        return std::string(test::Name(std::get<0>(info.param))) + std::get<1>(info.param).name;
    });

TEST(FindByMatcherEdges, EmptyIndexNoMatcherAndTheCounters) {
    IndexStorage storage(Held::Ram);
    smart_ptr<Index_NotUnique> index = NewIndex(storage.file);
    index->Create();
    EXPECT_EQ(index->FindLike(Like(u"%").get(), 100), nullptr);
    EXPECT_EQ(index->FindRegEx(RegEx(u".").get(), 100), nullptr);
    index->AddRecord(Long(5).get(), 3);
    EXPECT_THROW(index->FindLike(nullptr, 100), xInternalError);
    EXPECT_THROW(index->FindRegEx(nullptr, 100), xInternalError);
    EXPECT_EQ(Ids(index->FindLike(Like(u"5").get(), 100)), (std::vector<REC_ID>{3}));
    // The scan reads and changes nothing: the index answers as before.
    EXPECT_EQ(index->get_RecordCount(), 1u);
    EXPECT_EQ(Ids(index->FindAsArraySet(Long(5).get(), 0xFFFFFFFFu)), (std::vector<REC_ID>{3}));
}

}  // namespace
}  // namespace brik
