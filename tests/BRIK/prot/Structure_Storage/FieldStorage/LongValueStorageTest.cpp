// Storages of long values: BLOB-like fields over a segment file, var-char and binary-extended
// fields over a var-char file; sizing to the record count, freeing, renaming and replacing files.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Cache/File_Aspect_ByteSwapped.h"
#include "Interfaces/I_FldBlob.h"
#include "ScratchFolder.h"
#include "StoredTableKit.h"
#include "Structure_Storage/FieldStorage/LongValueStorages.h"
#include "Structure_Storage/FieldStorage/VarCharStorage.h"
#include "LongField.h"

namespace brik::test {
namespace long_values {

using test::LongField;
using test::kSegmentTag;

enum class Kind { Blob, VarChar, BinaryEx };

// A table in memory or on disk with one long-value field; records are made through the table storage.
class LongTable {
  public:
    LongTable(Kind kind, bool disk, u16 flags = 0) : mKind(kind) {
        if (disk) mDb = smart_ptr<FakeDatabase>(new FakeDatabase(CreateDbStorage(mDir / "db", false)));
        else mDb = smart_ptr<FakeDatabase>(new FakeDatabase());
        mTable = smart_ptr<FakeTable>(new FakeTable(mDb.get(), 9, "t", 1, disk ? 0 : kTableStorage_RAM));
        mTable->Storage().Create();
        mField = smart_ptr<LongField>(new LongField(mTable.get(), 3, "v"));
        mField->mStorage = MakeStorage(mField.get(), flags);
        Storage().Create();
    }
    ~LongTable() {
        Storage().Close();
        mTable->Storage().Close();
        if (mDb->mStorage) mDb->mStorage->Close();
    }

    smart_ptr<FldStorage> MakeStorage(LongField* field, u16 flags) {
        smart_ptr<I_TableStorage> ts(&mTable->Storage());
        switch (mKind) {
            case Kind::Blob:
                return smart_ptr<FldStorage>(new BLOBStorage(smart_ptr<I_Field>(field), ts, flags));
            case Kind::VarChar:
                return smart_ptr<FldStorage>(new VarCharStorage(smart_ptr<I_Field>(field), ts, flags));
            case Kind::BinaryEx:
                break;
        }
        return smart_ptr<FldStorage>(new BinaryExStorage(smart_ptr<I_Field>(field), ts, flags, 512));
    }

    FldStorage& Storage() const { return *mField->mStorage; }
    BLOBStorage& Blob() const { return dynamic_cast<BLOBStorage&>(Storage()); }
    VarCharStorage& VarChar() const { return dynamic_cast<VarCharStorage&>(Storage()); }
    BinaryExStorage& Ex() const { return dynamic_cast<BinaryExStorage&>(Storage()); }
    SegmentFile* Segments() const {
        return mKind == Kind::Blob ? Blob().get_SegmentFile() : Ex().get_SegmentFile();
    }

    // n new records, their values not yet written.
    void AddRecords(u32 n) {
        for (u32 i = 0; i < n; ++i) {
            const REC_ID r = mTable->Storage().NewRecID();
            Storage().SetRecordCount(r);
            mTable->Storage().MarkRecord(r);
        }
    }
    // A long value of record r: its segment record, named by the value file or by the item.
    void WriteLong(REC_ID r, const std::string& value) {
        const u32 id = Segments()->WriteRecord(value.data(), static_cast<u32>(value.size()), 0);
        mFirsts[r] = id;
        if (mKind == Kind::Blob) {
            Storage().get_ValueFile()->Write_ulong(u64(r - 1) * 4, id);
        } else {
            u8 item[5] = {kSegmentTag};
            std::memcpy(item + 1, &id, 4);
            Ex().get_VarCharFile()->WriteRecord(r, item, 5);
        }
    }
    // The segment file holds exactly the chains of these records: every segment is in one of
    // them or on the deleted list, never in both, never in neither.
    void ExpectSegmentsOf(const std::vector<REC_ID>& records) {
        SegmentFile& s = *Segments();
        const u32 count = s.get_SegmentCount();
        BitSet firsts(std::max(count, 1u));
        for (REC_ID r : records) firsts.Append(mFirsts.at(r));
        EXPECT_TRUE(s.Diagnose(nullptr, 0, firsts, nullptr));
        smart_ptr<BitSet> rest = s.CollectRecordSegments(firsts);
        smart_ptr<BitSet> deleted = s.get_DeletedSegments();
        for (u32 n = 1; n <= count; ++n) {
            const int owners = int(firsts.Include(n)) + int(rest && rest->Include(n)) + int(deleted && deleted->Include(n));
            ASSERT_EQ(owners, 1) << "segment " << n;
        }
    }

    Kind mKind;
    ScratchFolder mDir{"zlongvalues"};
    smart_ptr<FakeDatabase> mDb;
    smart_ptr<FakeTable> mTable;
    smart_ptr<LongField> mField;
    std::map<REC_ID, u32> mFirsts;
};

const std::string kLong(3000, 'x');  // six segments of 512 bytes

TEST(BLOBStorage, RecordCountSizesFilesAndFreesValuesOfRecordsThatGo) {
    for (bool disk : {false, true}) {
        SCOPED_TRACE(disk ? "disk" : "memory");
        LongTable t(Kind::Blob, disk, kFldNullable);
        EXPECT_TRUE(t.Blob().get_Exists());
        EXPECT_EQ(t.mField->mPrepared, 1u);  // the segment file only: references are not encrypted
        t.AddRecords(10);
        EXPECT_EQ(t.Storage().get_ValueFile()->get_Length(), 40u);
        EXPECT_EQ(t.Storage().get_NullsFile()->get_Length(), 2u);
        for (REC_ID r = 1; r <= 10; ++r) t.WriteLong(r, kLong);
        // Not an existing record: the shrink leaves its chain to whoever removed the record.
        t.mTable->Storage().RemoveRecord(7);
        const u32 segments = t.Segments()->get_SegmentCount();

        t.Storage().SetRecordCount(5);
        EXPECT_EQ(t.Storage().get_ValueFile()->get_Length(), 20u);
        EXPECT_EQ(t.Storage().get_NullsFile()->get_Length(), 1u);
        EXPECT_EQ(t.Segments()->get_SegmentCount(), segments);  // freed, not cut
        for (REC_ID r : {6u, 8u, 9u, 10u}) t.mFirsts.erase(r);
        t.ExpectSegmentsOf({1, 2, 3, 4, 5, 7});

        t.Storage().SetRecordCount(8);  // growing: no value (reference 0) for the new ones
        for (REC_ID r = 6; r <= 8; ++r) EXPECT_EQ(t.Storage().get_ValueFile()->Read_ulong(u64(r - 1) * 4), 0u);
        EXPECT_EQ(t.Storage().get_ValueFile()->Read_ulong(0), t.mFirsts[1]);

        t.Storage().SetRecordCount(0);
        EXPECT_EQ(t.Segments()->get_Length(), 1024u);
        EXPECT_EQ(t.Storage().get_ValueFile()->get_Length(), 0u);
        EXPECT_EQ(t.Storage().get_NullsFile()->get_Length(), 0u);
    }
}

TEST(VarCharStorage, NewFilesHoldNoPageUntilTheFirstValue) {
    LongTable t(Kind::VarChar, true);
    VarCharFile* file = t.VarChar().get_VarCharFile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(t.VarChar().get_Exists());
    EXPECT_EQ(file->get_FieldID(), 3u);
    EXPECT_EQ(file->get_LogicalPageCount(), 0u);
    EXPECT_EQ(t.Storage().get_DataFile()->get_Length(), 0u);
    EXPECT_EQ(file->get_RefFile(), t.Storage().get_DataFile());
    EXPECT_NE(File_Aspect_ByteSwapped::Of(file->get_FileStorage().get()), nullptr);
    t.AddRecords(3);
    file->WriteRecord(2, "ab", 2);
    EXPECT_EQ(file->get_LogicalPageCount(), 1u);
    EXPECT_EQ(t.Storage().get_DataFile()->get_Length(), 4u);

    t.Storage().SetRecordCount(0);
    EXPECT_EQ(file->get_LogicalPageCount(), 0u);
    EXPECT_EQ(t.Storage().get_DataFile()->get_Length(), 0u);
}

TEST(VarCharStorage, ReplacedFileTakesTheFieldsNamesAndTheOldOnesGo) {
    LongTable t(Kind::VarChar, true);
    t.AddRecords(2);
    t.VarChar().get_VarCharFile()->WriteRecord(1, "old", 3);
    I_TableStorage& ts = t.mTable->Storage();

    // A rebuilt file under the field id 0xFFFF, as the field makes one.
    smart_ptr<VarCharFile> fresh(new VarCharFile(ts.MakeFile(kFileKindValues, 0xFFFF, 0, false, false)));
    smart_ptr<LogicalFile_Imp> refs(MakeLogicalFileOnRAM(ts.MakeFile(kFileKindVarCharRefs, 0xFFFF, 0, false, false)));
    fresh->put_RefFile(refs.get());
    fresh->Create();
    refs->Create();
    fresh->WriteRecord(1, "new", 3);
    fresh->WriteRecord(2, "er", 2);

    t.VarChar().ReplaceVarCharFile(fresh);
    EXPECT_EQ(t.VarChar().get_VarCharFile(), fresh.get());
    EXPECT_EQ(t.Storage().get_DataFile(), refs.get());
    for (u16 kind : {kFileKindValues, kFileKindVarCharRefs})
        EXPECT_FALSE(ts.MakeFile(kind, 0xFFFF, 0, false, false)->get_Exists()) << kind;
    // Closed and opened again through the field's names: the rebuilt values.
    t.Storage().Close();
    t.Storage().Open();
    VarCharFile* file = t.VarChar().get_VarCharFile();
    char out[8] = {};
    file->LoadPageFor(1);
    ASSERT_EQ(file->get_CurrentPage()->Read(1, out, 8), 3u);
    EXPECT_EQ(std::string(out, 3), "new");
    EXPECT_EQ(file->get_RefEntryCount(), 1u);
}

TEST(BinaryExStorage, ShrinkFreesTheLongValuesItsItemsName) {
    for (bool disk : {false, true}) {
        SCOPED_TRACE(disk ? "disk" : "memory");
        LongTable t(Kind::BinaryEx, disk, kFldNullable);
        EXPECT_TRUE(t.Ex().get_Exists());
        EXPECT_EQ(t.Ex().get_VarCharFile()->get_FieldID(), 0u);
        // Its pages follow a foreign byte order like every var-char file's.
        EXPECT_NE(File_Aspect_ByteSwapped::Of(t.Ex().get_VarCharFile()->get_FileStorage().get()), nullptr);
        EXPECT_EQ(t.Storage().get_ExtraFile(), t.Ex().get_SegmentFile());
        EXPECT_EQ(t.mField->mPrepared, 2u);  // the item file and the segment file
        t.AddRecords(10);
        for (REC_ID r = 1; r <= 10; ++r) {
            if (r % 3 == 0) t.Ex().get_VarCharFile()->WriteRecord(r, "short", 5);
            else t.WriteLong(r, kLong);
        }
        t.Storage().SetRecordCount(5);
        for (REC_ID r : {7u, 8u, 10u}) t.mFirsts.erase(r);
        t.ExpectSegmentsOf({1, 2, 4, 5});
        EXPECT_EQ(t.mField->get_ItemSegmentRecord(6), 0u);
        EXPECT_EQ(t.Storage().get_NullsFile()->get_Length(), 1u);
        t.Storage().SetRecordCount(0);
        EXPECT_EQ(t.Segments()->get_Length(), 1024u);
        EXPECT_EQ(t.Ex().get_VarCharFile()->get_LogicalPageCount(), 0u);
    }
}

TEST(LongValueStorages, CalculatedFieldsGetNoFiles) {
    for (Kind kind : {Kind::Blob, Kind::VarChar, Kind::BinaryEx}) {
        LongTable t(kind, false, kFldMethod);
        EXPECT_EQ(t.Storage().get_ValueFile(), nullptr);
        EXPECT_EQ(t.Storage().get_DataFile(), nullptr);
        EXPECT_EQ(t.Storage().get_ExtraFile(), nullptr);
        EXPECT_EQ(t.mField->mPrepared, 0u);
    }
}

}  // namespace long_values
}  // namespace brik::test
