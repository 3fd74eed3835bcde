// Links on values over real tables in memory: a key table "parent" (Long "id", unique) and a
// pointer table "child" (Long "pid" and "qid", nullable, indexed unless asked otherwise), records
// written through the tables' own add, update and delete sequences, and checks that the pointer
// index agrees with the stored values.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CrashSeeds.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Sets/BitSet.h"
#include "Services/Seams/SearchCondition.h"
#include "Structure/Links/BinaryLink/LinkMaker.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Structure/Links/LinkOnValues/Link_On_Values_N.h"
#include "Interfaces/I_TableStorage.h"
#include "Structure/Tables/Constraints.h"
#include "TableTestKit.h"

namespace brik::test::valuelinks {

using Opt = std::optional<i32>;

inline u32 CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

inline std::string TextOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return MessageOf(e);
    }
    return "";
}

inline std::vector<REC_ID> Ids(const smart_ptr<I_RowSet>& set) {
    std::vector<REC_ID> ids;
    if (!set) return ids;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A link trigger that logs "<tag> left-right" with the pair the link remembered.
class LogTrigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LogTrigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE_TABLE_END()

  public:
    LogTrigger(std::vector<std::string>& log, std::string tag, const Link_Imp* link, u16 events, u16 time)
        : mLog(log), mTag(std::move(tag)), mLink(link), mEvents(events), mTime(time) {}
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return mEvents; }
    u16 get_ActionTime() const override { return mTime; }
    bool get_ForEachRow() const override { return true; }
    u16 get_SubjectKind() const override { return 0; }
    smart_ptr<I_Table> get_SubjectTable() const override { return nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    void Prepare() override {}
    void Fire(REC_ID, i32) override {
        const LinkedPair& p = mLink->get_LastPair();
        mLog.push_back(mTag + " " + std::to_string(p.left) + "-" + std::to_string(p.right));
    }

  private:
    std::vector<std::string>& mLog;
    std::string mTag;
    const Link_Imp* mLink;
    String mName{"tr"};
    u16 mEvents;
    u16 mTime;
};

// A stand-in for the plan layer: every record of the table for which the condition is TRUE; null
// when none (the plan layer's answer for no record).
inline smart_ptr<I_Set> ScanResolver(I_Table* base, I_ENode* condition, smart_ptr<I_Set>) {
    I_TableStorage* storage = base->get_TableStorage();
    const u32 count = storage->get_PhysicalRecordCount();
    smart_ptr<BitSet> set(new BitSet(count));
    for (REC_ID r = 1; r <= count; ++r) {
        if (!storage->get_RecordExists(r)) continue;
        const i32 truth = condition->get_Long(r);
        if (!condition->get_IsNull() && truth != 0) set->Append(r);
    }
    return set->get_Count() ? smart_ptr<I_Set>(set.get()) : nullptr;
}

// The resolver installed for one scope.
struct ResolverInstalled {
    explicit ResolverInstalled(SearchConditionResolverFn fn = &ScanResolver) { SetSearchConditionResolver(fn); }
    ~ResolverInstalled() { SetSearchConditionResolver(nullptr); }
    ResolverInstalled(const ResolverInstalled&) = delete;
    ResolverInstalled& operator=(const ResolverInstalled&) = delete;
};

// The test database with its tables found by name and id, as the name checks and a schema loader
// find them; it keeps no links of its own.
class LinkTestDatabase : public TableTestDatabase {
  public:
    smart_ptr<I_Table> get_Table(const String& name) const override {
        for (I_Table* t : tables)
            if (t->get_Name().caseCompare(name) == 0) return smart_ptr<I_Table>(t);
        return nullptr;
    }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }
    smart_ptr<I_View> get_View(const String&) const override { return nullptr; }
    smart_ptr<I_Table> GetTableByID(u32 id) const override {
        for (I_Table* t : tables)
            if (t->get_ID() == id) return smart_ptr<I_Table>(t);
        return nullptr;
    }
    u32 GetNextFileID(bool) override { return mNextFile++; }
    std::vector<I_Table*> tables;

  private:
    u32 mNextFile = 1;
};

// The stored Long of the field in record r; none for NULL.
inline Opt StoredValue(Field_Imp& f, REC_ID r) {
    smart_ptr<I_Value> v = f.get_Value()->Clone(false);
    f.ReadValue(r, v.get());
    if (v->get_IsNull()) return std::nullopt;
    return v->get_Long();
}

class ValueLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<LinkTestDatabase>(new LinkTestDatabase());
        parent = MakeMemoryTable(db.get(), "parent", 1);
        child = MakeMemoryTable(db.get(), "child", 2);
        db->tables = {parent.get(), child.get()};
        Key().SetUniqueFlag(true);
        // The key's unique constraint: a table asks its links about an update when a constraint
        // covers a changed field.
        unique = smart_ptr<I_Constraint>(new Constraint_Unique(String("u_id"), 1, true, &Key()));
        parent->AddConstraint(unique.get());
        parent->ActivateConstraint(unique.get());
        MakeChildFields(true, true);
    }
    void TearDown() override {
        for (auto& l : links) l->ThrowOut();
        for (auto& l : linksN) l->ThrowOut();
        links.clear();
        linksN.clear();
        triggers.clear();
        unique = nullptr;
        parent = nullptr;
        child = nullptr;
    }

    void MakeChildFields(bool indexed, bool nullable) {
        for (const char* name : {"pid", "qid"}) {
            Field_Imp& f = *FieldImp(child->CreateField(String(name), kTypeLong, nullable ? kFldNullable : 0, nullptr));
            if (indexed) f.SetIndexedFlag(true);
        }
    }

    Field_Imp& Key() {
        if (!parent->get_Field(u16(1))) {
            parent->CreateField(String("id"), kTypeLong, kFldNullable, nullptr);
            parent->CreateField(String("id2"), kTypeLong, kFldNullable, nullptr);
            parent->CreateField(String("note"), kTypeLong, kFldNullable, nullptr);
        }
        return *FieldImp(parent->get_Field(u16(1)));
    }
    Field_Imp& Key2() { return *FieldImp(parent->get_Field(u16(2))); }
    Field_Imp& Note() { return *FieldImp(parent->get_Field(u16(3))); }
    Field_Imp& Ptr() { return *FieldImp(child->get_Field(u16(1))); }
    Field_Imp& Ptr2() { return *FieldImp(child->get_Field(u16(2))); }

    smart_ptr<Link_On_Values> MakeLink(EOnDeletion onDelete, EOnUpdate onUpdate, bool registered = true,
                                       Field_Imp* key = nullptr, Field_Imp* ptr = nullptr) {
        smart_ptr<Link_On_Values> link(new Link_On_Values(smart_ptr<I_Database>(db.get()), 7, String("L"),
                                                          key ? key : &Key(), ptr ? ptr : &Ptr(), onDelete, onUpdate,
                                                          registered, false));
        links.push_back(link);
        return link;
    }
    // The compound link (id, id2) -> (pid, qid).
    smart_ptr<Link_On_Values_N> MakeLinkN(EOnDeletion onDelete, EOnUpdate onUpdate, bool registered = true) {
        smart_ptr<Link_On_Values_N> link(new Link_On_Values_N(smart_ptr<I_Database>(db.get()), 8, String("LN"),
                                                              {&Key(), &Key2()}, {&Ptr(), &Ptr2()}, onDelete,
                                                              onUpdate, registered, false));
        linksN.push_back(link);
        return link;
    }
    // Before and after triggers of linking and unlinking, logging into log.
    void AddTriggers(Link_Imp& link) {
        const struct {
            const char* tag;
            u16 events, time;
        } kinds[] = {{"before link", kOnLink, kBefore},
                     {"after link", kOnLink, kAfter},
                     {"before unlink", kOnUnLink, kBefore},
                     {"after unlink", kOnUnLink, kAfter}};
        for (const auto& k : kinds) {
            smart_ptr<LogTrigger> t(new LogTrigger(log, k.tag, &link, k.events, k.time));
            link.RegisterTrigger(t.get());
            triggers.push_back(t);
        }
    }

    static void Put(Field_Imp& f, Opt v, EValueAccess access) {
        if (v) f.get_Value(access)->put_Long(*v);
        else f.put_IsNull(true, access);
    }
    REC_ID AddParent(Opt id, Opt id2 = std::nullopt) {
        parent->SetBlank(kForAdd);
        Put(Key(), id, kForAdd);
        Put(Key2(), id2, kForAdd);
        return parent->AddRecord();
    }
    REC_ID AddChild(Opt pid, Opt qid = std::nullopt) {
        child->SetBlank(kForAdd);
        Put(Ptr(), pid, kForAdd);
        Put(Ptr2(), qid, kForAdd);
        return child->AddRecord();
    }
    // Record r of the table with the field put (a same value counts as put).
    static void Update(Table& t, REC_ID r, Field_Imp& f, Opt v) {
        ASSERT_TRUE(t.put_RecID(r));
        Put(f, v, kForUpdate);
        t.UpdateRecord(0);
    }
    static Opt Stored(Field_Imp& f, REC_ID r) { return StoredValue(f, r); }
    std::vector<Opt> Pointers() {
        std::vector<Opt> out;
        for (REC_ID r = 1; r <= child->get_PhysicalRecordCount(); ++r)
            if (child->get_RecordExists(r)) out.push_back(Stored(Ptr(), r));
        return out;
    }
    std::vector<REC_ID> Live(Table& t) {
        std::vector<REC_ID> ids;
        for (REC_ID r = 1; r <= t.get_PhysicalRecordCount(); ++r)
            if (t.get_RecordExists(r)) ids.push_back(r);
        return ids;
    }
    // The field's index answers every stored value with exactly the records holding it.
    static ::testing::AssertionResult IndexAgrees(Table& t, Field_Imp& f) {
        if (!f.Diagnose(static_cast<I_OStream*>(nullptr), 4)) return ::testing::AssertionFailure() << "Diagnose";
        for (REC_ID r = 1; r <= t.get_PhysicalRecordCount(); ++r) {
            if (!t.get_RecordExists(r)) continue;
            Opt v = Stored(f, r);
            smart_ptr<I_Value> probe = f.get_Value()->Clone(false);
            if (!v) continue;
            probe->put_Long(*v);
            std::vector<REC_ID> found = Ids(f.FindValue(probe, nullptr, 0));
            if (std::find(found.begin(), found.end(), r) == found.end())
                return ::testing::AssertionFailure() << "record " << r << " missing under " << *v;
            for (REC_ID other : found)
                if (Stored(f, other) != v) return ::testing::AssertionFailure() << "stale entry " << other;
        }
        return ::testing::AssertionSuccess();
    }

    CrashKernel kernel;
    smart_ptr<LinkTestDatabase> db;
    smart_ptr<Table> parent;
    smart_ptr<Table> child;
    smart_ptr<I_Constraint> unique;
    std::vector<smart_ptr<Link_On_Values>> links;
    std::vector<smart_ptr<Link_On_Values_N>> linksN;
    std::vector<smart_ptr<LogTrigger>> triggers;
    std::vector<std::string> log;
};

}  // namespace brik::test::valuelinks
