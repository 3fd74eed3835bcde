// Field storages: the files of a column, NULL bits, the index, and the masters that move values.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Values/Binary/Value_Raw.h"
#include "Interfaces/I_File_Embedded.h"
#include "ScratchFolder.h"
#include "Services/Logs/KernelLogs.h"
#include "Sets/BitSet.h"
#include "StoredTableKit.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::test {
namespace {

// A table in memory with n records (made before any field).
class Table {
  public:
    explicit Table(u32 records)
        : mDb(new FakeDatabase()), mTable(new FakeTable(mDb.get(), 12, "t", 1, kTableStorage_RAM)) {
        mTable->Storage().Create();
        if (records) mTable->Storage().FillAll(records);
    }
    ~Table() { mTable->Storage().Close(); }

    FakeField& Add(const char* name, I_Value* value, u16 flags, bool boolean = false) {
        FakeField* f = mTable->AddField(name, smart_ptr<I_Value>(value), flags, boolean);
        f->Storage().Create();
        return *f;
    }
    FakeTable& T() const { return *mTable; }
    FakeDatabase& Db() const { return *mDb; }

  private:
    smart_ptr<FakeDatabase> mDb;
    smart_ptr<FakeTable> mTable;
};

i32 ReadLong(FakeField& f, REC_ID r, bool* isNull = nullptr) {
    Value_long_null v;
    f.Master().Read(r, &v);
    if (isNull) *isNull = v.get_IsNull();
    return v.get_Long();
}

void WriteLong(FakeField& f, REC_ID r, i32 value, bool null = false) {
    Value_long_null v;
    v.put_Long(value);
    v.put_IsNull(null);
    f.Master().Write(r, &v);
}

TEST(FldStorage, FieldAddedToATableOfRecords) {
    struct Case {
        u16 flags;
        bool nulls;
        bool index;
    } cases[] = {{0, false, false},
                 {kFldIndexed, false, true},
                 {kFldNullable, true, false},
                 {kFldNullable | kFldIndexed, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Table t(1000);
        FakeField& f = t.Add("v", new Value_long_null(), c.flags);
        EXPECT_EQ(StoredBytes(*f.Storage().get_ValueFile()), std::vector<u8>(4000, 0));
        ASSERT_EQ(f.Index() != nullptr, c.index);
        if (c.index) {
            EXPECT_EQ(f.Index()->get_RecordCount(), 1000u);
            if (!c.nulls) {
                Value_long blank(0);
                smart_ptr<I_RowSet> found = f.Index()->FindAsBitSet(static_cast<const I_Value*>(&blank), 1000);
                ASSERT_TRUE(found);
                EXPECT_EQ(found->get_Count(), 1000u);
            }
            EXPECT_EQ(f.get_IndexName().compare(String(u"t_v_idx")), 0);
            EXPECT_EQ(t.Db().mIndexes.size(), 1u);
        }
        bool isNull = false;
        for (REC_ID r : {1u, 500u, 1000u}) {
            ReadLong(f, r, &isNull);
            EXPECT_EQ(isNull, c.nulls) << r;
        }
        smart_ptr<BitSet> nulls = f.Master().FindNulls();
        EXPECT_EQ(nulls ? nulls->get_Count() : 0u, c.nulls ? 1000u : 0u);
    }
}

TEST(FldStorage, MakeNullableKeepsWhatIsThereAndAddsNoNulls) {
    Table t(20);
    FakeField& f = t.Add("v", new Value_long(0), 0);
    for (REC_ID r = 1; r <= 20; ++r) WriteLong(f, r, static_cast<i32>(r) * 10);
    for (REC_ID r = 5; r <= 10; ++r) t.T().Storage().RemoveRecord(r);
    f.Storage().MakeNullable();
    // The master follows the nullable flag as the field would make it again.
    f.mMaster = smart_ptr<I_FldStorageMaster>(
        MakeFldStorageMaster(kTypeLong, true, false, smart_ptr<I_FldStorage>(f.mStorage.get())));
    smart_ptr<BitSet> nulls = f.Master().FindNulls();
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->get_Count(), 0u);
    EXPECT_EQ(nulls->get_MaxValue(), 20u);
    EXPECT_EQ(f.Storage().get_NullsFile()->get_Length(), 3u);  // by the physical count, not the 14 records
    bool isNull = true;
    EXPECT_EQ(ReadLong(f, 20, &isNull), 200);
    EXPECT_FALSE(isNull);
    // NULL bits of high records survive a second MakeNullable on a table with holes.
    WriteLong(f, 20, 0, true);
    WriteLong(f, 17, 0, true);
    f.Storage().MakeNullable();
    ReadLong(f, 20, &isNull);
    EXPECT_TRUE(isNull);
    ReadLong(f, 17, &isNull);
    EXPECT_TRUE(isNull);
    EXPECT_EQ(f.Master().FindNulls()->get_Count(), 2u);
    f.Storage().MakeNotNullable();
    EXPECT_EQ(f.Storage().get_NullsFile(), nullptr);
}

TEST(FldStorage, NullValueStillWritesItsSlot) {
    Table t(0);
    FakeField& f = t.Add("v", new Value_long_null(), kFldNullable);
    WriteLong(f, 1, 0x11223344);
    EXPECT_EQ(f.Storage().get_ValueFile()->Read_long(0), 0x11223344);
    // The NULL value's own bytes replace the old ones.
    WriteLong(f, 1, 0x11223344, true);
    EXPECT_EQ(f.Storage().get_ValueFile()->Read_long(0), 0);
    bool isNull = false;
    ReadLong(f, 1, &isNull);
    EXPECT_TRUE(isNull);
    WriteLong(f, 3, 7);
    EXPECT_EQ(f.Storage().get_ValueFile()->Read_long(8), 7);  // record r at (r - 1) x S
    EXPECT_EQ(ReadLong(f, 3, &isNull), 7);
    EXPECT_FALSE(isNull);
}

TEST(FldStorage, FixedBinaryLengthIsChecked) {
    Table t(0);
    FakeField& f = t.Add("b", new Value_fixedbinary(8, 2), 0);
    ASSERT_EQ(f.get_Value()->get_StorageSize(), 10u);
    const char data[] = "ABCDEFGH";
    Value_fixedbinary in(8, 2);
    in.put_ByteLength(8);
    std::copy(data, data + 8, const_cast<char*>(in.begin()));
    f.Master().Write(1, &in);
    Value_fixedbinary out(8, 2);
    EXPECT_EQ(f.Master().Read(1, &out), 10u);
    EXPECT_EQ(std::string(out.begin(), out.end()), "ABCDEFGH");

    f.Storage().get_ValueFile()->Write_ushort(0, 9);
    try {
        f.Master().Read(1, &out);
        ADD_FAILURE() << "a stored length of 9 read";
    } catch (xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x9952Cu);
        EXPECT_STREQ(e.get_Param(1).getBufferUtf8(),
                     "FILE: sources\\ZKernel/BRIK/prot/Structure_Storage/FieldStorage/BRIK_FldStorage_Policy "
                     "FUNCTION: brik::policyFileYes_Len2::Read LINE: 177");
        EXPECT_STREQ(e.get_Param(2).getBufferUtf8(), "b");
        EXPECT_STREQ(e.get_Param(3).getBufferUtf8(), "1");
        EXPECT_STREQ(e.get_Param(4).getBufferUtf8(), "9");
    }
}

TEST(FldStorage, StringsEndAtTheirFirstZero) {
    Table t(0);
    FakeField& f = t.Add("s", new Value_string(20, nullptr), 0);
    for (const char* text : {"hello", "", "twenty characters..."}) {
        Value_string in(20, nullptr);
        in.put_String(text);
        f.Master().Write(2, &in);
        Value_string out(20, nullptr);
        f.Master().Read(2, &out);
        EXPECT_STREQ(out.get_String().getBufferUtf8(), text);
    }
}

TEST(FldStorage, SizeSumsValuesNullsAndIndex) {
    Table t(200);
    FakeField& f = t.Add("v", new Value_long(0), kFldIndexed);
    ASSERT_TRUE(f.Index());
    EXPECT_EQ(f.Storage().get_ValueFile()->get_Size(), 800u);
    // A fresh index file holds four pages.
    EXPECT_EQ(f.Index()->get_Size(), 16384u);
    EXPECT_EQ(f.Storage().get_Size(), 800u + 16384u);
    FakeField& n = t.Add("n", new Value_long_null(), kFldNullable);
    EXPECT_EQ(n.Storage().get_Size(), 800u + 25u);
}

TEST(FldStorage, EncryptedSlotsAreWidened) {
    const std::pair<u32, u32> cases[] = {{4, 8},   {8, 8},   {12, 24},     {13, 24},
                                         {20, 40}, {24, 24}, {4000, 4000}, {4001, 4096}};
    for (const auto& [size, slot] : cases) {
        SCOPED_TRACE(size);
        Table t(3);
        FakeField* f = t.T().AddField("e", smart_ptr<I_Value>(new Value_fixedbinary(size, 0)), 0);
        f->mEncrypted = true;
        f->Storage().Create();
        EXPECT_EQ(f->Storage().get_ValueFile()->get_Length(), u64(3) * slot);
    }
}

TEST(FldStorage, ReadOnlyCannotBeSwitchedPerField) {
    Table t(0);
    FakeField& f = t.Add("v", new Value_long(0), 0);
    for (bool value : {true, false}) {
        try {
            f.Storage().put_IsReadOnly(value);
            ADD_FAILURE();
        } catch (xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_STREQ(e.get_Param(1).getBufferUtf8(), "Read-only access for particular field");
        }
    }
    FldStorage bare(nullptr, nullptr, 0);
    try {
        (void)bare.get_IsReadOnly();
        ADD_FAILURE();
    } catch (xFeatureError& e) {
        EXPECT_STREQ(e.get_Param(1).getBufferUtf8(), "get_IsReadOnly() for not-inited field-storage");
    }
}

TEST(FldStorage, BooleanFieldKeepsBitsAndNoIndex) {
    Table t(20);
    FakeField& f = t.Add("b", new Value_bool(false), kFldIndexed, true);
    EXPECT_EQ(f.Index(), nullptr);
    EXPECT_EQ(f.get_IndexName().compare(String(u"t_b_idx")), 0);
    ASSERT_NE(dynamic_cast<FileOfBits*>(f.Storage().get_ValueFile()), nullptr);
    f.Storage().EnsureIndex(true);
    EXPECT_EQ(f.Index(), nullptr);
}

TEST(FldStorage, IndexFollowsIndexedAndUnique) {
    Table t(50);
    FakeField& f = t.Add("v", new Value_long(0), 0);
    for (REC_ID r = 1; r <= 50; ++r) WriteLong(f, r, static_cast<i32>(r % 10));
    f.Storage().MakeIndexed();
    ASSERT_TRUE(f.Index());
    EXPECT_FALSE(f.Index()->get_IsUnique());
    Value_long three(3);
    EXPECT_EQ(f.Index()->FindAsBitSet(static_cast<const I_Value*>(&three), 50)->get_Count(), 5u);
    // Equal values: the unique index cannot be built; the failure passes on and leaves no index.
    EXPECT_ANY_THROW(f.Storage().MakeUnique());
    EXPECT_EQ(f.Index(), nullptr);
    for (REC_ID r = 1; r <= 50; ++r) WriteLong(f, r, static_cast<i32>(r));
    f.Storage().SetFlags(kFldIndexed);
    f.Storage().MakeUnique();
    ASSERT_TRUE(f.Index());
    EXPECT_TRUE(f.Index()->get_IsUnique());
    EXPECT_EQ(f.Index()->FindSingleValue(&three), 3u);
    f.Storage().MakeNotUnique();
    EXPECT_FALSE(f.Index()->get_IsUnique());
    f.Storage().MakeNotIndexed();
    EXPECT_EQ(f.Index(), nullptr);
    EXPECT_TRUE(t.Db().mIndexes.empty());
    f.Storage().MakeTemporaryIndex();
    ASSERT_TRUE(f.Index());
    EXPECT_EQ(f.Index()->get_Name().compare(String(u"tmp_index_7")), 0);
    EXPECT_TRUE(t.Db().mIndexes.empty());
    f.Storage().DropTemporaryIndex();
    EXPECT_EQ(f.Index(), nullptr);
    EXPECT_TRUE(f.get_IndexName().isEmpty());
}

TEST(FldStorage, IndexNamesAreMadeUnique) {
    Table t(5);
    FakeField& first = t.Add("v", new Value_long(0), kFldIndexed);
    FakeField& second = t.Add("v", new Value_long(0), kFldIndexed);
    EXPECT_STREQ(first.get_IndexName().getBufferUtf8(), "t_v_idx");
    EXPECT_STREQ(second.get_IndexName().getBufferUtf8(), "t_v_idx_0");
    EXPECT_EQ(t.Db().mIndexes.size(), 2u);
}

TEST(FldStorage, ReplacedStorageTakesTheFilesUnderItsOwnName) {
    ScratchFolder folder("zfieldtake");
    smart_ptr<DbStorage> storage = CreateDbStorage(folder.path() + "/take.zdb", false);
    smart_ptr<FakeDatabase> db(new FakeDatabase(storage.get()));
    smart_ptr<FakeTable> table(new FakeTable(db.get(), 21, "t"));
    FakeField* old = table->AddField("v", smart_ptr<I_Value>(new Value_long_null()), kFldNullable);
    table->Storage().Create();
    for (REC_ID r = 1; r <= 30; ++r) WriteLong(*old, r, static_cast<i32>(r) * 2, r == 7);
    // The field comes back with another id and a new storage that takes the old one's files.
    FakeField* next = table->AddField("v", smart_ptr<I_Value>(new Value_long_null()), kFldNullable);
    next->Storage().TakeFilesFrom(smart_ptr<I_FldStorage>(&old->Storage()));
    EXPECT_EQ(old->Storage().get_ValueFile(), nullptr);
    auto nameOf = [](LogicalFile_Imp* file) {
        smart_ptr<I_File> f = file->get_FileStorage();
        return QueryInterfaceAs<I_File_Embedded>(f.get(), iid::I_File_Embedded)->get_InternalName();
    };
    EXPECT_EQ(nameOf(next->Storage().get_ValueFile()), MakeStorageFileName(21, kFileKindValues, 2));
    EXPECT_EQ(nameOf(next->Storage().get_NullsFile()), MakeStorageFileName(21, kFileKindNulls, 2));
    bool isNull = false;
    EXPECT_EQ(ReadLong(*next, 12, &isNull), 24);
    ReadLong(*next, 7, &isNull);
    EXPECT_TRUE(isNull);
    table->Storage().Close();
    table = nullptr;
    storage->Close();
}

TEST(FldStorage, ReindexNeverThrowsAndKeepsTheIndexedBit) {
    Table t(10);
    FakeField& f = t.Add("v", new Value_long(0), 0);
    for (REC_ID r = 1; r <= 10; ++r) WriteLong(f, r, 1);
    f.Storage().SetFlags(kFldIndexed | kFldUnique);
    smart_ptr<ArrayOfClasses<String>> warnings(new ArrayOfClasses<String>());
    InitQueryOptions(warnings, nullptr, nullptr);
    EXPECT_NO_THROW(f.Storage().Reindex());
    InitQueryOptions(nullptr, nullptr, nullptr);
    EXPECT_EQ(f.Index(), nullptr);
    EXPECT_TRUE(f.Storage().get_Flags() & kFldIndexed);
    ASSERT_EQ(warnings->get_Count(), 2u);
    EXPECT_STREQ((*warnings)[0].getBufferUtf8(), "Reindex of : t.v");
    const std::string failure = (*warnings)[1].getBufferUtf8();
    EXPECT_EQ(failure.rfind("Unexpected Exception on Reindex of : t.v \"", 0), 0u) << failure;
    EXPECT_EQ(failure.back(), '"');
    for (REC_ID r = 1; r <= 10; ++r) WriteLong(f, r, static_cast<i32>(r));
    ASSERT_TRUE(f.Storage().EnsureIndex(true));
    EXPECT_EQ(f.Index()->get_RecordCount(), 10u);
}

enum class Instance { None, Method, Null, NullStr, NullLen2, Plain, PlainStr, PlainLen2 };

Instance InstanceOf(I_FldStorageMaster* m) {
    if (!m) return Instance::None;
    if (dynamic_cast<Master_Method*>(m)) return Instance::Method;
    if (dynamic_cast<Master_Null*>(m)) return Instance::Null;
    if (dynamic_cast<Master_NullStr*>(m)) return Instance::NullStr;
    if (dynamic_cast<Master_NullLen2*>(m)) return Instance::NullLen2;
    if (dynamic_cast<Master_Plain*>(m)) return Instance::Plain;
    if (dynamic_cast<Master_PlainStr*>(m)) return Instance::PlainStr;
    if (dynamic_cast<Master_PlainLen2*>(m)) return Instance::PlainLen2;
    return Instance::None;
}

TEST(FldStorageMaster, EveryTypeGetsItsInstance) {
    // The instance table: the types each instance is made for.
    const std::set<u32> method = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17,
                                  18, 19, 20, 21, 22, 24, 28, 29, 33, 34, 37, 38, 39, 40};
    const std::set<u32> nullFixed = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                     16, 17, 18, 20, 22, 30, 33, 34, 37, 38, 39};
    const std::set<u32> nullPlain = {23, 24, 25, 40};
    const std::set<u32> plain = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17,
                                 18, 20, 22, 23, 24, 25, 30, 31, 33, 34, 37, 38, 39, 40};
    Table t(0);
    FakeField& f = t.Add("v", new Value_long(0), 0);
    smart_ptr<I_FldStorage> storage(&f.Storage());
    for (u32 type = 0; type <= 41; ++type) {
        for (bool nullable : {false, true}) {
            for (bool isMethod : {false, true}) {
                Instance expected = Instance::None;
                if (isMethod)
                    expected = method.count(type) ? Instance::Method : Instance::None;
                else if (nullable && type == 19)
                    expected = Instance::NullStr;
                else if (nullable && type == 21)
                    expected = Instance::NullLen2;
                else if (nullable)
                    expected = nullFixed.count(type)   ? Instance::Null
                               : nullPlain.count(type) ? Instance::Plain
                                                       : Instance::None;
                else if (type == 19)
                    expected = Instance::PlainStr;
                else if (type == 21)
                    expected = Instance::PlainLen2;
                else
                    expected = plain.count(type) ? Instance::Plain : Instance::None;
                smart_ptr<I_FldStorageMaster> master(MakeFldStorageMaster(type, nullable, isMethod, storage));
                EXPECT_EQ(InstanceOf(master.get()), expected)
                    << "type " << type << " nullable " << nullable << " method " << isMethod;
            }
        }
    }
}

}  // namespace
}  // namespace brik::test
