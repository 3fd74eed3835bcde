// The database tests' kit, a database bound to an open in-memory schema, and list builders.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "../Database/DatabaseTestKit.h"
#include "../Database/SchemaKit.h"
#include "Files/Location.h"
#include "Interfaces/I_Link.h"
#include "MemorySchema.h"
#include "Services/Seams/TriggerFactory.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik::schematest {

using dbtest::CodeOf;
using dbtest::Imp;
using dbtest::U;

// A database named "D" on an open in-memory schema (or the one given: a reopened database).
struct SchemaDb {
    explicit SchemaDb(smart_ptr<test::MemorySchema> given = nullptr)
        : db(CreateDatabase(kStorage_Default, false)), schema(given ? given : smart_ptr<test::MemorySchema>(new test::MemorySchema())) {
        Imp(db)->get_Storage()->put_Location(smart_ptr<I_Location>(CreateDiskLocation("/nonexistent/D")));
        schema->Open();
        Imp(db)->put_Schema(schema);
    }
    Database_imp* imp() const { return Imp(db); }

    smart_ptr<I_Database> db;
    smart_ptr<test::MemorySchema> schema;
};

inline smart_ptr<ArrayOfClasses<String>> List(std::initializer_list<const char16_t*> items) {
    smart_ptr<ArrayOfClasses<String>> list(new ArrayOfClasses<String>(10));
    for (const char16_t* item : items) list->AddItem(String(item));
    return list;
}

// The parameter of the raised error (1-based); empty when nothing was raised.
inline std::u16string ParamOf(const std::function<void()>& action, u32 index) {
    try {
        action();
    } catch (const xException& e) {
        return U(e.get_Param(index));
    }
    return std::u16string();
}

// The schema row of the object; 0 when it has none.
inline u32 StorableItem(I_Unknown* object) {
    auto* storable = object ? QueryInterfaceAs<I_SchemaStorable>(object, iid::I_SchemaStorable) : nullptr;
    return storable ? storable->get_ItemID() : 0;
}

// Names of the triggers fired, in order.
inline std::vector<std::u16string> gFired;

// A trigger as the SQL layer's would be: settable attributes, a schema row of its own (kind 14)
// and a firing that is recorded.
class TestTrigger : public I_Trigger, public Goods_Imp, public I_SchemaStorable_Impl {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestTrigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE(I_Goods, iid::I_Goods)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    static constexpr i32 kPropID = 9001, kPropName = 9002, kPropTime = 9003, kPropEvents = 9004, kPropKind = 9005,
                         kPropText = 9006;

    TestTrigger(I_Database* database, u32 id, const String& name, u16 time = kTimeUnknown, u16 events = 0)
        : I_SchemaStorable_Impl(QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable),
                                schema_kind::kTrigger),
          mDatabase(database), mID(id), mName(name), mTime(time), mEvents(events) {}

    const String& get_Name() const override { return mName; }
    u32 get_ID() const override { return mID; }
    u16 get_Events() const override { return mEvents; }
    u16 get_ActionTime() const override { return mTime; }
    bool get_ForEachRow() const override { return mForEachRow; }
    u16 get_SubjectKind() const override { return mKind; }
    smart_ptr<I_Table> get_SubjectTable() const override {
        return mKind == kTriggerOnTable ? smart_ptr<I_Table>(QueryInterfaceAs<I_Table>(mSubject, iid::I_Table)) : nullptr;
    }
    smart_ptr<I_View> get_SubjectView() const override {
        return mKind == kTriggerOnView ? smart_ptr<I_View>(QueryInterfaceAs<I_View>(mSubject, iid::I_View)) : nullptr;
    }
    smart_ptr<I_Database> get_SubjectDatabase() const override {
        return mKind == kTriggerOnDatabase ? smart_ptr<I_Database>(mDatabase) : nullptr;
    }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    void put_IsEnabled(bool enabled) override { mEnabled = enabled; }
    void Fire(REC_ID, i32) override { gFired.push_back(mName.c_str()); }
    void put_ForEachRow(bool rowLevel) override { mForEachRow = rowLevel; }
    void put_Text(const String& text) override { mText = text; }
    void put_ActionTime(u16 time) override { mTime = time; }
    void put_Events(u16 events) override { mEvents = events; }
    void put_Subject(u16 kind, I_Unknown* subject) override {
        mKind = kind;
        mSubject = subject;
    }
    void put_IsAllowed(bool allowed) override { mAllowed = allowed; }

    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kTrigger; }
    String get_Description() const override { return mName; }
    bool get_IsPersistent() const override { return true; }
    void SaveSchemaItem() override {
        smart_ptr<I_Schema> schema = get_Schema();
        schema->PutIntProperty(this, kPropID, static_cast<i32>(mID), true);
        schema->PutStringProperty(this, kPropName, mName, true);
        schema->PutIntProperty(this, kPropTime, mTime, true);
        schema->PutIntProperty(this, kPropEvents, mEvents, true);
        schema->PutIntProperty(this, kPropKind, mKind, true);
        schema->PutStringProperty(this, kPropText, mText, true);
    }
    void LoadSchemaItem() override {
        smart_ptr<I_Schema> schema = get_Schema();
        mID = schema->GetIntProperty(this, kPropID, nullptr);
        mName = schema->GetStringProperty(this, kPropName, nullptr);
        mTime = static_cast<u16>(schema->GetIntProperty(this, kPropTime, nullptr));
        mEvents = static_cast<u16>(schema->GetIntProperty(this, kPropEvents, nullptr));
        mKind = static_cast<u16>(schema->GetIntProperty(this, kPropKind, nullptr));
        mText = schema->GetStringProperty(this, kPropText, nullptr);
    }

    I_Database* mDatabase;
    u32 mID;
    String mName;
    u16 mTime;
    u16 mEvents;
    u16 mKind = kTriggerOnUnknown;
    I_Unknown* mSubject = nullptr;
    String mText;
    bool mForEachRow = false;
    bool mEnabled = false;
    bool mAllowed = true;
};

inline smart_ptr<I_Trigger> MakeTestTrigger(I_Database* database, u32 id, const String& name) {
    return smart_ptr<I_Trigger>(new TestTrigger(database, id, name));
}

inline TestTrigger* AsTest(const smart_ptr<I_Trigger>& trigger) { return dynamic_cast<TestTrigger*>(trigger.get()); }

// Installs the test trigger factory for the scope and clears the firing record.
struct WithTestTriggers {
    WithTestTriggers() {
        SetTriggerFactory(&MakeTestTrigger);
        gFired.clear();
    }
    ~WithTestTriggers() { SetTriggerFactory(nullptr); }
    WithTestTriggers(const WithTestTriggers&) = delete;
    WithTestTriggers& operator=(const WithTestTriggers&) = delete;
};

}  // namespace brik::schematest
