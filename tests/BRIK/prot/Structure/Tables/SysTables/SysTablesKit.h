// What the schema objects of a reopened database are made by in these tests: the one-field key and
// index constraints (the constraint factory's part for them) and key-values that are only their
// schema rows (the stores come with their own subsystem).
#pragma once

#include "Interfaces/I_KeyValue.h"
#include "Properties/Properties.h"
#include "Services/Seams/ConstraintFactory.h"
#include "Services/Seams/FieldConstraints.h"
#include "Services/Seams/TableWriteRules.h"
#include "Structure/Tables/Constraints.h"
#include "SysTablesDatabase.h"

namespace brik::test::systables {

inline smart_ptr<I_Constraint> MakeKeyConstraint(I_Table* table, const String& name, u32 kind, i32 level,
                                                 bool temporary, smart_ptr<I_PropertyContainer> properties) {
    smart_ptr<I_Property> p = properties ? properties->get_Property(1) : nullptr;
    I_Field* f = p ? dynamic_cast<I_Field*>(p->get_I_Unknown().get()) : nullptr;
    smart_ptr<I_Constraint> c;
    if (kind == kConstraintPrimaryKey) c = smart_ptr<I_Constraint>(new Constraint_PrimaryKey_1(name, level, temporary, f));
    else if (kind == kConstraintUnique) c = smart_ptr<I_Constraint>(new Constraint_Unique(name, level, temporary, f));
    else if (kind == kConstraintIndex) c = smart_ptr<I_Constraint>(new Constraint_Index(name, level, temporary, f));
    else throw xFeatureError(0xA000, "Constraint factory");
    dynamic_cast<Table*>(table)->AddConstraint(c.get());
    return c;
}

// A key-value of a table as its schema rows know it: id 184 and name 185.
class KeyValueStub : public I_KeyValue, public I_SchemaStorable_Impl {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KeyValueStub)
    BRIK_INTERFACE(I_KeyValue, iid::I_KeyValue)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    KeyValueStub(u32 id, const String& name) : I_SchemaStorable_Impl(nullptr, schema_kind::kKeyValue), mID(id), mName(name) {}
    u32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return false; }
    void Create() override {}
    void ThrowOut() override {}
    bool get_IsPersistent() const override { return true; }
    void SaveSchemaItem() override {
        get_Schema()->PutIntProperty(this, 184, static_cast<i32>(mID), true);
        get_Schema()->PutStringProperty(this, 185, mName, true);
    }

  private:
    u32 mID;
    String mName;
};

class StubKeyValues : public TableWriteRules {
  public:
    smart_ptr<I_KeyValue> MakeKeyValueForTable(I_Table*, u32 id, const String& name, bool) override {
        return smart_ptr<I_KeyValue>(new KeyValueStub(id, name));
    }
};

// Installs both while it lives.
class SchemaObjectMakers {
  public:
    SchemaObjectMakers() {
        SetConstraintMaker(&MakeKeyConstraint);
        SetTableWriteRules(&mRules);
    }
    ~SchemaObjectMakers() {
        SetTableWriteRules(nullptr);
        SetConstraintMaker(nullptr);
    }
    SchemaObjectMakers(const SchemaObjectMakers&) = delete;
    SchemaObjectMakers& operator=(const SchemaObjectMakers&) = delete;

  private:
    StubKeyValues mRules;
};

inline smart_ptr<I_PropertyContainer> Properties(std::initializer_list<smart_ptr<I_Property>> items) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer());
    for (const smart_ptr<I_Property>& p : items) c->Add(p);
    return c;
}

}  // namespace brik::test::systables
