// The record writes of a table against recording stand-ins: write rules that keep a journal of
// every constraint, trigger, formula and full-text step; triggers, links and key-value stores that
// log what the table asks of them. One journal shows the order of the steps of a write.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CrashSeeds.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Services/Seams/TableWriteRules.h"
#include "TableTestKit.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Values/I_Value.h"

namespace brik::test::writes {

using Journal = std::vector<std::string>;

inline std::string Positions(const PositionList& list) {
    std::string text;
    for (u32 p : list) text += (text.empty() ? "" : ",") + std::to_string(p);
    return text;
}

class RecordingTrigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(RecordingTrigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE_TABLE_END()

  public:
    RecordingTrigger(Journal& journal, std::string name) : mJournal(journal), mName(name.c_str()), mTag(name) {}
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return 0; }
    u16 get_ActionTime() const override { return 0; }
    bool get_ForEachRow() const override { return false; }
    u16 get_SubjectKind() const override { return kTriggerOnTable; }
    smart_ptr<I_Table> get_SubjectTable() const override { return nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    void Prepare() override {}
    void Fire(REC_ID r, u32 flag) override {
        mJournal.push_back(mTag + "(" + std::to_string(r) + "," + std::to_string(flag) + ")");
        if (action) action(r);
    }

    std::function<void(REC_ID)> action;

  private:
    Journal& mJournal;
    String mName;
    std::string mTag;
};

// Constraints by the fields they read; each may refuse inserts, deletes or updates.
struct TestConstraint {
    PositionList fields;
    bool unique = false;
    bool refuseInsert = false;
    bool refuseBulk = false;
    std::function<bool(REC_ID)> refuseDelete;
};

class RecordingRules : public TableWriteRules {
  public:
    explicit RecordingRules(Journal& journal) : mJournal(journal) { SetTableWriteRules(this); }
    ~RecordingRules() override { SetTableWriteRules(nullptr); }
    RecordingRules(const RecordingRules&) = delete;
    RecordingRules& operator=(const RecordingRules&) = delete;

    // Slot key: event (1 insert, 2 delete, 4 update), time (1 before, 2 after), row level.
    RecordingTrigger& AddTrigger(u16 event, u16 time, bool row, const std::string& name) {
        smart_ptr<RecordingTrigger> t(new RecordingTrigger(mJournal, name));
        mTriggers[{event, time, row}] = t;
        return *t;
    }

    I_Trigger* TriggerOf(I_Table*, u16 event, u16 time, bool row) override {
        auto it = mTriggers.find({event, time, row});
        return it == mTriggers.end() ? nullptr : it->second.get();
    }
    void CheckInsert(I_Table*) override {
        mJournal.push_back("check insert");
        for (auto& c : constraints)
            if (c.refuseInsert) throw xConstraintError(0x85000, "insert refused");
    }
    void CheckDelete(I_Table*, REC_ID r) override {
        mJournal.push_back("check delete " + std::to_string(r));
        for (auto& c : constraints)
            if (c.refuseDelete && c.refuseDelete(r)) throw xConstraintError(0x85000, "delete refused");
    }
    PositionList AffectedConstraints(I_Table*, const PositionList& fields) override {
        PositionList affected;
        for (u32 i = 0; i < constraints.size(); ++i)
            for (u32 p : constraints[i].fields)
                if (std::find(fields.begin(), fields.end(), p) != fields.end()) {
                    affected.push_back(i + 1);
                    break;
                }
        return affected;
    }
    PositionList ConstraintFields(I_Table*, const PositionList& list) override {
        PositionList fields;
        for (u32 c : list) fields.insert(fields.end(), constraints[c - 1].fields.begin(), constraints[c - 1].fields.end());
        return fields;
    }
    bool IsUniqueConstraint(I_Table*, u32 c) override { return constraints[c - 1].unique; }
    void CheckBeforeUpdate(I_Table*, u32 c, REC_ID r) override {
        mJournal.push_back("check update " + std::to_string(c) + " " + std::to_string(r));
    }
    void CheckBeforeBulkUpdate(I_Table*, u32 c, I_Set* records) override {
        mJournal.push_back("bulk check " + std::to_string(c) + " of " + std::to_string(records->get_Count()));
        if (constraints[c - 1].refuseBulk) throw xConstraintError(0x85000, "bulk refused");
    }
    void AfterUpdate(I_Table*, u32 c, REC_ID r) override {
        mJournal.push_back("after update " + std::to_string(c) + " " + std::to_string(r));
    }
    void RemoveConstraintNamed(I_Table*, const String& name) override {
        mJournal.push_back("remove constraint " + Utf8(name));
    }
    smart_ptr<I_KeyValue> MakeKeyValueForTable(I_Table*, u32 id, const String& name, bool inMemory) override {
        mJournal.push_back("make kv " + Utf8(name) + " " + std::to_string(id) + (inMemory ? " memory" : " disk"));
        return keyValueMaker ? keyValueMaker(id, name) : nullptr;
    }
    void DropLink(I_Database*, I_Link* link) override { mJournal.push_back("drop link " + Utf8(link->get_LinkName())); }
    bool ApplyFormula(I_Field* field, smart_ptr<I_Value>, I_Set* records) override {
        mJournal.push_back("ApplyFormula " + Utf8(field->get_Name()) + " over " + std::to_string(records->get_Count()));
        return false;
    }
    void NotifyFts(I_Table*, REC_ID r, u32 kind) override {
        mJournal.push_back("fts " + std::to_string(kind) + " " + std::to_string(r));
    }
    void MarkFtsDirty(I_Table*) override { mJournal.push_back("fts dirty"); }
    void ClearFts(I_Table*) override { mJournal.push_back("fts clear"); }

    std::vector<TestConstraint> constraints;
    std::function<smart_ptr<I_KeyValue>(u32, const String&)> keyValueMaker;

  private:
    Journal& mJournal;
    std::map<std::tuple<u16, u16, bool>, smart_ptr<RecordingTrigger>> mTriggers;
};

class TestLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE_TABLE_END()

  public:
    TestLink(Journal& journal, const char* name, I_Table* one, I_Table* two, ELinkKind kind = kBinaryLink)
        : mJournal(journal), mName(name), mOne(one), mTwo(two), mKind(kind) {}
    const String& get_LinkName() const override { return mName; }
    smart_ptr<I_Table> get_Table(u32 index) const override { return smart_ptr<I_Table>(index == 1 ? mOne : mTwo); }
    ELinkKind get_Kind() const override { return mKind; }
    u32 get_Count() const override { return pairs; }
    bool IsUpdateAllowedFor(I_Table*, REC_ID r, bool) override {
        mJournal.push_back(Tag() + " update allowed? " + std::to_string(r));
        return allowUpdate;
    }
    bool IsDeletionAllowedFor(I_Table*, REC_ID r, bool) override {
        mJournal.push_back(Tag() + " delete allowed? " + std::to_string(r));
        return !refuseDeleteOf || refuseDeleteOf != r;
    }
    void DeleteLinkedRecords(REC_ID r, I_Table*, bool) override {
        mJournal.push_back(Tag() + " delete linked " + std::to_string(r));
    }
    void DeleteAllLinkedRecords(I_Table*, bool) override { mJournal.push_back(Tag() + " delete all linked"); }
    void UpdateLinkedRecords(REC_ID r, I_Table*, bool) override {
        mJournal.push_back(Tag() + " update linked " + std::to_string(r));
    }

    u32 pairs = 0;
    bool allowUpdate = true;
    REC_ID refuseDeleteOf = 0;

  private:
    std::string Tag() const { return "link " + Utf8(mName); }
    Journal& mJournal;
    String mName;
    I_Table* mOne;
    I_Table* mTwo;
    ELinkKind mKind;
};

class TestKeyValue : public I_KeyValue {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestKeyValue)
    BRIK_INTERFACE(I_KeyValue, iid::I_KeyValue)
    BRIK_INTERFACE_TABLE_END()

  public:
    TestKeyValue(Journal& journal, u32 id, const String& name, u32 kind = 4)
        : mJournal(journal), mID(id), mName(name), mKind(kind) {}
    const String& get_Name() const override { return mName; }
    u32 get_ID() const override { return mID; }
    u32 get_Kind() const override { return mKind; }
    bool get_IsTemporary() const override { return (mID & 0x80000000u) != 0; }
    void put_Compressed(bool compressed) override { this->compressed = compressed; }
    void Create() override {
        mJournal.push_back("kv " + Utf8(mName) + " create");
        if (failCreate) throw xFeatureError(0xA000, "disk full");
    }
    void ThrowOut() override { mJournal.push_back("kv " + Utf8(mName) + " throw out"); }
    void DeleteByMask(const I_Value* key, const I_Value*) override {
        mJournal.push_back("kv " + Utf8(mName) + " delete " + (key ? std::to_string(key->get_ULong()) : "all"));
    }

    bool failCreate = false;
    bool compressed = false;

  private:
    Journal& mJournal;
    u32 mID;
    String mName;
    u32 mKind;
};

// Tables and links of the test database by name, as the rename check asks.
class NamingDatabase : public TableTestDatabase {
  public:
    smart_ptr<I_Table> get_Table(const String& name) const override {
        for (I_Table* t : tables)
            if (t->get_Name().caseCompare(name) == 0) return smart_ptr<I_Table>(t);
        return nullptr;
    }
    smart_ptr<I_Link> get_Link(const String& name) const override {
        for (I_Link* l : links)
            if (l->get_LinkName().caseCompare(name) == 0) return smart_ptr<I_Link>(l);
        return nullptr;
    }
    smart_ptr<I_View> get_View(const String&) const override { return nullptr; }

    std::vector<I_Table*> tables;
    std::vector<I_Link*> links;
};

// A table "t" in memory with Long "a" and nullable Long "b" (positions 3 and 4 of its buffer).
class WritesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<NamingDatabase>(new NamingDatabase());
        table = MakeMemoryTable(db.get(), "t", 3);
        db->tables.push_back(table.get());
        table->CreateField(String("a"), 8, 0, nullptr);
        table->CreateField(String("b"), 8, kFldNullable, nullptr);
    }
    void TearDown() override { table = nullptr; }

    Field_Imp& A() { return *FieldImp(table->get_Field(u16(1))); }
    Field_Imp& B() { return *FieldImp(table->get_Field(u16(2))); }

    // A new record through AddRecord with a and b.
    REC_ID Add(i32 a, i32 b) {
        table->SetBlank(kForAdd);
        A().get_Value(kForAdd)->put_Long(a);
        B().get_Value(kForAdd)->put_Long(b);
        return table->AddRecord();
    }
    i32 StoredA(REC_ID r) {
        smart_ptr<I_Value> v = A().get_Value()->Clone(false);
        A().ReadValue(r, v.get());
        return v->get_Long();
    }
    // Records holding n in the field, as its index (or its scan) finds them.
    static u32 Found(Field_Imp& field, i32 n) {
        smart_ptr<I_Value> v(field.get_Value()->Clone(false));
        v->put_Long(n);
        smart_ptr<I_RowSet> rows = field.FindValue(v, nullptr, 0);
        return rows ? rows->get_Count() : 0;
    }
    std::vector<REC_ID> Live() {
        std::vector<REC_ID> ids;
        for (REC_ID r = 1; r <= table->get_PhysicalRecordCount(); ++r)
            if (table->get_RecordExists(r)) ids.push_back(r);
        return ids;
    }

    CrashKernel kernel;
    Journal journal;
    smart_ptr<NamingDatabase> db;
    smart_ptr<Table> table;
};

}  // namespace brik::test::writes
