#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HashKit.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_Registry.h"

namespace brik {
namespace {

using index_test::FakeField;
using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::kTwinA;
using index_test::kTwinB;
using index_test::NewHash;
using index_test::Text;

u32 HashOfText(const char* bytes) { return Index_Hash::HashBytes(bytes, static_cast<u32>(std::strlen(bytes))); }

TEST(HashOfBytes, KnownInputs) {
    EXPECT_EQ(HashOfText("abc"), 0xD12FEB97u);
    EXPECT_EQ(Index_Hash::HashBytes(nullptr, 0), 0xA7EA466Du);
    // The twins of the tests below really share a hash.
    EXPECT_EQ(Index_Hash::HashOf(Text(kTwinA).get()), Index_Hash::HashOf(Text(kTwinB).get()));
}

// Around the block size every byte reaches the hash: a byte left out of the tail or of a block
// would let two inputs collide that differ only there.
TEST(HashOfBytes, EveryByteCounts) {
    for (u32 length : {1u, 4u, 8u, 11u, 12u, 13u, 24u, 25u}) {
        std::vector<u8> bytes(length, 0x41);
        const u32 base = Index_Hash::HashBytes(bytes.data(), length);
        for (u32 j = 0; j < length; ++j) {
            std::vector<u8> changed = bytes;
            changed[j] = 0x42;
            EXPECT_NE(Index_Hash::HashBytes(changed.data(), length), base) << "length " << length << " byte " << j;
        }
    }
}

TEST(HashOfBytes, CompoundValueHashesAsNoBytes) {
    internal::RegisterStandardValues();
    smart_ptr<ValueParts> parts(new ValueParts());
    parts->AddItem(Text(u"abc").get());
    smart_ptr<I_Value> compound(CreateValueCompound(parts));
    EXPECT_EQ(Index_Hash::HashOf(compound.get()), 0xA7EA466Du);
}

class HashIndex : public ::testing::TestWithParam<Held> {
  protected:
    void Make(bool unique) {
        storage = std::make_unique<IndexStorage>(GetParam());
        index = NewHash(storage->file, field.get(), unique);
        index->Create();
    }
    void Put(REC_ID r, const std::u16string& text) {
        field->values[r] = text;
        index->AddRecord(Text(text).get(), r);
    }
    std::vector<REC_ID> Find(const std::u16string& text) { return Ids(index->FindAsArraySet(Text(text).get(), 0xFFFFFFFFu)); }

    smart_ptr<FakeField> field{new FakeField};
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_Hash> index;
};

TEST_P(HashIndex, EqualHashesFindOnlyTheirOwnRecords) {
    Make(false);
    Put(1, kTwinA);
    Put(2, kTwinB);
    Put(3, kTwinA);
    Put(4, kTwinB);
    Put(5, u"other");
    // One page entry for the twins' hash, one for the other value.
    EXPECT_EQ(index->get_ValueCount(), 2u);
    EXPECT_EQ(index->get_RecordCount(), 5u);
    EXPECT_EQ(Find(kTwinA), (std::vector<REC_ID>{1, 3}));
    EXPECT_EQ(Find(kTwinB), (std::vector<REC_ID>{2, 4}));
    EXPECT_EQ(Find(u"absent"), (std::vector<REC_ID>{}));
    u32 count = 0;
    EXPECT_TRUE(index->FindCount(Text(kTwinB).get(), &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Ids(index->FindAsBitSet(Text(kTwinA).get(), 10)), (std::vector<REC_ID>{1, 3}));
    EXPECT_EQ(index->FindSingleValue(Text(kTwinB).get()), 2u);
    // A limit bounds what the page gives before the check, as the page search does.
    EXPECT_EQ(Ids(index->FindAsArraySet(Text(kTwinA).get(), 1)), (std::vector<REC_ID>{1}));

    index->DeleteRecord(Text(kTwinA).get(), 1);
    EXPECT_EQ(Find(kTwinA), (std::vector<REC_ID>{3}));
    EXPECT_EQ(Find(kTwinB), (std::vector<REC_ID>{2, 4}));
    index->DeleteRecord(Text(kTwinA).get(), 3);
    EXPECT_EQ(Find(kTwinA), (std::vector<REC_ID>{}));
    EXPECT_FALSE(index->FindCount(Text(kTwinA).get(), &count));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));

    // Reopened, the stored hashes answer alike.
    index->Close();
    index = NewHash(storage->Reopened(), field.get(), false);
    index->Open();
    EXPECT_EQ(Find(kTwinB), (std::vector<REC_ID>{2, 4}));
    EXPECT_EQ(Find(u"other"), (std::vector<REC_ID>{5}));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(HashIndex, UniqueRefusesAnEqualValueAndTakesATwin) {
    Make(true);
    Put(1, kTwinA);
    try {
        Put(2, kTwinA);
        ADD_FAILURE() << "an equal value was taken";
    } catch (xIndexError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83504u);
    }
    Put(2, kTwinB);
    EXPECT_EQ(index->get_RecordCount(), 2u);
    EXPECT_EQ(Find(kTwinA), (std::vector<REC_ID>{1}));
    EXPECT_EQ(Find(kTwinB), (std::vector<REC_ID>{2}));
    // Once the one record of the value is found, the rest of the hash's records are not read.
    field->reads = 0;
    EXPECT_EQ(Find(kTwinA), (std::vector<REC_ID>{1}));
    EXPECT_EQ(field->reads, 1u);
}

TEST_P(HashIndex, OnlyTheRangeOfEverythingIsAnswered) {
    Make(false);
    Put(1, kTwinA);
    Put(2, u"b");
    Put(3, u"c");
    smart_ptr<Range> open(MakeNewRange(false, nullptr, nullptr, false));
    EXPECT_EQ(Ids(index->FindAsBitSet(open.get(), 10)), (std::vector<REC_ID>{1, 2, 3}));
    for (bool leftIn : {true, false}) {
        smart_ptr<Range> half(MakeNewRange(leftIn, nullptr, nullptr, !leftIn));
        try {
            index->FindAsBitSet(half.get(), 10);
            ADD_FAILURE() << "a range inclusive at one end was answered";
        } catch (xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_EQ(index_test::Utf8(e.get_Param(1)), "FindAsBitSet(range) for hash-index");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, HashIndex, ::testing::Values(Held::Ram, Held::Disk, Held::Cached, Held::CachedForeign),
                         [](const auto& info) { return std::string(test::Name(info.param)); });

struct Refusal {
    const char* text;
    std::function<void(Index_Hash&)> call;
};

TEST(HashIndexRefusals, EachNamesItsOperationAndChangesNothing) {
    IndexStorage storage(Held::Ram);
    smart_ptr<FakeField> field(new FakeField);
    smart_ptr<Index_Hash> index = NewHash(storage.file, field.get(), false);
    index->Create();
    field->values[1] = u"abc";
    index->AddRecord(Text(u"abc").get(), 1);
    smart_ptr<Range> bounded(MakeNewRange(true, Text(u"a"), Text(u"z"), true));
    smart_ptr<IndexValueArray> values(new IndexValueArray());
    values->AddItem(Text(u"abc").get());
    smart_ptr<RangeList> ranges(new RangeList());
    ranges->AddItem(bounded.get());
    const Refusal refusals[] = {
        {"Using IndexIterator for hash-index", [](Index_Hash& i) { i.CreateIterator(); }},
        {"FindAsBitSet(values, ranges) for hash-index", [&](Index_Hash& i) { i.FindAsBitSet(values, ranges, 9); }},
        {"FindAsBitSet(ranges) for hash-index", [&](Index_Hash& i) { i.FindAsBitSet(ranges, 9); }},
        {"FindAsBitSet(values) for hash-index", [&](Index_Hash& i) { i.FindAsBitSet(values, 9); }},
        {"FindAsBitSet(range) for hash-index", [&](Index_Hash& i) { i.FindAsBitSet(bounded.get(), 9); }},
        {"FindAsBitSet(range) for hash-index", [](Index_Hash& i) { i.FindAsBitSet(static_cast<const Range*>(nullptr), 9); }},
        {"FindAsArraySet(range) for hash-index", [&](Index_Hash& i) { i.FindAsArraySet(bounded.get(), 9); }},
        {"FindFirstN for hash-index", [](Index_Hash& i) { i.FindFirstN(3, 0); }},
        {"FindStartsWith for hash-index", [](Index_Hash& i) { i.FindStartsWith(Text(u"a").get(), 9); }},
        {"FindEndsWith for hash-index", [](Index_Hash& i) { i.FindEndsWith(Text(u"a").get(), 9); }},
        {"FindContains for hash-index", [](Index_Hash& i) { i.FindContains(Text(u"a").get(), 9); }},
        {"FindLike for hash-index", [](Index_Hash& i) { i.FindLike(nullptr, 9); }},
        {"FindRegEx for hash-index", [](Index_Hash& i) { i.FindRegEx(nullptr, 9); }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        try {
            r.call(*index);
            ADD_FAILURE() << "answered";
        } catch (xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_EQ(index_test::Utf8(e.get_Param(1)), r.text);
        }
    }
    EXPECT_EQ(index->get_RecordCount(), 1u);
    EXPECT_EQ(Ids(index->FindAsArraySet(Text(u"abc").get(), 9)), (std::vector<REC_ID>{1}));
}

TEST(HashIndexKind, AnswersAsAHashedIndexOfTheFieldsType) {
    IndexStorage storage(Held::Ram);
    smart_ptr<FakeField> field(new FakeField);
    smart_ptr<Index_Hash> index = NewHash(storage.file, field.get(), true);
    EXPECT_TRUE(index->get_IsHashed());
    EXPECT_TRUE(index->get_IsUnique());
    EXPECT_FALSE(index->get_UniqueValues());
    EXPECT_EQ(index->get_ValueTemplate()->get_Type(), kTypeULong);
    EXPECT_EQ(index->get_FieldValueTemplate()->get_Type(), kTypeString);
    EXPECT_EQ(index->get_FieldCount(), 1u);
    EXPECT_NE(index->get_KeyPoints(), nullptr);
    // A NULL value counts its record and stores nothing.
    index->Create();
    smart_ptr<I_Value> null(new Value_string_null(40, nullptr));
    null->put_IsNull(true);
    index->AddRecord(null.get(), 1);
    EXPECT_EQ(index->get_RecordCount(), 1u);
    EXPECT_EQ(index->get_DataPageCount(), 0u);
}

// A field whose read fails: the error reaches the caller and the next search still compares with
// its own value.
TEST(HashIndexFieldErrors, ReadErrorsPassThrough) {
    IndexStorage storage(Held::Ram);
    smart_ptr<FakeField> field(new FakeField);
    smart_ptr<Index_Hash> index = NewHash(storage.file, field.get(), false);
    index->Create();
    field->values[1] = u"abc";
    index->AddRecord(Text(u"abc").get(), 1);
    index->AddRecord(Text(u"lost").get(), 2);  // the field holds no value for record 2
    EXPECT_THROW(index->FindAsArraySet(Text(u"lost").get(), 9), xFeatureError);
    EXPECT_EQ(Ids(index->FindAsArraySet(Text(u"abc").get(), 9)), (std::vector<REC_ID>{1}));
    // An index that serves no field cannot tell its collisions apart.
    smart_ptr<Index_Hash> fieldless = NewHash(smart_ptr<I_File>(new File_RAM()), nullptr, false);
    fieldless->Create();
    fieldless->AddRecord(Text(u"abc").get(), 1);
    EXPECT_THROW(fieldless->FindAsArraySet(Text(u"abc").get(), 9), xFeatureError);
}

}  // namespace
}  // namespace brik
