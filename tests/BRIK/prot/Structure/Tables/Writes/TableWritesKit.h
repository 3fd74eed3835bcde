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
#include "Interfaces/I_Constraint.h"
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
    RecordingTrigger(Journal& journal, std::string name, u16 events, u16 time, bool row)
        : mJournal(journal), mName(name.c_str()), mTag(name), mEvents(events), mTime(time), mRow(row) {}
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return mEvents; }
    u16 get_ActionTime() const override { return mTime; }
    bool get_ForEachRow() const override { return mRow; }
    u16 get_SubjectKind() const override { return kTriggerOnTable; }
    smart_ptr<I_Table> get_SubjectTable() const override { return nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    void Prepare() override {}
    void Fire(REC_ID r, i32 flag) override {
        mJournal.push_back(mTag + "(" + std::to_string(r) + "," + std::to_string(flag) + ")");
        if (action) action(r);
    }

    std::function<void(REC_ID)> action;

  private:
    Journal& mJournal;
    String mName;
    std::string mTag;
    u16 mEvents;
    u16 mTime;
    bool mRow;
};

// A constraint over some fields of a table that logs its checks; each may refuse.
class TestConstraint : public I_Constraint {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestConstraint)
    BRIK_INTERFACE(I_Constraint, iid::I_Constraint)
    BRIK_INTERFACE_TABLE_END()

  public:
    TestConstraint(Journal& journal, const char* name, u32 kind, std::vector<I_Field*> fields)
        : mJournal(journal), mName(name), mTag(name), mKind(kind), mFields(std::move(fields)) {}

    bool Diagnose(I_OStream*, i32, Node_Explain*) override { return true; }
    void CheckBeforeInsert() override {
        mJournal.push_back("check insert " + mTag);
        if (refuseInsert) throw xConstraintError(0x23000, "insert refused");
    }
    void CheckBeforeUpdate(REC_ID r) override { mJournal.push_back("check update " + mTag + " " + std::to_string(r)); }
    void CheckBeforeBulkUpdate(I_Set* records) override {
        mJournal.push_back("bulk check " + mTag + " of " + std::to_string(records->get_Count()));
        if (refuseBulk) throw xConstraintError(0x23000, "bulk refused");
    }
    void CheckBeforeDelete(REC_ID r) override {
        mJournal.push_back("check delete " + std::to_string(r));
        if (refuseDeleteOf != 0 && refuseDeleteOf == r) throw xConstraintError(0x23000, "delete refused");
    }
    REC_ID FindConflict() override { return 0; }
    void AfterUpdate(REC_ID r) override { mJournal.push_back("after update " + mTag + " " + std::to_string(r)); }
    void CascadeDelete(REC_ID) override {}
    bool get_IsEnabled() const override { return true; }
    void put_IsEnabled(bool) override {}
    u32 get_Kind() const override { return mKind; }
    i32 get_Level() const override { return 1; }
    bool get_IsTemporary() const override { return true; }
    bool get_IsCompound() const override { return mFields.size() > 1; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    I_Field* get_Field(u16 position) const override {
        return position >= 1 && position <= mFields.size() ? mFields[position - 1u] : nullptr;
    }
    void put_Field(u16, I_Field*) override {}
    u16 get_FieldCount() const override { return static_cast<u16>(mFields.size()); }
    bool get_IsOnField(const I_Field* field) const override {
        return std::find(mFields.begin(), mFields.end(), field) != mFields.end();
    }
    bool get_IsOnLink(const I_Link*) const override { return false; }
    I_Link* get_Link() const override { return nullptr; }
    I_Index* get_Index() const override { return nullptr; }
    void Apply() override {}
    void Remove() override {}
    void Attach() override {}

    bool refuseInsert = false;
    bool refuseBulk = false;
    REC_ID refuseDeleteOf = 0;

  private:
    Journal& mJournal;
    String mName;
    std::string mTag;
    u32 mKind;
    std::vector<I_Field*> mFields;
};

class RecordingRules : public TableWriteRules {
  public:
    explicit RecordingRules(Journal& journal) : mJournal(journal) { SetTableWriteRules(this); }
    ~RecordingRules() override { SetTableWriteRules(nullptr); }
    RecordingRules(const RecordingRules&) = delete;
    RecordingRules& operator=(const RecordingRules&) = delete;

    smart_ptr<I_KeyValue> MakeKeyValueForTable(I_Table*, u32 id, const String& name, bool inMemory) override {
        mJournal.push_back("make kv " + Utf8(name) + " " + std::to_string(id) + (inMemory ? " memory" : " disk"));
        return keyValueMaker ? keyValueMaker(id, name) : nullptr;
    }
    bool ApplyFormula(I_Field* field, smart_ptr<I_Value>, I_Set* records) override {
        mJournal.push_back("ApplyFormula " + Utf8(field->get_Name()) + " over " + std::to_string(records->get_Count()));
        return false;
    }
    void NotifyFts(I_Table*, REC_ID r, u32 kind) override {
        mJournal.push_back("fts " + std::to_string(kind) + " " + std::to_string(r));
    }
    void MarkFtsDirty(I_Table*) override { mJournal.push_back("fts dirty"); }
    void ClearFts(I_Table*) override { mJournal.push_back("fts clear"); }

    std::function<smart_ptr<I_KeyValue>(u32, const String&)> keyValueMaker;

  private:
    Journal& mJournal;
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
    void DropLink(I_Link* link) override { dropped.push_back(Utf8(link->get_LinkName())); }
    std::vector<std::string> dropped;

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
    void TearDown() override {
        table = nullptr;
        triggers.clear();
    }

    // A trigger registered in its slot (event 1 insert, 2 delete, 4 update; time 1 before, 2 after).
    RecordingTrigger& AddTrigger(u16 event, u16 time, bool row, const std::string& name) {
        smart_ptr<RecordingTrigger> t(new RecordingTrigger(journal, name, event, time, row));
        table->CheckTriggerFree(t.get());
        table->RegisterTrigger(t.get());
        triggers.push_back(t);
        return *t;
    }
    // A constraint over user fields of the table, in the table's list.
    TestConstraint& AddConstraint(const char* name, u32 kind, std::vector<I_Field*> fields) {
        smart_ptr<TestConstraint> c(new TestConstraint(journal, name, kind, std::move(fields)));
        table->AddConstraint(c.get());
        return *c;
    }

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
    std::vector<smart_ptr<RecordingTrigger>> triggers;
};

}  // namespace brik::test::writes
