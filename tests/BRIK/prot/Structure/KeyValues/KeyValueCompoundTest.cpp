// Compound keys: text forms with the key delimiter, the stricter key check, masks and their
// limits, deletion by mask, and the free functions on key structures.
#include "KeyValueKit.h"

namespace brik::kvtest {

namespace {

class CompoundTest : public KvFixture {
  protected:
    KeyValue_WithKey* MakeCompound(std::initializer_list<u32> codes = {kTypeULong, kTypeVarChar}) {
        return Make<KeyValue_WithKey>("ck", StructureOf(codes));
    }
};

TEST_F(CompoundTest, TextKeysNeedEveryPartAndTheirStringPartsAreChecked) {
    KeyValue_WithKey* kv = MakeCompound();
    kv->Insert(String("7:colour"), Str("red"));
    EXPECT_EQ(TextOf(kv->Get(String("7:colour"))), "red");
    EXPECT_EQ(kv->KeyToString(kv->MakeKey(String(" 7 : colour "))), std::string("7:colour").c_str());
    const std::string nullText = "KeyValue \"ck\" - unappropriated key \"\" (Key must not be NULL.).";
    const std::string k128(128, 'x');
    struct Case {
        std::string key;
        u32 code;
        std::string text;
    } cases[] = {
        {"7", 0x69507, nullText},
        {"7:colour:x", 0x69507, nullText},
        {"7:", 0x69507, "KeyValue \"ck\" - unappropriated key \"7:\" (Key must not be empty.)."},
        {"7:" + k128, 0x69507,
         "KeyValue \"ck\" - unappropriated key \"7:" + k128 + "\" (Any key part length must be less than 127 chars.)."},
        {"0:zero", 0, ""},
        {"7:" + std::string(127, 'y'), 0, ""},
    };
    for (const Case& c : cases) {
        const Failure f = FailureOf([&] { kv->Insert(String(c.key.c_str()), Long(1)); });
        EXPECT_EQ(f.code, c.code) << c.key;
        EXPECT_EQ(f.text, c.text) << c.key;
    }
    EXPECT_EQ(kv->Get(String("7")).get(), nullptr);
    EXPECT_EQ(kv->Get(String("7:colour:x")).get(), nullptr);
    EXPECT_EQ(FailureOf([&] { kv->Insert(Str("7:colour"), Long(1)); }).text,
              "KeyValue \"ck\" - unappropriated key \"7:colour\" (Key must be a compound value.).");
}

TEST_F(CompoundTest, MasksSelectLeadingPartsAndRefuseBadPatterns) {
    KeyValue_WithKey* kv = MakeCompound();
    for (const char* k : {"7:a", "7:b", "7:c", "8:a", "70:a"}) kv->Insert(String(k), Str(k));
    KeyValuePairs pairs = kv->GetByMask(String("7"), 0xFFFFFFFFu, 0);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(Utf8(kv->KeyToString(pairs[0].first)), "7:a");
    EXPECT_EQ(Utf8(kv->KeyToString(pairs[2].first)), "7:c");
    EXPECT_EQ(Utf8(pairs[1].second->get_VariantValue()->get_String()), "7:b");
    EXPECT_EQ(kv->GetByMask(kv->MakeKeyPattern(String("7")))->get_Count(), 3u);
    EXPECT_EQ(kv->GetByMask(kv->MakeKeyPattern(String("9"))).get(), nullptr);
    struct Case {
        const char* pattern;
        u32 code;
        std::string text;
    } cases[] = {
        {"7:", 0x69507, "KeyValue \"ck\" - unappropriated key \"7:\" (Key pattern must not be ended with key delimiter.)."},
        {"", 0x69507, "KeyValue \"ck\" - unappropriated key \"\" (Key pattern must not be empty.)."},
    };
    for (const Case& c : cases) {
        const Failure f = FailureOf([&] { kv->GetByMask(String(c.pattern), 10, 0); });
        EXPECT_EQ(f.code, c.code) << c.pattern;
        EXPECT_EQ(f.text, c.text) << c.pattern;
    }
    smart_ptr<I_Value> nullFirst = kv->MakeNewKeyByStructure();
    EXPECT_EQ(FailureOf([&] { kv->GetByMask(nullFirst); }).text, "\"Key mask: \":\"\" is not supported.");
}

TEST_F(CompoundTest, LimitAndOffsetChooseTheMatches) {
    KeyValue_WithKey* kv = MakeCompound();
    for (int i = 0; i < 10; ++i) kv->Insert(String(("5:n" + std::to_string(i)).c_str()), Long(i));
    kv->Insert(String("6:other"), Long(99));
    auto positions = [&](u32 limit, u32 offset) {
        std::vector<i32> got;
        for (const KeyValuePair& p : kv->GetByMask(String("5"), limit, offset))
            got.push_back(p.second->get_VariantValue()->get_Long());
        return got;
    };
    EXPECT_EQ(positions(3, 0), (std::vector<i32>{0, 1, 2}));
    EXPECT_EQ(positions(5, 8), (std::vector<i32>{8, 9}));
    EXPECT_TRUE(positions(5, 10).empty());
    EXPECT_TRUE(positions(0, 2).empty());
    EXPECT_EQ(positions(0xFFFFFFFFu, 0).size(), 10u);
    EXPECT_EQ(positions(20, 0).size(), 10u);
}

TEST_F(CompoundTest, DeleteByMaskCountsAndANullMaskEmptiesTheStore) {
    KeyValue_WithKey* kv = MakeCompound();
    for (const char* k : {"1:a", "2:a", "2:b", "3:a", "4:a"}) kv->Insert(String(k), Str(k));
    EXPECT_EQ(kv->DeleteByMask(String("2")), 2u);
    EXPECT_EQ(kv->get_PairCount(), 3u);
    EXPECT_EQ(kv->Get(String("2:a")).get(), nullptr);
    EXPECT_EQ(TextOf(kv->Get(String("3:a"))), "3:a");
    // The owner's form: a record id names the first part.
    Value_ulong record(4);
    kv->DeleteByMask(&record, nullptr);
    EXPECT_EQ(kv->get_PairCount(), 2u);
    EXPECT_EQ(kv->DeleteByMask(smart_ptr<I_Value>()), 2u);
    EXPECT_EQ(kv->get_PairCount(), 0u);
    kv->Insert(String("1:a"), Long(1));
    EXPECT_EQ(kv->GetRecID(kv->MakeKey(String("1:a"))), 1u);
    EXPECT_TRUE(DiagnoseOf(kv).ok);
}

TEST_F(CompoundTest, IntegerOnlyKeysFindNothingByMask) {
    KeyValue_WithKey* kv = MakeCompound({kTypeULong, kTypeULong});
    kv->Insert(String("1:2"), Long(12));
    kv->Insert(String("1:3"), Long(13));
    EXPECT_EQ(TextOf(kv->Get(String("1:3"))), "13");
    EXPECT_EQ(FailureOf([&] { kv->Insert(String("1:3"), Long(0)); }).code, 0x69509u);
    EXPECT_EQ(kv->GetByMask(kv->MakeKeyPattern(String("1"))).get(), nullptr);
    EXPECT_TRUE(kv->GetByMask(String("1"), 10, 0).empty());
    EXPECT_EQ(kv->DeleteByMask(String("1")), 0u);
    EXPECT_EQ(kv->get_PairCount(), 2u);
}

TEST(KeyStructureText, ParsesNumbersNamesAndRefusesOtherTypes) {
    smart_ptr<KeyStructure> byNumber = ParseKeyStructure(String("9, 20"), false, true);
    ASSERT_TRUE(byNumber);
    ASSERT_EQ(byNumber->get_Count(), 2u);
    EXPECT_EQ((*byNumber)[0], 9u);
    EXPECT_EQ((*byNumber)[1], 20u);
    smart_ptr<KeyStructure> byName = ParseKeyStructure(String("Unsigned Long, VarChar"), true, true);
    ASSERT_TRUE(byName);
    EXPECT_EQ((*byName)[0], 9u);
    EXPECT_EQ((*byName)[1], 20u);
    EXPECT_EQ(ParseKeyStructure(String(""), false, true).get(), nullptr);
    EXPECT_EQ(FailureOf([] { ParseKeyStructure(String("12"), false, true); }).text,
              "\"Type 12 as a KEY\" is not supported.");
    EXPECT_EQ(FailureOf([] { MakeKeyTemplate(*StructureOf({12}), nullptr, true); }).text,
              "\"This type as KEY\" is not supported.");
}

TEST(KeyText, ParseKeyCountsFieldsAndFormatKeyJoinsParts) {
    smart_ptr<I_Value> key = MakeKeyTemplate(*StructureOf({kTypeULong, kTypeVarChar}), nullptr, false);
    EXPECT_EQ(ParseKey(String("7::x"), key.get(), u':'), 3);
    EXPECT_EQ(Utf8(FormatKey(key.get(), u':')), "7:");
    smart_ptr<I_Value> other = MakeKeyTemplate(*StructureOf({kTypeULong, kTypeVarChar}), nullptr, false);
    EXPECT_EQ(ParseKey(String("a:"), other.get(), u'.'), 1);
    EXPECT_EQ(ParseKey(String(""), other.get(), u':'), 0);
    EXPECT_EQ(Utf8(FormatKey(nullptr, u':')), "");
}

}  // namespace

}  // namespace brik::kvtest
