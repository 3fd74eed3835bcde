// The database's types, stored procedures, user-defined aggregates and triggers: creating,
// finding, dropping, the four database-level trigger slots and the restore at open.
#include <algorithm>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Link.h"
#include "Locks/GlobalEngineLocker.h"
#include "Resources/MessageTexts.h"
#include "Services/Notifications/Notifications.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Services/Seams/TriggerFactory.h"
#include "Services/Utilities/TriggerTexts.h"
#include "Sets/ArraySet.h"
#include "Structure/Database/BuiltInTypes.h"
#include "Structure/Database/Database.h"
#include "Structure/Database/Type_Imp.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/StoredProcedure.h"
#include "Structure/Tables/Table.h"
#include "Structure/Tables/View.h"

namespace brik {

namespace {

// Db_Statistics counters of these objects.
constexpr unsigned int kProcedureCreated = 3;
constexpr unsigned int kTriggerCreated = 7;
constexpr unsigned int kProcedureDropped = 14;
constexpr unsigned int kTriggerDropped = 18;

// Categories users may create and drop: 0, 9, 10, 11, 13.
constexpr u32 kUserCategories = 0x2E01;

bool IsUserCategory(u32 category) { return category < 32 && ((kUserCategories >> category) & 1u) != 0; }

I_SchemaStorable* StorableOf(I_Unknown* object) {
    return object ? QueryInterfaceAs<I_SchemaStorable>(object, iid::I_SchemaStorable) : nullptr;
}

void FireIfSet(const smart_ptr<I_Trigger>& trigger) {
    if (trigger) trigger->Fire(0, 0);
}

}  // namespace

bool Database_imp::SchemaIsOpen() const {
    smart_ptr<I_Schema> schema = get_Schema();
    return schema && schema->get_IsOpen();
}

void Database_imp::MoveCounterPast(u32 counter, u32 id) {
    u32& next = mCounters[0][counter];
    if (id != 0xFFFFFFFFu && id >= next) next = id + 1;
}

void Database_imp::NotifySchemaChange(u32 action, u32 objectType, const String& name) const {
    smart_ptr<NotificationCenter> centre = GetNotificationCenterEx();
    if (centre && centre->get_SchemaChangesSubscribed())
        centre->NotifySchemaChangesChannel(
            CreateMessage(static_cast<ActionType>(action), static_cast<ObjectType>(objectType), name));
}

// ---------------------------------------------------------------- types

smart_ptr<I_Type> Database_imp::CreateType(const String& name, u32 category) {
    GlobalEngineLocker lock;
    if (!IsUserCategory(category)) throw xTypeError(ERR_TYPE_HAS_INTERNAL_CATEGORY, name.c_str());
    if (!IsValidTypeName(name)) throw xTypeError(ERR_TYPE_BAD_NAME, name.c_str());
    CheckDatabaseWritable();
    CheckNewTypeName(name);
    // The id is taken only once the factory made the type.
    smart_ptr<I_Type> type = NewTypeOfCategory(mCounters[0][kTypeCounter], static_cast<I_Database*>(this), category);
    ZINVARIANT(type, "8: a user category has a type class");
    NextID(kTypeCounter, false);
    if (auto* own = dynamic_cast<Type_Imp*>(type.get())) own->SetNameUnchecked(name);
    if (SchemaIsOpen()) {
        AddType(type.get());
        if (I_SchemaStorable* storable = StorableOf(type.get())) storable->Store(false, true);
        mStatistics.Increment(dbstat::kTypeCreated);
    }
    return type;
}

void Database_imp::DropType(smart_ptr<I_Type> type) {
    GlobalEngineLocker lock;
    if (!type) return;
    if (!IsUserCategory(type->get_Category()))
        throw xTypeError(ERR_TYPE_HAS_INTERNAL_CATEGORY, type->get_TypeName().c_str());
    CheckDatabaseWritable();
    if (type->get_DerivedTypeCount() != 0) throw xTypeError(ERR_TYPE_HAS_DESCENDANTS, type->get_TypeName().c_str());
    CheckTypeNotUsed(type.get());
    if (smart_ptr<I_Type> base = type->get_BaseType()) base->UnRegisterDerivedType(type.get());
    mTypes.names.Remove(type->get_TypeName(), type.get());
    mTypes.items->RemoveItem(type.get());
    if (smart_ptr<I_Schema> schema = get_Schema()) {
        I_SchemaStorable* storable = StorableOf(type.get());
        if (storable && storable->get_ItemID() != 0) schema->RemoveItem(storable);
    }
    mStatistics.Increment(dbstat::kTypeDropped);
}

// ---------------------------------------------------------------- stored procedures

smart_ptr<I_StoredProcedure> Database_imp::CreateStoredProcedure(const String& name, const String& body,
                                                                 const String& parameters, SP_Language language) {
    if (!IsValidTypeName(name)) throw xStoredProcedureError(ERR_SP_BAD_NAME, name.c_str());
    CheckDatabaseWritable();
    CheckNewProcedureName(static_cast<I_Database*>(this), name);
    smart_ptr<StoredProcedure> procedure(new StoredProcedure(static_cast<I_Database*>(this), name, language));
    procedure->put_ID(GetNextProcedureID());
    procedure->put_Text(body);
    procedure->put_Signature(parameters);
    if (SchemaIsOpen()) {
        AddStoredProcedure(procedure.get());
        procedure->Store(false, false);
    }
    mStatistics.Increment(kProcedureCreated);
    NotifySchemaChange(kCreateActionType, kSPObjectType, name);
    return smart_ptr<I_StoredProcedure>(procedure.get());
}

void Database_imp::DropStoredProcedure(I_StoredProcedure* procedure) {
    if (!procedure) return;
    CheckDatabaseWritable();
    smart_ptr<I_StoredProcedure> keep(procedure);
    const String name = procedure->get_Name();
    if (smart_ptr<I_Schema> schema = get_Schema()) {
        I_SchemaStorable* storable = StorableOf(procedure);
        if (storable && storable->get_ItemID() != 0) schema->RemoveItem(storable);
    }
    mProcedures.names.Remove(name, procedure);
    mProcedures.items->RemoveItem(procedure);
    mStatistics.Increment(kProcedureDropped);
    NotifySchemaChange(kDeleteActionType, kSPObjectType, name);
    if (auto* goods = QueryInterfaceAs<I_Goods>(procedure, iid::I_Goods)) goods->WarnConsumersAffected(String());
}

// ---------------------------------------------------------------- aggregates

smart_ptr<I_UDF_Aggr> Database_imp::CreateUDF_Aggr(const String& name, const String& text,
                                                   smart_ptr<UDF_Aggr_Description> description) {
    if (!IsValidTypeName(name)) throw xUDF_AggrError(ERR_AGGR_FUNCTION_BAD_NAME, name.c_str());
    CheckDatabaseWritable();
    if (!IsRoutineNameFree(static_cast<I_Database*>(this), name))
        throw xUDF_AggrError(ERR_AGGR_FUNCTION_NAME_NOT_UNIQUE, name.c_str());
    smart_ptr<UDF_Aggr> aggregate(
        new UDF_Aggr(static_cast<I_Database*>(this), GetNextAggregateID(), name, text, description));
    if (SchemaIsOpen()) {
        AddUDF_Aggr(aggregate.get());
        aggregate->Store(false, false);
    }
    mStatistics.Increment(dbstat::kAggregateCreated);
    NotifySchemaChange(kCreateActionType, kUDF_AggrObjectType, name);
    return smart_ptr<I_UDF_Aggr>(aggregate.get());
}

void Database_imp::DropUDF_Aggr(I_UDF_Aggr* aggregate) {
    if (!aggregate) return;
    CheckDatabaseWritable();
    smart_ptr<I_UDF_Aggr> keep(aggregate);
    const String name = aggregate->get_Name();
    if (smart_ptr<I_Schema> schema = get_Schema()) {
        I_SchemaStorable* storable = StorableOf(aggregate);
        if (storable && storable->get_ItemID() != 0) schema->RemoveItem(storable);
    }
    mUDF_Aggrs.names.Remove(name, aggregate);
    mAggregateNames.Remove(name, aggregate);
    mUDF_Aggrs.items->RemoveItem(aggregate);
    mStatistics.Increment(dbstat::kAggregateDropped);
    NotifySchemaChange(kDeleteActionType, kUDF_AggrObjectType, name);
}

void Database_imp::AddUDF_Aggr(I_UDF_Aggr* aggregate) {
    if (!aggregate || mUDF_Aggrs.items->FindItem(aggregate) != 0) return;
    mUDF_Aggrs.items->AddItem(aggregate);
    mUDF_Aggrs.names.Add(aggregate->get_Name(), aggregate);
    mAggregateNames.Add(aggregate->get_Name(), aggregate);
}

bool Database_imp::RenameUDF_Aggr(I_UDF_Aggr* aggregate, const String& newName) {
    const String& oldName = aggregate->get_Name();
    if (!oldName.isEmpty()) {
        if (!mUDF_Aggrs.names.Remove(oldName, aggregate)) return false;
        mAggregateNames.Remove(oldName, aggregate);
    }
    mUDF_Aggrs.names.Add(newName, aggregate);
    mAggregateNames.Add(newName, aggregate);
    return true;
}

smart_ptr<I_UDF_Aggr> Database_imp::get_UDF_Aggr(u32 index) const {
    I_UDF_Aggr* aggregate = mUDF_Aggrs.At(index);
    if (!aggregate) WarnMissing("Get UDF_Aggr", "UDF_Aggr", "index", DecimalText(index));
    return smart_ptr<I_UDF_Aggr>(aggregate);
}

smart_ptr<I_UDF_Aggr> Database_imp::get_UDF_Aggr(const String& name) const {
    I_UDF_Aggr* aggregate = mUDF_Aggrs.Find(name);
    if (!aggregate) WarnMissing("Get UDF_Aggr", "UDF_Aggr", "name", name);
    return smart_ptr<I_UDF_Aggr>(aggregate);
}

smart_ptr<I_UDF_Aggr> Database_imp::GetUDF_AggrByID(u32 id) const {
    for (I_UDF_Aggr* aggregate : *mUDF_Aggrs.items)
        if (aggregate && aggregate->get_ID() == id) return smart_ptr<I_UDF_Aggr>(aggregate);
    WarnMissing("Get UDF_Aggr", "UDF_Aggr", "ID", DecimalText(id));
    return nullptr;
}

// ---------------------------------------------------------------- triggers

smart_ptr<I_Trigger> Database_imp::GetTriggerByID(u32 id) const {
    for (I_Trigger* trigger : *mTriggers.items)
        if (trigger && trigger->get_ID() == id) return smart_ptr<I_Trigger>(trigger);
    WarnMissing("Get Trigger", "trigger", "ID", DecimalText(id));
    return nullptr;
}

smart_ptr<I_Trigger> Database_imp::CreateTrigger(const String& name, I_Table* table, I_View* view, I_Unknown* other,
                                                 bool forEachRow, const String& text, bool enabled, u16 time,
                                                 u16 events) {
    if (!IsValidTypeName(name)) throw xTriggerError(ERR_TRIGGER_BAD_NAME, name.c_str());
    CheckDatabaseWritable();
    CheckNewTriggerName(static_cast<I_Database*>(this), name);
    smart_ptr<I_Trigger> trigger = MakeTrigger(static_cast<I_Database*>(this), mCounters[0][kTriggerCounter], name);
    if (!trigger) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Triggers");
    const u32 id = NextID(kTriggerCounter, false);
    try {
        trigger->put_ForEachRow(forEachRow);
        trigger->put_Text(text);
        trigger->put_IsEnabled(enabled);
        trigger->put_ActionTime(time);
        trigger->put_Events(events);
        AttachTrigger(trigger.get(), table, view, other);
    } catch (...) {
        // A refused trigger leaves no gap in the ids.
        if (mCounters[0][kTriggerCounter] == id + 1) mCounters[0][kTriggerCounter] = id;
        throw;
    }
    NotifySchemaChange(kCreateActionType, kTriggerObjectType, name);
    return trigger;
}

void Database_imp::AttachTrigger(I_Trigger* trigger, I_Table* table, I_View* view, I_Unknown* other) {
    bool temporary = false;
    if (table) {
        auto* own = dynamic_cast<Table*>(table);
        if (own) own->CheckTriggerFree(trigger);
        trigger->put_Subject(kTriggerOnTable, table);
        if (own) own->RegisterTrigger(trigger);
        temporary = table->get_IsTemporary();
    } else if (view) {
        view->CheckTrigger(trigger);
        trigger->put_Subject(kTriggerOnView, view);
        view->AddTrigger(trigger);
        temporary = view->get_IsTemporary();
    } else if (other) {
        trigger->put_Subject(kTriggerOnLink, other);
        if (auto* link = QueryInterfaceAs<I_Link>(other, iid::I_Link)) temporary = link->get_IsTemporary();
    } else {
        CheckDatabaseTrigger(trigger);
        trigger->put_Subject(kTriggerOnDatabase, static_cast<I_Database*>(this));
        RegisterDatabaseTrigger(trigger);
    }
    if (!SchemaIsOpen()) return;
    AddTrigger(trigger);
    if (!temporary)
        if (I_SchemaStorable* storable = StorableOf(trigger)) storable->Store(false, true);
    mStatistics.Increment(kTriggerCreated);
}

void Database_imp::DropTrigger(I_Trigger* trigger) {
    if (!trigger) return;
    CheckDatabaseWritable();
    smart_ptr<I_Trigger> keep(trigger);
    switch (trigger->get_SubjectKind()) {
        case kTriggerOnTable:
            if (auto* own = dynamic_cast<Table*>(trigger->get_SubjectTable().get())) own->UnregisterTrigger(trigger);
            break;
        case kTriggerOnView:
            if (smart_ptr<I_View> view = trigger->get_SubjectView()) view->RemoveTrigger(trigger);
            break;
        case kTriggerOnDatabase: UnregisterDatabaseTrigger(trigger); break;
        default: break;
    }
    const String name = trigger->get_Name();
    mTriggers.names.Remove(name, trigger);
    mTriggers.items->RemoveItem(trigger);
    if (smart_ptr<I_Schema> schema = get_Schema()) {
        I_SchemaStorable* storable = StorableOf(trigger);
        if (storable && storable->get_ItemID() != 0) schema->RemoveItem(storable);
    }
    mStatistics.Increment(kTriggerDropped);
    NotifySchemaChange(kDeleteActionType, kTriggerObjectType, name);
}

void Database_imp::CheckDatabaseTrigger(I_Trigger* trigger) const {
    const String& name = trigger->get_Name();
    const u16 events = trigger->get_Events();
    switch (trigger->get_ActionTime()) {
        case kTimeUnknown: throw xTriggerError(ERR_TRIGGER_TIME, name.c_str(), u"Unknown");
        case kBefore:
            if ((events & kOnDB_Shutdown) && mShutdownTrigger)
                throw xTriggerError(ERR_TRIGGER_EXISTS, name.c_str(), u"DB_Shutdown", get_Name().c_str());
            if ((events & kOnDB_Logoff) && mLogOffTrigger)
                throw xTriggerError(ERR_TRIGGER_EXISTS, name.c_str(), u"DB_LogOff", get_Name().c_str());
            CheckTriggerEventsAllowed(events, 0x1FAF, name);
            break;
        case kAfter:
            if ((events & kOnDB_StartUp) && mStartUpTrigger)
                throw xTriggerError(ERR_TRIGGER_EXISTS, name.c_str(), u"DB_StartUp", get_Name().c_str());
            if ((events & kOnDB_Logon) && mLogOnTrigger)
                throw xTriggerError(ERR_TRIGGER_EXISTS, name.c_str(), u"DB_LogOn", get_Name().c_str());
            CheckTriggerEventsAllowed(events, 0x1FD7, name);
            break;
        case kInsteadOf: throw xTriggerError(ERR_TRIGGER_TIME, name.c_str(), u"InsteadOf");
        default: break;
    }
}

void Database_imp::RegisterDatabaseTrigger(I_Trigger* trigger) {
    const u16 events = trigger->get_Events();
    const u16 time = trigger->get_ActionTime();
    if (time == kBefore) {
        if (events & kOnDB_Shutdown) mShutdownTrigger = trigger;
        if (events & kOnDB_Logoff) mLogOffTrigger = trigger;
    } else if (time == kAfter) {
        if (events & kOnDB_StartUp) mStartUpTrigger = trigger;
        if (events & kOnDB_Logon) mLogOnTrigger = trigger;
    }
}

void Database_imp::UnregisterDatabaseTrigger(I_Trigger* trigger) {
    for (smart_ptr<I_Trigger>* slot : {&mStartUpTrigger, &mLogOnTrigger, &mShutdownTrigger, &mLogOffTrigger})
        if (slot->get() == trigger) *slot = nullptr;
}

void Database_imp::FireLogOnTrigger() { FireIfSet(mLogOnTrigger); }

void Database_imp::FireLogOffTrigger() { FireIfSet(mLogOffTrigger); }

void Database_imp::EnableTriggers(bool allowed) {
    for (I_Trigger* trigger : *mTriggers.items)
        if (trigger) trigger->put_IsAllowed(allowed);
}

void Database_imp::FireOpenTriggers(bool embedded) {
    FireIfSet(mStartUpTrigger);
    if (embedded) FireLogOnTrigger();
}

void Database_imp::FireCloseTriggers(bool embedded) {
    FireIfSet(mShutdownTrigger);
    if (embedded) FireLogOffTrigger();
}

// ---------------------------------------------------------------- restore at open

smart_ptr<I_SchemaStorable> Database_imp::RestoreSchemaObject(i32 kind, u32 itemId) {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return nullptr;
    I_Database* self = static_cast<I_Database*>(this);
    auto load = [itemId](I_SchemaStorable* storable) {
        storable->put_ItemID(itemId);
        storable->Load();
    };
    switch (kind) {
        case schema_kind::kType: {
            const u32 category = schema->GetIntProperty(itemId, kPropTypeCategory, nullptr);
            smart_ptr<I_Type> type = NewTypeOfCategory(0, self, category);
            I_SchemaStorable* storable = StorableOf(type.get());
            if (!storable) return nullptr;
            // The type's own load leaves the name to the loader.
            if (auto* own = dynamic_cast<Type_Imp*>(type.get()))
                own->SetNameUnchecked(schema->GetStringProperty(itemId, kPropTypeName, nullptr));
            load(storable);
            AddType(type.get());
            MoveCounterPast(kTypeCounter, type->get_ID());
            return smart_ptr<I_SchemaStorable>(storable);
        }
        case schema_kind::kProcedure: {
            smart_ptr<StoredProcedure> procedure(new StoredProcedure(self, String(), kSP_SQL));
            load(procedure.get());
            AddStoredProcedure(procedure.get());
            MoveCounterPast(kProcedureCounter, procedure->get_ID());
            return smart_ptr<I_SchemaStorable>(procedure.get());
        }
        case schema_kind::kUDF_Aggr: {
            smart_ptr<UDF_Aggr> aggregate(new UDF_Aggr(self, 0, String(), String(), nullptr));
            load(aggregate.get());
            AddUDF_Aggr(aggregate.get());
            MoveCounterPast(kAggregateCounter, aggregate->get_ID());
            return smart_ptr<I_SchemaStorable>(aggregate.get());
        }
        case schema_kind::kView: {
            smart_ptr<View> view(new View(self, 0, String(), String(), nullptr, nullptr, false));
            load(view.get());
            RegisterView(view.get());
            MoveCounterPast(kViewCounter, view->get_ID());
            return smart_ptr<I_SchemaStorable>(view.get());
        }
        case schema_kind::kTrigger: {
            if (!get_CanMakeTriggers()) return nullptr;
            smart_ptr<I_Trigger> trigger = MakeTrigger(self, 0, String());
            I_SchemaStorable* storable = StorableOf(trigger.get());
            if (!storable) return nullptr;
            load(storable);
            AddTrigger(trigger.get());
            if (trigger->get_SubjectKind() == kTriggerOnDatabase) RegisterDatabaseTrigger(trigger.get());
            MoveCounterPast(kTriggerCounter, trigger->get_ID());
            return smart_ptr<I_SchemaStorable>(storable);
        }
        default: return nullptr;
    }
}

void Database_imp::RestoreSchemaObjects(i32 kind) {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    smart_ptr<ArraySet> items = schema->FindChildItems(get_ItemID(), kind);
    if (items)
        for (u32 i = 1; i <= items->get_Count(); ++i) RestoreSchemaObject(kind, (*items)(i));
    if (kind != schema_kind::kType) return;
    // A type's base is found by its stored id once every type is there.
    for (I_Type* type : *mTypes.items)
        if (auto* stored = dynamic_cast<Type_Imp_Storable*>(type))
            if (stored->get_PendingBaseID() != 0) stored->Resolve();
}

smart_ptr<I_View> Database_imp::CreateView(const String& name, const String& text, smart_ptr<I_Unknown> query,
                                           smart_ptr<ArrayOfClasses<String>> columnNames, bool temporary) {
    GlobalEngineLocker lock;
    if (!temporary) CheckDatabaseWritable();
    CheckNewViewName(static_cast<I_Database*>(this), name);
    smart_ptr<View> view(new View(static_cast<I_Database*>(this), GetNextViewID(), name, text, std::move(query),
                                  std::move(columnNames), temporary));
    if (SchemaIsOpen()) {
        RegisterView(view.get());
        view->Store(false, false);
    }
    mStatistics.Increment(dbstat::kViewCreated);
    return smart_ptr<I_View>(view.get());
}

}  // namespace brik
