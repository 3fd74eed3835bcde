// A table "t" with constraints: a test link (keys and foreign keys ask it), a CHECK expression
// over one field, a test trigger, a constraint maker over the constraint classes, and records
// written through the buffer and put into the indexes the way the record writes do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CrashSeeds.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Services/Seams/ConstraintFactory.h"
#include "Services/Seams/FieldConstraints.h"
#include "Sets/BitSet.h"
#include "Structure/Tables/Constraints.h"
#include "TableSchemaKit.h"

namespace brik::test::constraints {

class TestLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit TestLink(const char* name) : mName(name) {}
    const String& get_LinkName() const override { return mName; }
    bool get_IsTemporary() const override { return true; }
    u32 get_BranchCount() const override { return static_cast<u32>(tables.size()); }
    smart_ptr<I_Table> get_Table(u32 index) const override {
        return index >= 1 && index <= tables.size() ? smart_ptr<I_Table>(tables[index - 1]) : nullptr;
    }
    bool IsUpdateAllowedFor(I_Table*, REC_ID, bool) override { return allowUpdate; }
    bool IsDeletionAllowedFor(I_Table*, REC_ID r, bool) override {
        asked.push_back(r);
        return allowDelete;
    }
    void UpdateLinkedRecords(REC_ID r, I_Table*, bool) override { updated.push_back(r); }
    void DeleteLinkedRecords(REC_ID r, I_Table*, bool) override { deleted.push_back(r); }

    String mName;
    std::vector<I_Table*> tables;
    bool allowUpdate = true;
    bool allowDelete = true;
    std::vector<REC_ID> asked, updated, deleted;
};

// Links of the database as a table asks for them; dropped links are remembered.
class LinkDatabase : public TableTestDatabase {
  public:
    u32 get_LinkCount() const override { return static_cast<u32>(links.size()); }
    smart_ptr<I_Link> get_Link(u32 index) const override {
        return index >= 1 && index <= links.size() ? links[index - 1] : nullptr;
    }
    void DropLink(I_Link* link) override { dropped.push_back(link); }

    std::vector<smart_ptr<I_Link>> links;
    std::vector<I_Link*> dropped;
};

// "field >= minimum" of the current values (record 0) or of a stored record; NULL stays NULL.
class AtLeast : public ENode {
  public:
    AtLeast(I_Field* field, i32 minimum) : mField(field), mMinimum(minimum) {}
    i32 get_Long(REC_ID r) override {
        smart_ptr<I_Value> v = mField->get_Value();
        if (r != 0) {
            v = v->Clone(false);
            mField->ReadValue(r, v.get());
        }
        mNull = v->get_IsNull();
        return !mNull && v->get_Long() >= mMinimum ? 1 : 0;
    }
    bool get_IsNull() override { return mNull; }

  private:
    I_Field* mField;
    i32 mMinimum;
    bool mNull = false;
};

class TestTrigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestTrigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE_TABLE_END()

  public:
    TestTrigger(const char* name, u16 events, u16 time, bool row) : mName(name), mEvents(events), mTime(time), mRow(row) {}
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return mEvents; }
    u16 get_ActionTime() const override { return mTime; }
    bool get_ForEachRow() const override { return mRow; }
    u16 get_SubjectKind() const override { return kTriggerOnTable; }
    smart_ptr<I_Table> get_SubjectTable() const override { return nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    void put_IsEnabled(bool on) override { enabled = on; }

    String mName;
    u16 mEvents, mTime;
    bool mRow;
    bool enabled = true;
};

// The factory's part for one-field keys and indexes: the class of the kind over the field the
// properties name, added to the table.
inline smart_ptr<I_Constraint> MakeTestConstraint(I_Table* table, const String& name, u32 kind, i32 level,
                                                  bool temporary, smart_ptr<I_PropertyContainer> properties) {
    smart_ptr<I_Property> p = properties ? properties->get_Property(1) : nullptr;
    I_Field* f = p ? dynamic_cast<I_Field*>(p->get_I_Unknown().get()) : nullptr;
    smart_ptr<I_Constraint> c;
    if (kind == kConstraintPrimaryKey) c = smart_ptr<I_Constraint>(new Constraint_PrimaryKey_1(name, level, temporary, f));
    else if (kind == kConstraintUnique) c = smart_ptr<I_Constraint>(new Constraint_Unique(name, level, temporary, f));
    else if (kind == kConstraintIndex) c = smart_ptr<I_Constraint>(new Constraint_Index(name, level, temporary, f));
    else throw xFeatureError(0xA000, "test maker");
    dynamic_cast<Table*>(table)->AddConstraint(c.get());
    return c;
}

inline std::string Str(const String& s) { return Utf8(s); }

class ConstraintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetConstraintMaker(&MakeTestConstraint);
        db = smart_ptr<LinkDatabase>(new LinkDatabase());
        table = MakeMemoryTable(db.get(), "t", 3);
    }
    void TearDown() override {
        SetConstraintMaker(nullptr);
        sets.clear();
        table = nullptr;
    }

    Field_Imp& Long(const char* name, bool nullable = true) {
        smart_ptr<I_Field> f = table->CreateField(String(name), kTypeLong, nullable ? kFldNullable : 0, nullptr);
        return *FieldImp(f);
    }
    Field_Imp& Text(const char* name) {
        smart_ptr<I_Field> f = table->CreateField(String(name), kTypeVarChar, kFldNullable, nullptr);
        return *FieldImp(f);
    }
    // A record written through the buffer and indexed as an insert does.
    template <class Fill>
    REC_ID Write(Fill&& fill) {
        const REC_ID r = AddThroughBuffer(*table, fill);
        table->IndexRecord(r, nullptr, 0);
        return r;
    }
    REC_ID WriteLong(Field_Imp& f, i32 n) {
        return Write([&] { f.get_Value(kForAdd)->put_Long(n); });
    }
    REC_ID WriteNull(Field_Imp& f) {
        return Write([&] { f.put_IsNull(true, kForAdd); });
    }
    // The buffer holds record r's values, as before an update.
    void Load(REC_ID r) { table->put_RecID(r); }
    smart_ptr<I_Constraint> Add(I_Constraint* c) {
        smart_ptr<I_Constraint> keep(c);
        table->AddConstraint(c);
        table->ActivateConstraint(c);
        return keep;
    }
    static std::vector<REC_ID> Ids(const smart_ptr<I_RowSet>& set) {
        std::vector<REC_ID> ids;
        if (!set) return ids;
        smart_ptr<I_SetIterator> it = set->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
        return ids;
    }
    // Sets live on the heap: iterators hold a reference to their set.
    BitSet& NewSet(u32 maximum) {
        sets.emplace_back(new BitSet(maximum));
        return *sets.back();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (u16 i = 1; i <= table->get_ConstraintCount(); ++i) names.push_back(Str(table->get_Constraint(i)->get_Name()));
        return names;
    }
    template <class Call>
    static std::string ErrorOf(Call&& call, u32 code) {
        try {
            call();
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), code);
            return MessageOf(e);
        }
        ADD_FAILURE() << "no error";
        return std::string();
    }

    CrashKernel kernel;
    smart_ptr<LinkDatabase> db;
    smart_ptr<Table> table;
    std::vector<smart_ptr<BitSet>> sets;
};

}  // namespace brik::test::constraints
