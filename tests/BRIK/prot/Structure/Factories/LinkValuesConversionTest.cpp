// Converting between binary links and links on values over tables in memory: the key and pointer
// fields a conversion fills, and a round trip of 100,000 linked records that keeps every pair.
#include <gtest/gtest.h>

#include <vector>

#include "CrashSeeds.h"
#include "FieldHelpers/FieldHelpers.h"
#include "LinkTestDatabase.h"
#include "Services/Seams/FieldConstraints.h"
#include "Structure/Factories/LinkConversion.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Structure/Tables/Table.h"

namespace brik::test {
namespace {

class FileNumberedDatabase : public LinkTestDatabase {
  public:
    using LinkTestDatabase::LinkTestDatabase;
    u32 GetNextFileID(bool temporary) override { return temporary ? mNextTemporaryFile-- : mNextFile++; }
    u32 mNextFile = 1;
    u32 mNextTemporaryFile = 0xFFFFFFFFu;
};

class LinkValuesConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        schema = smart_ptr<MemorySchema>(new MemorySchema());
        db = smart_ptr<FileNumberedDatabase>(new FileNumberedDatabase(smart_ptr<I_Schema>(schema.get())));
        one = MakeMemoryTable(db.get(), "one", 3);
        many = MakeMemoryTable(db.get(), "many", 4);
        db->AddTable(one);
        db->AddTable(many);
    }
    void TearDown() override {
        for (auto& l : binaries) l->Close();
        binaries.clear();
        values.clear();
        one = nullptr;
        many = nullptr;
        db->Forget();
    }
    Field_Imp* Long(Table& t, const char* name, u16 flags) {
        smart_ptr<I_Field> f = t.CreateField(String(name), kTypeLong, flags, nullptr);
        return dynamic_cast<Field_Imp*>(f.get());
    }
    Binary_Link_Imp* Binary(const char* name) {
        smart_ptr<Binary_Link_Imp> l(new Binary_Link_1M(smart_ptr<I_Database>(db.get()), ++nextLink, String(name), one.get(),
                                                        many.get(), kOnDelete_SetNull, kStorage_RAM, true, 0));
        l->Create();
        binaries.push_back(l);
        return l.get();
    }
    Link_On_Values* Values(const char* name, Field_Imp* key, Field_Imp* ptr) {
        smart_ptr<Link_On_Values> l(new Link_On_Values(smart_ptr<I_Database>(db.get()), ++nextLink, String(name), key, ptr,
                                                       kOnDelete_SetNull, kOnUpdate_SetNull, false, true));
        values.push_back(l);
        return l.get();
    }
    static void AddRecords(Table& t, u32 n, const std::function<void(u32)>& fill) {
        for (u32 i = 1; i <= n; ++i) {
            t.SetBlank(kForAdd);
            fill(i);
            t.AddRecord();
        }
    }
    static i64 Read(Field_Imp* f, REC_ID r) {
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        f->ReadValue(r, v.get());
        return v->get_IsNull() ? -1 : static_cast<i64>(v->get_Long());
    }

    CrashKernel kernel;
    smart_ptr<MemorySchema> schema;
    smart_ptr<FileNumberedDatabase> db;
    smart_ptr<Table> one, many;
    std::vector<smart_ptr<Binary_Link_Imp>> binaries;
    std::vector<smart_ptr<Link_On_Values>> values;
    u32 nextLink = 0;
};

TEST_F(LinkValuesConversionTest, OneToManyIntoValuesFillsKeysAndPointers) {
    Field_Imp* key = Long(*one, "k", kFldNullable | 0x0002 | 0x0004);
    Field_Imp* ptr = Long(*many, "p", kFldNullable | 0x0002);
    AddRecords(*one, 3, [&](u32 i) { key->get_Value(kForAdd)->put_Long(static_cast<i32>(100 + i)); });
    AddRecords(*many, 5, [&](u32) { ptr->put_IsNull(true, kForAdd); });
    Binary_Link_Imp* binary = Binary("b");
    binary->LinkRecords({1, 1});
    binary->LinkRecords({1, 2});
    binary->LinkRecords({3, 4});
    Link_On_Values* link = Values("v", key, ptr);
    link->CopyLinksFrom(binary);
    EXPECT_EQ((std::vector<i64>{Read(key, 1), Read(key, 2), Read(key, 3)}), (std::vector<i64>{1, 2, 3}));
    std::vector<i64> pointers;
    for (REC_ID r = 1; r <= 5; ++r) pointers.push_back(Read(ptr, r));
    EXPECT_EQ(pointers, (std::vector<i64>{1, 1, -1, 3, -1}));
    // The key field is indexed again after its copy.
    EXPECT_TRUE(key->get_Indexed());
    // A target that links already is refused and left as it was.
    EXPECT_THROW(link->CopyLinksFrom(binary), xLinkError);
    EXPECT_EQ(Read(ptr, 4), 3);
}

// Index constraints that cannot be made: an index that cannot be built again after a copy.
class UnbuildableIndexes {
  public:
    UnbuildableIndexes() {
        FieldConstraintHooks hooks;
        hooks.add = [](I_Table*, const String&, u32, i32, bool, smart_ptr<I_PropertyContainer>) -> smart_ptr<I_Unknown> {
            throw xOSFileError(0x59112, "disk full");
        };
        hooks.find = [](I_Table*, I_Field*, u32) -> smart_ptr<I_Unknown> { return nullptr; };
        hooks.remove = [](I_Table*, I_Unknown*) {};
        SetFieldConstraintHooks(&hooks);
    }
    ~UnbuildableIndexes() { InstallTableConstraintHooks(); }
    UnbuildableIndexes(const UnbuildableIndexes&) = delete;
    UnbuildableIndexes& operator=(const UnbuildableIndexes&) = delete;
};

TEST_F(LinkValuesConversionTest, KeyFieldThatCannotBeIndexedAgainFailsTheConversion) {
    Field_Imp* key = Long(*one, "k", kFldNullable | kFldIndexed);
    Field_Imp* ptr = Long(*many, "p", kFldNullable | kFldIndexed);
    AddRecords(*one, 2, [&](u32 i) { key->get_Value(kForAdd)->put_Long(static_cast<i32>(100 + i)); });
    AddRecords(*many, 2, [&](u32) { ptr->put_IsNull(true, kForAdd); });
    Binary_Link_Imp* binary = Binary("b");
    binary->LinkRecords({2, 1});
    Link_On_Values* link = Values("v", key, ptr);
    {
        UnbuildableIndexes failing;
        // A key left without its index must not pass for a finished conversion.
        try {
            link->CopyLinksFrom(binary);
            ADD_FAILURE() << "conversion reported success over an unindexed key field";
        } catch (const xOSFileError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x59112u);
        }
    }
    EXPECT_FALSE(key->get_Indexed());
}

TEST_F(LinkValuesConversionTest, ObjectPointersFromKeyAndPointerValues) {
    Field_Imp* key = Long(*one, "k", kFldNullable | 0x0002 | 0x0004);
    Field_Imp* ptr = Long(*many, "p", kFldNullable);
    AddRecords(*one, 3, [&](u32 i) { key->get_Value(kForAdd)->put_Long(static_cast<i32>(10 * i)); });
    const std::vector<i32> pointers = {20, 10, 0, 99, -1, 20};
    AddRecords(*many, 6, [&](u32 i) {
        if (pointers[i - 1] < 0) ptr->put_IsNull(true, kForAdd);
        else ptr->get_Value(kForAdd)->put_Long(pointers[i - 1]);
    });
    smart_ptr<I_Field> f = CreateObjectPtr(smart_ptr<I_Table>(many.get()), String("op"), smart_ptr<I_Table>(one.get()),
                                           kOnDelete_SetNull, kFldNullable, String("op_link"));
    auto* objectPtr = dynamic_cast<Field_Imp*>(f.get());
    ASSERT_NE(objectPtr, nullptr);
    FillObjectPtrFromValues(objectPtr, key, ptr);
    std::vector<i64> got;
    for (REC_ID r = 1; r <= 6; ++r) got.push_back(Read(objectPtr, r));
    EXPECT_EQ(got, (std::vector<i64>{2, 1, 0, -1, -1, 2}));
    EXPECT_TRUE(ptr->get_Indexed());
    EXPECT_FALSE(objectPtr->get_Unique());
}

TEST_F(LinkValuesConversionTest, RoundTripOfAHundredThousandRecordsKeepsEveryPair) {
    constexpr u32 kCount = 100000;
    Field_Imp* key = Long(*one, "k", kFldNullable | 0x0002 | 0x0004);
    Field_Imp* ptr = Long(*many, "p", kFldNullable | 0x0002);
    AddRecords(*one, kCount, [&](u32 i) { key->get_Value(kForAdd)->put_Long(static_cast<i32>(i * 7)); });
    // Record i of the many-table points to one-record (i * 13) mod n + 1; every 10th has none.
    auto partner = [](u32 i) { return i % 10 == 0 ? 0u : (i * 13u) % kCount + 1u; };
    AddRecords(*many, kCount, [&](u32 i) {
        if (partner(i) == 0) ptr->put_IsNull(true, kForAdd);
        else ptr->get_Value(kForAdd)->put_Long(static_cast<i32>(partner(i) * 7));
    });
    Link_On_Values* source = Values("v", key, ptr);
    Binary_Link_Imp* binary = Binary("b");
    binary->CopyLinksFrom(source);
    EXPECT_EQ(binary->get_Count(), kCount - kCount / 10);

    Field_Imp* key2 = Long(*one, "k2", kFldNullable | 0x0002 | 0x0004);
    Field_Imp* ptr2 = Long(*many, "p2", kFldNullable | 0x0002);
    Link_On_Values* back = Values("v2", key2, ptr2);
    back->CopyLinksFrom(binary);
    u32 wrong = 0;
    for (REC_ID r = 1; r <= kCount; ++r) {
        const i64 expected = partner(r) == 0 ? -1 : static_cast<i64>(partner(r));
        if (Read(ptr2, r) != expected || Read(key2, r) != static_cast<i64>(r)) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace brik::test
