// A value link between two tables on one database storage with its rollback journal: parents
// deleted (Cascade), keys changed (Cascade or SetNull by seed) and children added, flushed now and
// then. After every simulated crash the reopened tables hold exactly a flushed state and no child
// points at a key nobody holds.
#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "../../../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "JournaledTable.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Interfaces/I_TableStorage.h"

namespace brik::test::valuelinkcrash {

using Opt = std::optional<i32>;

struct State {
    std::map<REC_ID, i32> parents;
    std::map<REC_ID, Opt> children;
    bool operator==(const State& o) const { return parents == o.parents && children == o.children; }
};

constexpr u32 kParentsTableID = 31;
constexpr u32 kChildrenTableID = 32;
constexpr u32 kSteps = 30;

Opt StoredOf(Field_Imp& f, REC_ID r) {
    smart_ptr<I_Value> v = f.get_Value()->Clone(false);
    f.ReadValue(r, v.get());
    if (v->get_IsNull()) return std::nullopt;
    return v->get_Long();
}

// Table "p" (Long "id") and, on the same database, table "c" (nullable Long "pid"), with the link
// made again on every open.
class LinkedDatabase : public JournaledTable {
  public:
    LinkedDatabase(std::string path, EOnUpdate onUpdate)
        : JournaledTable(std::move(path), "p", kParentsTableID), mOnUpdate(onUpdate) {}
    explicit LinkedDatabase(std::string path) : LinkedDatabase(std::move(path), kOnUpdate_Cascade) {}
    ~LinkedDatabase() override { LinkedDatabase::Abandon(); }

    void Create(bool foreign) override {
        JournaledTable::Create(foreign);
        mChild->get_TableStorage()->Create();
        MakeLink();
    }
    void Open() override {
        JournaledTable::Open();
        if (!File()) return;
        mChild->get_TableStorage()->Open();
        MakeLink();
    }
    void Flush() override {
        mChild->get_TableStorage()->Flush();
        JournaledTable::Flush();
    }
    void Close() override {
        DropLink();
        if (mChild) mChild->get_TableStorage()->Close();
        mChild = nullptr;
        JournaledTable::Close();
    }
    void Abandon() override {
        try {
            DropLink();
            if (mChild && mChild->get_TableStorage()->get_IsOpen()) mChild->get_TableStorage()->Close();
        } catch (...) {
        }
        mChild = nullptr;
        JournaledTable::Abandon();
    }

    Table& C() const { return *mChild; }
    Field_Imp& Id() const { return F(1); }
    Field_Imp& Pid() const { return *FieldImp(mChild->get_Field(u16(1))); }
    Link_On_Values& Link() const { return *mLink; }

    State ReadAll() const {
        State s;
        for (REC_ID r = 1; r <= T().get_PhysicalRecordCount(); ++r)
            if (T().get_RecordExists(r)) s.parents[r] = *StoredOf(Id(), r);
        for (REC_ID r = 1; r <= C().get_PhysicalRecordCount(); ++r)
            if (C().get_RecordExists(r)) s.children[r] = StoredOf(Pid(), r);
        return s;
    }

  protected:
    void MakeFields(Table& table) override {
        table.CreateField(String("id"), kTypeLong, 0, nullptr);
        mChild = smart_ptr<Table>(new Table(table.get_Database(), String("c"), kChildrenTableID, 0, 0, kStorageSeparate));
        mChild->CreateField(String("pid"), kTypeLong, kFldNullable, nullptr);
    }

  private:
    void MakeLink() {
        mLink = smart_ptr<Link_On_Values>(new Link_On_Values(smart_ptr<I_Database>(T().get_Database()), 1, String("fk"),
                                                             &Id(), &Pid(), kOnDelete_Cascade, mOnUpdate, true, false));
    }
    void DropLink() {
        if (mLink) mLink->ThrowOut();
        mLink = nullptr;
    }

    EOnUpdate mOnUpdate;
    smart_ptr<Table> mChild;
    smart_ptr<Link_On_Values> mLink;
};

class LinkWorkload : public FlushedStates<State> {
  public:
    LinkWorkload(u64 seed, LinkedDatabase& db) : mRng(seed), mDb(db), mCascade(seed % 2 == 0) {}

    void Populate() {
        for (u32 i = 0; i < 10; ++i) AddParent();
        for (u32 i = 0; i < 30; ++i) AddChild();
        Flush();
    }
    void Step() {
        const u32 op = Below(10);
        if (op == 0) Flush();
        else if (op < 3 && !mModel.parents.empty()) DeleteParent();
        else if (op < 5 && !mModel.parents.empty()) ChangeKey();
        else if (op < 6) AddParent();
        else AddChild();
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    REC_ID PickParent() {
        auto it = mModel.parents.begin();
        std::advance(it, static_cast<long>(Below(static_cast<u32>(mModel.parents.size()))));
        return it->first;
    }
    void AddParent() {
        const i32 key = ++mNextKey;
        mDb.T().SetBlank(kForAdd);
        mDb.Id().get_Value(kForAdd)->put_Long(key);
        mModel.parents[mDb.T().AddRecord()] = key;
    }
    void AddChild() {
        Opt pid;
        if (!mModel.parents.empty() && Below(5) != 0) pid = mModel.parents[PickParent()];
        mDb.C().SetBlank(kForAdd);
        if (pid) mDb.Pid().get_Value(kForAdd)->put_Long(*pid);
        else mDb.Pid().put_IsNull(true, kForAdd);
        mModel.children[mDb.C().AddRecord()] = pid;
    }
    void DeleteParent() {
        const REC_ID r = PickParent();
        const i32 key = mModel.parents[r];
        mDb.T().DeleteRecord(r);
        mModel.parents.erase(r);
        for (auto it = mModel.children.begin(); it != mModel.children.end();)
            it = it->second == key ? mModel.children.erase(it) : std::next(it);
    }
    void ChangeKey() {
        const REC_ID r = PickParent();
        const i32 old = mModel.parents[r];
        const i32 key = ++mNextKey;
        ASSERT_TRUE(mDb.T().put_RecID(r));
        mDb.Id().get_Value(kForUpdate)->put_Long(key);
        mDb.T().UpdateRecord(0);
        mModel.parents[r] = key;
        for (auto& [c, pid] : mModel.children)
            if (pid == old) pid = mCascade ? Opt(key) : Opt();
    }
    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    std::mt19937_64 mRng;
    LinkedDatabase& mDb;
    bool mCascade;
    State mModel;
    i32 mNextKey = 100;
};

// The database of a run: its update action follows the seed as the workload's does.
struct SeededDatabase : LinkedDatabase {
    explicit SeededDatabase(std::string path) : LinkedDatabase(std::move(path), gCascade ? kOnUpdate_Cascade : kOnUpdate_SetNull) {}
    static inline bool gCascade = true;
};

void RunLinkCrash(const std::string& folder, u64 seed) {
    SeededDatabase::gCascade = seed % 2 == 0;
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<SeededDatabase, LinkWorkload>(disk, folder, {seed, 13, seed % 3 == 0, kSteps, "links.zdb"});
    SCOPED_TRACE(crash.where);

    SeededDatabase db(folder + "/links.zdb");
    if (!ReopenAfterCrash(db)) return;
    const State seen = db.ReadAll();
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened tables hold " << seen.parents.size() << " parents and "
                         << seen.children.size() << " children, not a flushed state";
    // No child points at a key nobody holds.
    for (const auto& [c, pid] : seen.children) {
        if (!pid) continue;
        EXPECT_NE(db.Link().CountLinkedFromManyTo1(c), 0u) << "child " << c << " points at " << *pid;
    }
    EXPECT_TRUE(db.C().get_TableStorage()->Diagnose(nullptr));
    db.Close();
}

TEST(ValueLinkCrash, EveryCrashReopensToAFlushedStateWithoutOrphans) {
    RunCrashSeeds("zvaluelinkcrash", 40, [](const std::string& folder, u64 seed) { RunLinkCrash(folder, seed); });
}

}  // namespace brik::test::valuelinkcrash
