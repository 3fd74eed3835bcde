// Simulated power cuts while a table of a BLOB column and a var-char column changes: after every
// crash the values reopen to exactly a flushed state and the segment and var-char files pass their
// self-checks, with no segment lost or taken twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../../LogicalFile/CrashDatabase.h"
#include "AbandonStorage.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "LongField.h"
#include "RollbackJournal/RollbackJournal.h"
#include "StoredTableKit.h"
#include "Structure_Storage/FieldStorage/VarCharStorage.h"

namespace brik::test {
namespace long_value_crash {

constexpr u32 kSteps = 16;
constexpr u32 kLoaded = 200;

struct Row {
    std::string blob;  // empty: no value (reference 0)
    std::string text;
    bool operator==(const Row& o) const { return blob == o.blob && text == o.text; }
};
using Rows = std::map<REC_ID, Row>;

class LongDatabase {
  public:
    explicit LongDatabase(std::string path) : mPath(std::move(path)) {}
    ~LongDatabase() { Abandon(); }
    LongDatabase(const LongDatabase&) = delete;
    LongDatabase& operator=(const LongDatabase&) = delete;

    void Create(bool foreign) {
        mStorage = CreateDbStorage(mPath, foreign);
        mJournal = StartJournal(CreateRollbackJournal(mStorage.get()));
        MakeObjects();
        mTable->Storage().Create();
        mBlob->mStorage->Create();
        mText->mStorage->Create();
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
        mBlob->mStorage->Open();
        mText->mStorage->Open();
    }
    void Flush() {
        mTable->Storage().Flush();
        mBlob->mStorage->Flush();
        mText->mStorage->Flush();
        FlushDatabaseStorage(mStorage.get(), mJournal.get());
    }
    void Close() {
        CloseObjects();
        if (mJournal) StopJournal(mJournal.get());
        mJournal = nullptr;
        mStorage->Close();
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

    // The values of one record, written as the fields write them.
    void Write(REC_ID r, const Row& row) {
        LogicalFile_Imp& refs = *Blob().get_ValueFile();
        const u32 old = refs.Read_ulong(u64(r - 1) * 4);
        u32 id = 0;
        if (!row.blob.empty()) id = Blob().get_SegmentFile()->WriteRecord(row.blob.data(), Len(row.blob), old);
        else if (old) Blob().get_SegmentFile()->DeleteRecord(old);
        refs.Write_ulong(u64(r - 1) * 4, id);
        Text().get_VarCharFile()->WriteRecord(r, row.text.data(), Len(row.text));
    }
    Row Read(REC_ID r) {
        Row row;
        if (const u32 id = Blob().get_ValueFile()->Read_ulong(u64(r - 1) * 4)) {
            row.blob.resize(Blob().get_SegmentFile()->get_RecordLength(id));
            Blob().get_SegmentFile()->ReadRecord(row.blob.data(), Len(row.blob), id);
        }
        VarCharFile& text = *Text().get_VarCharFile();
        text.LoadPageFor(r);
        row.text.resize(200);
        row.text.resize(text.get_CurrentPage()->Read(r, row.text.data(), 200));
        return row;
    }
    // Sizes both columns to the table's physical count, as the table does when it grows or shrinks.
    void SizeColumns() {
        const u32 n = Records().get_PhysicalRecordCount();
        Blob().SetRecordCount(n);
        Text().SetRecordCount(n);
    }
    // The first segments of the existing records' values.
    BitSet Firsts() {
        SegmentFile& s = *Blob().get_SegmentFile();
        BitSet firsts(std::max(s.get_SegmentCount(), 1u));
        for (REC_ID r = Records().FirstRecID(); r != 0; r = Records().NextRecID())
            if (const u32 id = Blob().get_ValueFile()->Read_ulong(u64(r - 1) * 4)) firsts.Append(id);
        return firsts;
    }

  private:
    static u32 Len(const std::string& s) { return static_cast<u32>(s.size()); }

    void MakeObjects() {
        mDb = smart_ptr<FakeDatabase>(new FakeDatabase(mStorage.get()));
        mTable = smart_ptr<FakeTable>(new FakeTable(mDb.get(), 31, "docs", 1, 0));
        smart_ptr<I_TableStorage> ts(&mTable->Storage());
        mBlob = smart_ptr<LongField>(new LongField(mTable.get(), 1, "body"));
        mBlob->mStorage = smart_ptr<FldStorage>(new BLOBStorage(smart_ptr<I_Field>(mBlob.get()), ts, 0));
        mText = smart_ptr<LongField>(new LongField(mTable.get(), 2, "title"));
        mText->mStorage = smart_ptr<FldStorage>(new VarCharStorage(smart_ptr<I_Field>(mText.get()), ts, 0));
    }
    void CloseObjects() {
        if (mTable && mTable->Storage().get_IsOpen()) {
            mBlob->mStorage->Close();
            mText->mStorage->Close();
            mTable->Storage().Close();
        }
        mTable = nullptr;
        mBlob = nullptr;
        mText = nullptr;
    }

    std::string mPath;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<RollbackJournal> mJournal;
    smart_ptr<FakeDatabase> mDb;
    smart_ptr<FakeTable> mTable;
    smart_ptr<LongField> mBlob;
    smart_ptr<LongField> mText;
};

class LongWorkload : public FlushedStates<Rows> {
  public:
    LongWorkload(u64 seed, LongDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < kLoaded; ++i) Insert();
        Flush();
    }
    void Step() {
        const u32 op = Below(8);
        if (op == 0) {
            Flush();
            return;
        }
        for (u32 i = 0, n = 1 + Below(20); i < n; ++i) {
            if (op < 4 || mModel.empty()) Insert();
            else if (op < 6) Remove();
            else Rewrite();
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    Row NewRow() {
        Row row;
        if (Below(5) != 0) row.blob.assign(Below(5000) + 1, static_cast<char>('a' + Below(26)));
        row.text.assign(Below(101), static_cast<char>('A' + Below(26)));
        return row;
    }
    REC_ID Pick() {
        auto it = mModel.lower_bound(1 + Below(mModel.rbegin()->first));
        return it == mModel.end() ? mModel.begin()->first : it->first;
    }
    void Insert() {
        const REC_ID r = mDb.Records().NewRecID();
        if (r > mDb.Records().get_PhysicalRecordCount()) {
            mDb.Blob().SetRecordCount(r);
            mDb.Text().SetRecordCount(r);
        }
        const Row row = NewRow();
        mDb.Write(r, row);
        mDb.Records().MarkRecord(r);
        mModel[r] = row;
    }
    void Remove() {
        const REC_ID r = Pick();
        mDb.Write(r, Row{});  // the fields let go of the record's values
        mDb.Records().RemoveRecord(r);
        mDb.SizeColumns();
        mModel.erase(r);
    }
    void Rewrite() {
        const REC_ID r = Pick();
        mModel[r] = NewRow();
        mDb.Write(r, mModel[r]);
    }
    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    std::mt19937_64 mRng;
    LongDatabase& mDb;
    Rows mModel;
};

void RunLongCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<LongDatabase, LongWorkload>(disk, folder, {seed, 7, seed % 2 == 1, kSteps, "docs.zdb"});
    SCOPED_TRACE(crash.where);

    LongDatabase db(folder + "/docs.zdb");
    if (!ReopenAfterCrash(db)) return;
    EXPECT_TRUE(db.Records().Diagnose(nullptr));
    Rows seen;
    for (REC_ID r = db.Records().FirstRecID(); r != 0; r = db.Records().NextRecID()) seen[r] = db.Read(r);
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened table holds " << seen.size() << " records, not one of the flushed states";

    SegmentFile& segments = *db.Blob().get_SegmentFile();
    const BitSet firsts = db.Firsts();
    EXPECT_TRUE(segments.Diagnose(nullptr, 0, firsts, nullptr));
    smart_ptr<BitSet> rest = segments.CollectRecordSegments(firsts);
    smart_ptr<BitSet> deleted = segments.get_DeletedSegments();
    for (u32 n = 1; n <= segments.get_SegmentCount(); ++n) {
        const int owners = int(firsts.Include(n)) + int(rest && rest->Include(n)) + int(deleted && deleted->Include(n));
        ASSERT_EQ(owners, 1) << "segment " << n;
    }
    EXPECT_TRUE(db.Text().get_VarCharFile()->Diagnose(nullptr, 0, nullptr, 200));
    db.Close();
}

TEST(LongValueCrash, EveryCrashLeavesFlushedValues) {
    RunCrashSeeds("zlongcrash", 6, [](const std::string& folder, u64 seed) { RunLongCrash(folder, seed); });
}

}  // namespace long_value_crash
}  // namespace brik::test
