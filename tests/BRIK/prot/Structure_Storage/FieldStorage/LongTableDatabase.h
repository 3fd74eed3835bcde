// A stored table of a BLOB column, a var-char column and an array column (binary-extended) over a
// database storage with its rollback journal, or in memory; the fields write their values as the
// real fields do. For the end-to-end and power-cut tests of the storages of long values.
#pragma once

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "AbandonStorage.h"
#include "LongField.h"
#include "RollbackJournal/RollbackJournal.h"
#include "StoredTableKit.h"
#include "Structure_Storage/FieldStorage/VarCharStorage.h"

namespace brik::test {

struct Row {
    std::string blob;   // empty: no value (reference 0)
    std::string text;   // var-char item
    std::string items;  // array item: kept in the item up to kInlineItem bytes, else a segment record
    bool operator==(const Row& o) const { return blob == o.blob && text == o.text && items == o.items; }
};

constexpr u32 kInlineItem = 64;

// Lengths only: a failure prints no megabytes.
inline void PrintTo(const Row& row, std::ostream* out) {
    *out << "{blob " << row.blob.size() << ", text " << row.text.size() << ", items " << row.items.size() << "}";
}
using Rows = std::map<REC_ID, Row>;

class LongDatabase {
  public:
    // An empty path: in memory, no journal.
    explicit LongDatabase(std::string path) : mPath(std::move(path)) {}
    ~LongDatabase() { Abandon(); }
    LongDatabase(const LongDatabase&) = delete;
    LongDatabase& operator=(const LongDatabase&) = delete;

    void Create(bool foreign) {
        if (!mPath.empty()) {
            mStorage = CreateDbStorage(mPath, foreign);
            mJournal = StartJournal(CreateRollbackJournal(mStorage.get()));
        }
        MakeObjects();
        mTable->Storage().Create();
        for (LongField* f : Fields()) f->mStorage->Create();
    }
    void Open() {
        mStorage = smart_ptr<DbStorage>(new DbStorage(nullptr, 1));
        mStorage->put_Location(smart_ptr<I_Location>(CreateDiskLocation(mPath.c_str())));
        mStorage->Open();
        smart_ptr<RollbackJournal> journal = CreateRollbackJournal(mStorage.get());
        if (RestoreFromJournal(journal.get())) {
            for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot)
                if (mStorage->IsOwnVolume(slot)) mStorage->get_Volume(slot)->Reload();
        }
        mJournal = StartJournal(journal);
        MakeObjects();
        if (!mTable->Storage().get_Exists()) {
            mTable = nullptr;
            return;
        }
        mTable->Storage().Open();
        for (LongField* f : Fields()) f->mStorage->Open();
    }
    void Flush() {
        mTable->Storage().Flush();
        for (LongField* f : Fields()) f->mStorage->Flush();
        if (mStorage) FlushDatabaseStorage(mStorage.get(), mJournal.get());
    }
    void Close() {
        CloseObjects();
        if (mJournal) StopJournal(mJournal.get());
        mJournal = nullptr;
        if (mStorage) mStorage->Close();
        mStorage = nullptr;
    }
    void Abandon() {
        try {
            CloseObjects();
        } catch (...) {
        }
        test::AbandonStorage(mStorage, mJournal);
    }

    FakeTable* File() const { return mTable.get(); }
    TableStorage_Separate& Records() const { return mTable->Storage(); }
    BLOBStorage& Blob() const { return dynamic_cast<BLOBStorage&>(*mBlob->mStorage); }
    VarCharStorage& Text() const { return dynamic_cast<VarCharStorage&>(*mText->mStorage); }
    BinaryExStorage& Items() const { return dynamic_cast<BinaryExStorage&>(*mItems->mStorage); }
    FakeTable& Table() const { return *mTable; }

    // The values of one record, written as the fields write them.
    void Write(REC_ID r, const Row& row) {
        LogicalFile_Imp& refs = *Blob().get_ValueFile();
        const u32 old = refs.Read_ulong(u64(r - 1) * 4);
        u32 id = 0;
        if (!row.blob.empty()) id = Blob().get_SegmentFile()->WriteRecord(row.blob.data(), Len(row.blob), old);
        else if (old) Blob().get_SegmentFile()->DeleteRecord(old);
        refs.Write_ulong(u64(r - 1) * 4, id);
        Text().get_VarCharFile()->WriteRecord(r, row.text.data(), Len(row.text));
        // The array field: a long value moves to the segment file and the item names it.
        VarCharFile& items = *Items().get_VarCharFile();
        const u32 oldItem = mItems->get_ItemSegmentRecord(r);
        if (row.items.size() <= kInlineItem) {
            items.WriteRecord(r, row.items.data(), Len(row.items));
            if (oldItem) Items().get_SegmentFile()->DeleteRecord(oldItem);
        } else {
            const u32 id = Items().get_SegmentFile()->WriteRecord(row.items.data(), Len(row.items), oldItem);
            u8 item[5] = {kSegmentTag};
            std::memcpy(item + 1, &id, 4);
            items.WriteRecord(r, item, 5);
        }
    }
    Row Read(REC_ID r) {
        Row row;
        if (const u32 id = Blob().get_ValueFile()->Read_ulong(u64(r - 1) * 4)) {
            row.blob.resize(Blob().get_SegmentFile()->get_RecordLength(id));
            Blob().get_SegmentFile()->ReadRecord(row.blob.data(), Len(row.blob), id);
        }
        VarCharFile& text = *Text().get_VarCharFile();
        text.LoadPageFor(r);
        row.text.resize(4096);
        row.text.resize(text.get_CurrentPage()->Read(r, row.text.data(), 4096));
        if (const u32 id = mItems->get_ItemSegmentRecord(r)) {
            row.items.resize(Items().get_SegmentFile()->get_RecordLength(id));
            Items().get_SegmentFile()->ReadRecord(row.items.data(), Len(row.items), id);
        } else {
            VarCharFile& items = *Items().get_VarCharFile();
            items.LoadPageFor(r);
            row.items.resize(kInlineItem);
            row.items.resize(items.get_CurrentPage()->Read(r, row.items.data(), kInlineItem));
        }
        return row;
    }
    // Sizes both columns to the table's physical count, as the table does when it grows or shrinks.
    void SizeColumns() {
        const u32 n = Records().get_PhysicalRecordCount();
        Blob().SetRecordCount(n);
        Text().SetRecordCount(n);
        Items().SetRecordCount(n);
    }
    // Each segment file holds exactly the chains the existing records name: every segment in one
    // chain or on the deleted list, never in two, never in none; and its self-check is clean.
    void ExpectSegmentsOwned() {
        for (bool blob : {true, false}) {
            SegmentFile& s = blob ? *Blob().get_SegmentFile() : *Items().get_SegmentFile();
            BitSet firsts(std::max(s.get_SegmentCount(), 1u));
            for (REC_ID r = Records().FirstRecID(); r != 0; r = Records().NextRecID()) {
                const u32 id = blob ? Blob().get_ValueFile()->Read_ulong(u64(r - 1) * 4) : mItems->get_ItemSegmentRecord(r);
                if (id) firsts.Append(id);
            }
            EXPECT_TRUE(s.Diagnose(nullptr, 0, firsts, nullptr)) << (blob ? "blob" : "items");
            smart_ptr<BitSet> rest = s.CollectRecordSegments(firsts);
            smart_ptr<BitSet> deleted = s.get_DeletedSegments();
            for (u32 n = 1; n <= s.get_SegmentCount(); ++n) {
                const int owners =
                    int(firsts.Include(n)) + int(rest && rest->Include(n)) + int(deleted && deleted->Include(n));
                ASSERT_EQ(owners, 1) << (blob ? "blob" : "items") << " segment " << n;
            }
        }
        EXPECT_TRUE(Text().get_VarCharFile()->Diagnose(nullptr, 0, nullptr, 2044));
        EXPECT_TRUE(Items().get_VarCharFile()->Diagnose(nullptr, 0, nullptr, 2044));
    }
    Rows ReadAll() {
        Rows rows;
        for (REC_ID r = Records().FirstRecID(); r != 0; r = Records().NextRecID()) rows[r] = Read(r);
        return rows;
    }

  private:
    static u32 Len(const std::string& s) { return static_cast<u32>(s.size()); }

    void MakeObjects() {
        mDb = smart_ptr<FakeDatabase>(new FakeDatabase(mStorage.get()));
        mTable = smart_ptr<FakeTable>(new FakeTable(mDb.get(), 31, "docs", 1, mStorage ? 0 : kTableStorage_RAM));
        smart_ptr<I_TableStorage> ts(&mTable->Storage());
        mBlob = smart_ptr<LongField>(new LongField(mTable.get(), 1, "body"));
        mBlob->mStorage = smart_ptr<FldStorage>(new BLOBStorage(smart_ptr<I_Field>(mBlob.get()), ts, 0));
        mText = smart_ptr<LongField>(new LongField(mTable.get(), 2, "title"));
        mText->mStorage = smart_ptr<FldStorage>(new VarCharStorage(smart_ptr<I_Field>(mText.get()), ts, 0));
        mItems = smart_ptr<LongField>(new LongField(mTable.get(), 3, "items"));
        mItems->mStorage =
            smart_ptr<FldStorage>(new BinaryExStorage(smart_ptr<I_Field>(mItems.get()), ts, 0, 1024));
    }
    std::vector<LongField*> Fields() const { return {mBlob.get(), mText.get(), mItems.get()}; }
    void CloseObjects() {
        if (mTable && mTable->Storage().get_IsOpen()) {
            for (LongField* f : Fields()) f->mStorage->Close();
            mTable->Storage().Close();
        }
        mTable = nullptr;
        mBlob = nullptr;
        mText = nullptr;
        mItems = nullptr;
    }

    std::string mPath;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<RollbackJournal> mJournal;
    smart_ptr<FakeDatabase> mDb;
    smart_ptr<FakeTable> mTable;
    smart_ptr<LongField> mBlob;
    smart_ptr<LongField> mText;
    smart_ptr<LongField> mItems;
};

}  // namespace brik::test
