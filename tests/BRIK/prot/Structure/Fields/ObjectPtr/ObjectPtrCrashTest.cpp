// Object pointers on a database storage with its rollback journal: a table of nodes pointing to
// their parents in the same table (SetNull), linked, re-pointed and deleted, read back after a
// reopen; and power cuts at seeded points that reopen to exactly a flushed state, the pointer
// index agreeing with the values.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "../../../LogicalFile/CrashDatabase.h"
#include "AbandonStorage.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "FieldHelpers/FieldHelpers.h"
#include "LinkTestDatabase.h"
#include "RollbackJournal/RollbackJournal.h"
#include "ScratchFolder.h"
#include "Streams/Streams.h"
#include "Structure/Fields/ZField_ObjectPtr.h"

namespace brik::test {
namespace objptrcrash {

// Record to parent (0 none).
using Parents = std::map<REC_ID, u32>;

class NodeDatabase {
  public:
    explicit NodeDatabase(std::string path) : mPath(std::move(path)) {}
    ~NodeDatabase() { Abandon(); }
    NodeDatabase(const NodeDatabase&) = delete;
    NodeDatabase& operator=(const NodeDatabase&) = delete;

    void Create(bool foreign) {
        mStorage = CreateDbStorage(mPath, foreign);
        mJournal = StartJournal(CreateRollbackJournal(mStorage.get()));
        MakeTable();
        mTable->get_TableStorage()->Create();
    }
    void Open() {
        mStorage = OpenDbStorage(mPath);
        smart_ptr<RollbackJournal> journal = CreateRollbackJournal(mStorage.get());
        if (RestoreFromJournal(journal.get())) {
            for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot)
                if (mStorage->IsOwnVolume(slot)) mStorage->get_Volume(slot)->Reload();
        }
        mJournal = StartJournal(journal);
        MakeTable();
        if (!mTable->get_TableStorage()->get_Exists()) {
            Drop();
            return;
        }
        mTable->get_TableStorage()->Open();
    }
    void Flush() {
        mTable->get_TableStorage()->Flush();
        FlushDatabaseStorage(mStorage.get(), mJournal.get());
    }
    void Close() {
        if (mTable) mTable->get_TableStorage()->Close();
        Drop();
        if (mJournal) StopJournal(mJournal.get());
        mJournal = nullptr;
        mStorage->Close();
        mStorage = nullptr;
    }
    void Abandon() {
        try {
            if (mTable && mTable->get_TableStorage()->get_IsOpen()) mTable->get_TableStorage()->Close();
        } catch (...) {
        }
        Drop();
        AbandonStorage(mStorage, mJournal);
    }

    Table* File() const { return mTable.get(); }
    Table& T() const { return *mTable; }
    ZObjectPtr& Parent() const { return *mParent; }

    REC_ID Add(u32 parent) {
        T().SetBlank(kForAdd);
        if (parent) mParent->put_Value(smart_ptr<I_Value>(new Value_objectptr(parent)));
        return T().AddRecord();
    }
    Parents ReadAll() const {
        Parents parents;
        smart_ptr<I_Value> v = mParent->get_Value()->Clone(false);
        I_TableStorage* storage = T().get_TableStorage();
        for (REC_ID r = 1; r <= storage->get_PhysicalRecordCount(); ++r) {
            if (!storage->get_RecordExists(r)) continue;
            mParent->ReadValue(r, v.get());
            parents[r] = v->get_IsNull() ? 0 : v->get_ULong();
        }
        return parents;
    }
    bool Diagnose(std::string* report) {
        String text;
        smart_ptr<String_Stream> stream(new String_Stream(&text));
        const bool ok = mParent->Field_Imp::Diagnose(static_cast<I_OStream*>(stream.get()), 4);
        if (report) *report = Utf8(text);
        return ok;
    }

  private:
    void MakeTable() {
        mSchema = smart_ptr<MemorySchema>(new MemorySchema());
        mDb = smart_ptr<LinkTestDatabase>(new LinkTestDatabase(smart_ptr<I_Schema>(mSchema.get()),
                                                               smart_ptr<I_DatabaseStorage>(mStorage.get())));
        mTable = smart_ptr<Table>(new Table(mDb.get(), String("node"), 31, 0, 0, kStorageSeparate));
        mDb->AddTable(mTable);
        smart_ptr<I_Field> f = CreateObjectPtr(smart_ptr<I_Table>(mTable.get()), String("parent"),
                                               smart_ptr<I_Table>(mTable.get()), kOnDelete_SetNull, kFldNullable,
                                               String());
        mParent = dynamic_cast<ZObjectPtr*>(f.get());
    }
    void Drop() {
        mParent = nullptr;
        mTable = nullptr;
        if (mDb) mDb->Forget();
        mDb = nullptr;
    }

    std::string mPath;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<RollbackJournal> mJournal;
    smart_ptr<MemorySchema> mSchema;
    smart_ptr<LinkTestDatabase> mDb;
    smart_ptr<Table> mTable;
    ZObjectPtr* mParent = nullptr;
};

// Inserts point to a random earlier record (or none), changes re-point or unlink, removals go
// through the table's delete so the children of the record lose their parent.
class NodeWorkload : public TableEditWorkload<NodeWorkload, Parents> {
  public:
    NodeWorkload(u64 seed, NodeDatabase& db) : TableEditWorkload(seed, 200), mDb(db) {}

  private:
    friend TableEditWorkload;

    u32 SomeRecord() {
        if (mModel.empty() || Below(4) == 0) return 0;
        auto it = mModel.lower_bound(1 + Below(mModel.rbegin()->first));
        return it == mModel.end() ? mModel.begin()->first : it->first;
    }
    void Insert() {
        const u32 parent = SomeRecord();
        mModel[mDb.Add(parent)] = parent;
    }
    void RemoveRecord(REC_ID r) {
        mDb.T().DeleteRecord(r);
        for (auto& [child, parent] : mModel)
            if (parent == r) parent = 0;
    }
    void Change(REC_ID r) {
        const u32 parent = SomeRecord();
        if (parent == 0) {
            if (mModel[r] != 0) mDb.Parent().UnlinkRecords(LinkedPair{mModel[r], r});
        } else if (parent != mModel[r]) {
            mDb.Parent().LinkRecords({parent, r});
        }
        mModel[r] = parent;
    }
    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    NodeDatabase& mDb;
};

// What the pointer index answers equals what the values say.
void ExpectIndexAgrees(NodeDatabase& db, const Parents& parents) {
    std::map<u32, u32> children;
    for (const auto& [r, parent] : parents)
        if (parent) ++children[parent];
    for (const auto& [r, parent] : parents) {
        auto it = children.find(r);
        EXPECT_EQ(db.Parent().CountLinkedFrom1ToMany(r), it == children.end() ? 0u : it->second) << r;
    }
}

TEST(ObjectPtrEndToEnd, PointersReadBackAfterReopen) {
    ScratchFolder folder("zobjptr");
    const std::string path = folder.path() + "/nodes.zdb";
    Parents model;
    {
        NodeDatabase db(path);
        db.Create(false);
        NodeWorkload w(7, db);
        w.Populate();
        for (int i = 0; i < 30; ++i) w.Step();
        db.Flush();
        model = db.ReadAll();
        db.Close();
    }
    NodeDatabase db(path);
    db.Open();
    ASSERT_TRUE(db.File());
    std::string report;
    EXPECT_TRUE(db.Diagnose(&report)) << report;
    EXPECT_EQ(db.ReadAll(), model);
    ExpectIndexAgrees(db, model);
    db.Close();
}

void RunNodeCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<NodeDatabase, NodeWorkload>(disk, folder, {seed, 13, seed % 2 == 0, 20, "nodes.zdb"});
    SCOPED_TRACE(crash.where);
    NodeDatabase db(folder + "/nodes.zdb");
    if (!ReopenAfterCrash(db)) return;
    std::string report;
    EXPECT_TRUE(db.Diagnose(&report)) << report;
    const Parents seen = db.ReadAll();
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened table holds " << seen.size() << " records, not one of the flushed states";
    if (matched) ExpectIndexAgrees(db, seen);
    db.Close();
}

TEST(ObjectPtrCrash, EveryCrashReopensToAFlushedState) {
    RunSeeds("zobjptrcrash", 8, [](const std::string& folder, u64 seed) { RunNodeCrash(folder, seed); });
}

}  // namespace objptrcrash
}  // namespace brik::test
