// The string index of an indexed String field keeps key points (first values of the data pages it
// has read) that must follow every change of a page's first value: thousands of values in a random
// order, reindexed or inserted one by one, then removed, diagnose clean at every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../../Structure/Fields/Typed/TypedFieldKit.h"
#include "Indexes/Core/I_Index.h"
#include "Structure/Fields/ZField_String.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace string_key_points {

constexpr u32 kRecords = 2500;

class StringKeyPoints : public ::testing::Test {
  protected:
    void SetUp() override {
        schema->Create();
        field = smart_ptr<Schemed<ZString>>(new Schemed<ZString>("s", schema));
        MakeTyped(field, *t.table, kTypeString, 0x0002, Props({{u"maxlen", 40}}));
        for (u32 i = 1; i <= kRecords; ++i) texts.push_back(TextFor(i));
    }
    // Spread over the whole range, so later values land before earlier pages' first values.
    static std::string TextFor(u32 i) { return "v" + std::to_string(i * 7919u % 1000003u); }
    static smart_ptr<I_Value> Text(const std::string& text) {
        smart_ptr<I_Value> v(internal::CreateValue_String(0, 40, nullptr, false));
        v->put_String(String(text.c_str()));
        return v;
    }
    void Fill() {
        for (const std::string& text : texts)
            AddThroughBuffer(*t.table, [&] { field->get_Value(kForAdd)->put_String(String(text.c_str())); });
    }
    I_Index* Index() const { return dynamic_cast<FldStorage*>(field->get_FldStorage())->get_Index(); }
    void Reindex() { dynamic_cast<FldStorage*>(field->get_FldStorage())->Reindex(); }
    bool DiagnoseAll() const {
        for (u32 level = 0; level <= 5; ++level)
            if (!Index()->Diagnose(nullptr, level)) return false;
        return true;
    }
    // Removes every third record by its value, each checked by a search, then diagnoses.
    void RemoveSome() {
        I_Index* index = Index();
        for (u32 i = 1; i <= kRecords; i += 3) {
            smart_ptr<I_Value> v = Text(texts[i - 1]);
            index->DeleteRecord(v.get(), i);
            smart_ptr<I_RowSet> found = index->FindAsBitSet(v.get(), kRecords);
            ASSERT_TRUE(!found || !found->Include(i)) << texts[i - 1];
        }
        EXPECT_EQ(index->get_RecordCount(), kRecords - (kRecords + 2) / 3);
        EXPECT_TRUE(DiagnoseAll());
    }

    TypedTable t;
    smart_ptr<MemorySchema> schema{new MemorySchema()};
    smart_ptr<Schemed<ZString>> field;
    std::vector<std::string> texts;
};

TEST_F(StringKeyPoints, ReindexedIndexDiagnosesCleanAndRemoves) {
    Fill();
    Reindex();
    ASSERT_NE(Index(), nullptr);
    ASSERT_GT(Index()->get_DataPageCount(), 4u);
    EXPECT_TRUE(Index()->Diagnose(nullptr, 4));
    EXPECT_TRUE(DiagnoseAll());
    for (u32 i = 1; i <= kRecords; i += 97) {
        smart_ptr<I_RowSet> found = Index()->FindAsBitSet(Text(texts[i - 1]).get(), kRecords);
        ASSERT_TRUE(found && found->Include(i)) << texts[i - 1];
    }
    RemoveSome();
}

TEST_F(StringKeyPoints, ValuesAddedOneByOneDiagnoseCleanAndRemove) {
    Fill();
    Reindex();
    // Emptied, then every value inserted again in a random order through the index itself.
    I_Index* index = Index();
    ASSERT_NE(index, nullptr);
    for (u32 i = 1; i <= kRecords; ++i) index->DeleteRecord(Text(texts[i - 1]).get(), i);
    ASSERT_EQ(index->get_RecordCount(), 0u);
    std::vector<u32> order(kRecords);
    for (u32 i = 0; i < kRecords; ++i) order[i] = i + 1;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (u32 i : order) index->AddRecord(Text(texts[i - 1]).get(), i);
    EXPECT_EQ(index->get_RecordCount(), kRecords);
    EXPECT_TRUE(DiagnoseAll());
    RemoveSome();
}

}  // namespace string_key_points
}  // namespace brik::test
