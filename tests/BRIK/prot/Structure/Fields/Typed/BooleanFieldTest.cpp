// Boolean fields: one bit per record, NULL marks in the nulls bits, searches over the bits loaded
// whole, and the upgrade from one byte per record.
#include <gtest/gtest.h>

#include <vector>

#include "FileOfBits/FileOfBits.h"
#include "Sets/ArraySet.h"
#include "Interfaces/I_Method.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/ZField_Boolean.h"
#include "TypedFieldKit.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace boolean_fields {

std::vector<REC_ID> Items(const smart_ptr<I_RowSet>& rows) {
    std::vector<REC_ID> out;
    if (!rows) return out;
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) out.push_back(r);
    return out;
}

std::vector<u8> Bytes(LogicalFile_Imp* file) {
    std::vector<u8> out(static_cast<size_t>(file->get_Length()));
    if (!out.empty()) file->Read(reinterpret_cast<char*>(out.data()), 0, static_cast<u32>(out.size()));
    return out;
}

enum Cell { F, T, N };

class BooleanFields : public ::testing::Test {
  protected:
    smart_ptr<ZBoolean> Make(u16 flags) {
        return MakeTyped(smart_ptr<ZBoolean>(new ZBoolean(String("b"))), *t.table, 2, flags);
    }
    smart_ptr<I_Value> Bool(Cell c) {
        smart_ptr<I_Value> v(internal::CreateValue(2, 1));
        if (c == N) v->put_IsNull(true);
        else v->put_Boolean(c == T);
        return v;
    }
    // Records 1.. with the cells; the records listed in removed are deleted afterwards.
    void Fill(ZBoolean& f, std::initializer_list<Cell> cells, std::initializer_list<REC_ID> removed = {}) {
        for (Cell c : cells)
            AddThroughBuffer(*t.table, [&] {
                if (c == N) f.put_IsNull(true, kForAdd);
                else f.get_Value(kForAdd)->put_Boolean(c == T);
            });
        for (REC_ID r : removed) t.table->get_TableStorage()->RemoveRecord(r);
    }

    TypedTable t;
};

TEST_F(BooleanFields, BitsOfRecordsAndPastTheEnd) {
    auto f = Make(0);
    EXPECT_TRUE(f->get_Indexed());  // always on
    ASSERT_NE(f->get_BitFile(), nullptr);
    EXPECT_EQ(f->get_BitFile()->get_Length(), 0u);
    f->WriteValue(17, Bool(T).get());
    EXPECT_EQ(Bytes(f->get_BitFile()), (std::vector<u8>{0, 0, 1}));
    smart_ptr<I_Value> v = Bool(T);
    f->ReadValue(17, v.get());
    EXPECT_TRUE(v->get_Boolean());
    for (REC_ID r : {16u, 18u, 1000u, 0u}) {
        f->ReadValue(r, v.get());
        EXPECT_FALSE(v->get_Boolean()) << r;
        EXPECT_FALSE(v->get_IsNull());
    }
}

TEST_F(BooleanFields, ValuesPerRecordKeepNullsApartAndTakeABitEach) {
    auto f = Make(1);
    Fill(*f, {T, N, F, T, T, F, N, T, T});
    const Cell expected[] = {T, N, F, T, T, F, N, T, T};
    for (u32 i = 0; i < 9; ++i) {
        f->LoadValue(i + 1);
        EXPECT_EQ(f->get_IsNull(), expected[i] == N) << i;
        if (expected[i] != N) {
            EXPECT_EQ(f->get_Value()->get_Boolean(), expected[i] == T) << i;
        }
        EXPECT_FALSE(f->get_IsDirty());
    }
    // Nine records take two bytes, not a byte each.
    EXPECT_EQ(f->get_BitFile()->get_Length(), 2u);
    // An update keeps the record's old value once.
    ASSERT_TRUE(t.table->put_RecID(1));
    f->get_Value(kForUpdate)->put_Boolean(false);
    EXPECT_TRUE(f->get_OldValue(1)->get_Boolean());
}

TEST_F(BooleanFields, SearchesOverTheBits) {
    auto f = Make(1);
    // 1 T, 2 F, 3 NULL, 4 F (deleted), 5 F, 6 T (deleted), 7 T, 8 NULL, 9 F
    Fill(*f, {T, F, N, F, F, T, T, N, F}, {4, 6});
    struct Row {
        const char* what;
        smart_ptr<I_RowSet> rows;
        std::vector<REC_ID> expected;
    };
    const Row rows[] = {
        {"FindValue(true)", f->FindValue(Bool(T).get(), nullptr), {1, 7}},
        {"FindValue(false)", f->FindValue(Bool(F).get(), nullptr), {2, 5, 9}},
        {"FindValue(NULL)", f->FindValue(Bool(N).get(), nullptr), {3, 8}},
        {"FindNotValue(true)", f->FindNotValue(Bool(T).get(), nullptr), {2, 5, 9}},
        {"FindNotValue(false)", f->FindNotValue(Bool(F).get(), nullptr), {1, 7}},
        {"FindNotValue(NULL)", f->FindNotValue(Bool(N).get(), nullptr), {1, 2, 5, 7, 9}},
        {"FindNotNulls", f->FindNotNulls(nullptr), {1, 2, 5, 7, 9}},
    };
    for (const Row& row : rows) EXPECT_EQ(Items(row.rows), row.expected) << row.what;

    smart_ptr<ArraySet> some(new ArraySet(3));
    for (REC_ID r : {2u, 3u, 7u}) some->Append(r);
    smart_ptr<I_RowSet> selection = MakeNewRowSet(smart_ptr<I_Set>(some.get()));
    EXPECT_EQ(Items(f->FindValue(Bool(F).get(), selection.get())), (std::vector<REC_ID>{2}));
    smart_ptr<I_RowSet> asArray = f->FindValueAsArraySet(Bool(T).get(), nullptr, 10);
    ASSERT_TRUE(asArray);
    EXPECT_EQ(asArray->get_Kind(), 2u);
    EXPECT_EQ(Items(asArray), (std::vector<REC_ID>{1, 7}));

    u32 count = 99;
    EXPECT_TRUE(f->ValueExists(Bool(F).get(), nullptr, &count));
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(f->ValueExists(Bool(N).get(), nullptr, &count));
    EXPECT_EQ(count, 2u);
}

TEST_F(BooleanFields, NotNullableAndEmptyTables) {
    auto f = Make(0);
    EXPECT_FALSE(f->FindValue(Bool(T).get(), nullptr));  // no records: null
    u32 count = 7;
    EXPECT_FALSE(f->ValueExists(Bool(T).get(), nullptr, &count));
    EXPECT_EQ(count, 0u);
    Fill(*f, {T, F});
    EXPECT_FALSE(f->FindValue(Bool(N).get(), nullptr));
    count = 7;
    EXPECT_FALSE(f->ValueExists(Bool(N).get(), nullptr, &count));
    EXPECT_EQ(count, 0u);
    // Bits of a file longer than the records are no records.
    f->WriteValue(12, Bool(T).get());
    EXPECT_EQ(Items(f->FindValue(Bool(T).get(), nullptr)), (std::vector<REC_ID>{1}));
    EXPECT_EQ(Items(f->FindValue(Bool(F).get(), nullptr)), (std::vector<REC_ID>{2}));
}

TEST_F(BooleanFields, DroppingTheIndexIsOnlyAWarning) {
    auto f = Make(0);
    WarningsCapture warnings;
    f->put_Indexed(false);
    EXPECT_TRUE(f->get_Indexed());
    EXPECT_EQ(warnings.Lines(), (std::vector<std::string>{"Drop indexed ignored : t.b must be always indexed."}));
}

TEST_F(BooleanFields, ByteStorageBecomesBits) {
    auto f = Make(0);
    Fill(*f, {F, F, F, F});
    // The older layout: one byte per record in the value file.
    LogicalFile_Imp* old = f->get_FldStorage() ? dynamic_cast<FldStorage*>(f->get_FldStorage())->get_ValueFile() : nullptr;
    ASSERT_NE(old, nullptr);
    const char bytes[] = {0, 1, 5, 0};
    old->put_Length(0);
    old->Write(bytes, 0, 4);
    f->ConvertToBitStorage();
    ASSERT_NE(f->get_BitFile(), nullptr);
    EXPECT_NE(static_cast<LogicalFile_Imp*>(f->get_BitFile()), old);
    EXPECT_EQ(Bytes(f->get_BitFile()), (std::vector<u8>{0x06}));
    const Cell expected[] = {F, T, T, F};
    for (u32 i = 0; i < 4; ++i) {
        f->LoadValue(i + 1);
        EXPECT_EQ(f->get_Value()->get_Boolean(), expected[i] == T) << i;
    }
    EXPECT_EQ(Items(f->FindValue(Bool(T).get(), nullptr)), (std::vector<REC_ID>{2, 3}));
}

}  // namespace boolean_fields
}  // namespace brik::test

namespace brik::test {
namespace boolean_fields {

// A formula that is true for every third record.
class EveryThird : public I_Method {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(EveryThird)
  public:
    const String& get_Text() const override { return mText; }
    void put_Text(const String&) override {}
    void put_Text(const char16_t*) override {}
    bool get_IsCompiled() override { return true; }
    i32 get_Level() override { return 0; }
    u32 get_Kind() const override { return 0; }
    void put_Kind(u32) override {}
    void Invalidate() override {}
    void ResetValues() override {}
    bool Compile() override { return true; }
    void CalcValue(u32 r, I_Value* value) override {
        value->put_IsNull(false);
        value->put_Boolean(r % 3 == 0);
    }
    bool get_IsDirty() const override { return false; }
    bool UsesField(smart_ptr<I_Field>) const override { return false; }
    void put_Field(smart_ptr<I_Field>) override {}
    void put_ReadMode(bool) override {}
    String get_Description(i32) override { return mText; }
    String mText;
};

TEST_F(BooleanFields, CalculatedFieldIsSearchedByItsValues) {
    auto f = Make(0x0020);
    ASSERT_TRUE(f->get_IsMethod());
    dynamic_cast<FldStorage*>(f->get_FldStorage())->put_Method(smart_ptr<I_Method>(new EveryThird()));
    Fill(*f, {F, F, F, F, F, F, F}, {6});
    EXPECT_EQ(Items(f->FindValue(Bool(T).get(), nullptr)), (std::vector<REC_ID>{3}));
    EXPECT_EQ(Items(f->FindValue(Bool(F).get(), nullptr)), (std::vector<REC_ID>{1, 2, 4, 5, 7}));
}

}  // namespace boolean_fields
}  // namespace brik::test
