// The object-pointer field: the object, its target, its registration as a link and the link item.
#include "Structure/Fields/ZField_ObjectPtr.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Schema.h"
#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Services/Seams/LinkTables.h"
#include "Sets/BitSet.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

namespace brik {

bool gOnChangeTypeZeroedObjectPtr = true;

namespace {

constexpr i32 kRowLeftField = 104;

template <class Base>
std::ptrdiff_t OffsetOf(const ZObjectPtr* self, const Base* part) {
    return reinterpret_cast<const char*>(part) - reinterpret_cast<const char*>(self);
}

u32 StorageKindOf(I_Table* table) {
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    return storage ? storage->get_TableKind() : kTblPermanent;
}

bool IsSystemPermanentPair(I_Table* a, I_Table* b) {
    const u32 ka = StorageKindOf(a);
    const u32 kb = StorageKindOf(b);
    return (ka == kTblSystem && kb == kTblPermanent) || (ka == kTblPermanent && kb == kTblSystem);
}

}  // namespace

ObjectPtr_LinkPart::ObjectPtr_LinkPart()
    : Link2Ex_Imp(nullptr, 0, String(), kOnDelete_SetNull, kOnUpdate_SetNull, false, false) {}

ZObjectPtr::ZObjectPtr(String name) : Field_Imp(std::move(name)), mLinkPlugin(new ForeignPlugin()) {}

ZObjectPtr::~ZObjectPtr() {
    mLinkPlugin = nullptr;
    mTargetHold = nullptr;
}

INTERFACE_ITEM const* ZObjectPtr::GetInterfaceTable() const {
    // Two schema storables live in the object: the interface answers the field's.
    static const INTERFACE_ITEM table[] = {
        {iid::I_Field, OffsetOf<I_Field>(this, static_cast<const I_Field*>(this))},
        {iid::I_FieldEx, OffsetOf<I_FieldEx>(this, static_cast<const I_FieldEx*>(this))},
        {iid::I_Encryptable, OffsetOf<I_Encryptable>(this, static_cast<const I_Encryptable*>(this))},
        {iid::I_EncryptableEx, OffsetOf<I_EncryptableEx>(this, static_cast<const I_EncryptableEx*>(this))},
        {iid::I_SchemaStorable,
         OffsetOf<I_SchemaStorable>(this, static_cast<const I_SchemaStorable*>(&FieldStorable()))},
        {iid::I_Consumer, OffsetOf<I_Consumer>(this, static_cast<const I_Consumer*>(this))},
        {iid::I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this, static_cast<const I_ForeignPlugin*>(this))},
        {iid::I_FldObjectPtr, OffsetOf<I_FldObjectPtr>(this, static_cast<const I_FldObjectPtr*>(this))},
        {iid::I_Link, OffsetOf<I_Link>(this, static_cast<const I_Link*>(this))},
        {iid::I_Link2, OffsetOf<Link2Ex_Imp>(this, static_cast<const Link2Ex_Imp*>(this))},
        {0, 0}};
    return table;
}

void* ZObjectPtr::QueryInterface(u32 id) const {
    return InterfaceTableQueryInterface(static_cast<const void*>(this), GetInterfaceTable(), id);
}

I_DatabaseEx* ZObjectPtr::DatabaseEx() const { return QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx); }

String ZObjectPtr::LinkDescription() const {
    String text(Link_Imp::mName);
    text.append(" (");
    if (I_Table* owner = Owner()) text.append(owner->get_Name());
    text.append(".");
    text.append(Field_Imp::mName);
    text.append(" )");
    return text;
}

// ---------------------------------------------------------------- values

smart_ptr<I_Value> ZObjectPtr::MakeValue(u32 recID) const {
    smart_ptr<I_Value> value(internal::CreateValue(kTypeObjectPtr, 0));
    value->put_ULong(recID);
    return value;
}

smart_ptr<I_Value> ZObjectPtr::MakeNullValue() const {
    smart_ptr<I_Value> value = mValue->Clone(false);
    value->put_IsNull(true);
    return value;
}

u32 ZObjectPtr::StoredPointer(REC_ID owner) const {
    smart_ptr<I_Value> value = mValue->Clone(false);
    ReadValueCounted(owner, value.get());
    return value->get_IsNull() ? 0 : value->get_ULong();
}

void ZObjectPtr::WritePointer(REC_ID owner, const I_Value& value) {
    I_Index* index = mStorage ? mStorage->get_Index() : nullptr;
    smart_ptr<I_Value> written = mValue->Clone(false);
    written->Assign(value);
    if (index) {
        smart_ptr<I_Value> old = mValue->Clone(false);
        ReadValueCounted(owner, old.get());
        index->DeleteRecord(old.get(), owner);
    }
    WriteValue(owner, written.get());
    if (index) index->AddRecord(written.get(), owner);
}

void ZObjectPtr::SetValueForRecords(const I_Set* records, const I_Value& value) {
    if (!records) return;
    smart_ptr<I_SetIterator> it = records->MakeNewIterator();
    std::vector<REC_ID> ids;
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) ids.push_back(r);
    for (REC_ID r : ids) WritePointer(r, value);
}

bool ZObjectPtr::OwnerHasRecords() const {
    I_Table* owner = Owner();
    I_TableStorage* storage = owner ? owner->get_TableStorage() : nullptr;
    return storage && storage->get_RecordCount() > 0;
}

// ---------------------------------------------------------------- I_FldObjectPtr

smart_ptr<I_Table> ZObjectPtr::get_Target() const {
    GlobalEngineLocker lock;
    return smart_ptr<I_Table>(mTarget);
}

void ZObjectPtr::put_Target(smart_ptr<I_Table> target) {
    GlobalEngineLocker lock;
    try {
        SetTarget(std::move(target));
    } catch (xException& e) {
        // The table's removal unregisters its pointers through here and must not stop on one.
        if (WarningsOn()) LogWarning("ObjectPtr target was not changed - ", e.get_ErrorString().c_str());
    }
}

EOnDeletion ZObjectPtr::get_OnDelete() const {
    GlobalEngineLocker lock;
    return mOnDelete;
}

void ZObjectPtr::put_OnDelete(EOnDeletion value) {
    GlobalEngineLocker lock;
    const SchemaStorageState state = LinkStorable().get_StorageState();
    if (state.schema && state.CanWrite && state.IsPersistent && state.schema->get_IsReadOnly())
        throw xDBError(ERR_DB_READ_ONLY);
    if (value < kOnDelete_SetNull || value > kOnDelete_Default)
        throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, Link_Imp::mName.c_str());
    mOnDelete = value == kOnDelete_Default ? kOnDelete_SetNull : value;
    if (state.schema && state.CanWrite && state.IsPersistent)
        state.schema->PutIntProperty(&LinkStorable(), link_prop::kDeletionControl, static_cast<i32>(mOnDelete), true);
}

u32 ZObjectPtr::get_TargetValue() const {
    GlobalEngineLocker lock;
    if (!mValue || mValue->get_IsNull()) return 0;
    return mValue->get_ULong();
}

void ZObjectPtr::put_TargetValue(u32 recID) {
    GlobalEngineLocker lock;
    // Without a target no id can be resolved: refused as an id the target lacks.
    if (!mTarget || !TableHasRecord(mTarget, recID))
        throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, Link_Imp::mName.c_str());
    put_Value(MakeValue(recID));
}

// ---------------------------------------------------------------- target

void ZObjectPtr::CheckTargetKind(I_Table* target) const {
    if (!target || mIsTemporary) return;
    if (target->get_IsTemporary() || IsSystemPermanentPair(target, Owner()))
        throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, Link_Imp::mName.c_str());
}

void ZObjectPtr::SetTarget(smart_ptr<I_Table> target) {
    const SchemaStorageState state = LinkStorable().get_StorageState();
    if (state.schema && state.CanWrite && state.IsPersistent && state.schema->get_IsReadOnly())
        throw xDBError(ERR_DB_READ_ONLY);
    // The same target again changes nothing: its pointers all resolve.
    if (target.get() == mTarget) return;
    CheckTargetKind(target.get());
    AssignTarget(target);
    if (!state.schema || !state.CanWrite || LinkStorable().get_ItemID() == 0) return;
    if (state.IsPersistent)
        state.schema->PutIntProperty(&LinkStorable(), link_prop::kRightTable,
                                     static_cast<i32>(target ? target->get_ID() : 0), true);
    else
        state.schema->AddChange();
}

void ZObjectPtr::AssignTarget(smart_ptr<I_Table> target) {
    I_Table* owner = Owner();
    if (LinkStorable().get_Schema() && !LinkStorable().get_IsLoading() && owner && mStorage) {
        if (!gOnChangeTypeZeroedObjectPtr && target) {
            // Pointers the new target resolves are kept; the others become NULL.
            const u32 count = owner->get_TableStorage() ? owner->get_TableStorage()->get_PhysicalRecordCount() : 0;
            smart_ptr<I_Value> nullValue = MakeNullValue();
            for (REC_ID i = 1; i <= count; ++i) {
                const u32 pointer = StoredPointer(i);
                if (pointer == 0 || TableHasRecord(target.get(), pointer)) continue;
                CheckEncryptionKey();
                WriteValue(i, nullValue.get());
            }
            // The pass wrote around the index: it is made again from the values.
            if (mStorage->get_Index()) mStorage->RebuildIndex();
            mChangeState = 0;
            mDirty = 0;
        } else if (I_TableStorage* storage = owner->get_TableStorage()) {
            smart_ptr<I_RowSet> all = storage->get_Selection();
            smart_ptr<I_Value> nullValue = MakeNullValue();
            if (all) SetValueForRecords(all->get_Set().get(), *nullValue);
        }
    }
    if (mTarget) {
        I_Table* old = mTarget;
        smart_ptr<I_Table> hold = mTargetHold;
        mTarget = nullptr;
        mTargetHold = nullptr;
        RemoveLinkFromTable(old, this);
    }
    if (target) {
        mTarget = target.get();
        if (mTarget != owner) mTargetHold = target;
        AddLinkToTable(mTarget, this);
    }
}

void ZObjectPtr::OnDatabaseDestroy() {
    if (mTarget && mTarget != Owner()) {
        I_Table* old = mTarget;
        smart_ptr<I_Table> hold = mTargetHold;
        mTarget = nullptr;
        mTargetHold = nullptr;
        RemoveLinkFromTable(old, this);
    }
    Field_Imp::OnDatabaseDestroy();
}

// ---------------------------------------------------------------- creation

smart_ptr<I_PropertyContainer> ZObjectPtr::get_Properties() const {
    GlobalEngineLocker lock;
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(smart_ptr<I_Property>(new Prop_OnUpdate(mOnUpdate)));
    properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(mOnDelete)));
    return properties;
}

void ZObjectPtr::FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    mDatabase = table ? table->get_Database() : nullptr;
    if (smart_ptr<I_Property> name = properties ? properties->get_Property(u"LINK_NAME") : nullptr) {
        const String linkName = name->get_String();
        CheckNewLinkName(mDatabase, linkName);
        ChangeName(linkName);
    }
    Field_Imp::FinishCreate(table, type, flags, properties);
}

void ZObjectPtr::FinishConvert(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    I_Database* database = table ? table->get_Database() : nullptr;
    if (database) {
        mDatabase = database;
        I_TableStorage* storage = table->get_TableStorage();
        const bool ram = storage && storage->get_StorageType() == kTableStorage_RAM;
        if (I_DatabaseEx* ex = DatabaseEx()) Link_Imp::mID = ex->GetNextLinkID(ram);
    }
    smart_ptr<I_Property> name = properties ? properties->get_Property(u"LINK_NAME") : nullptr;
    if (name) {
        CheckNewLinkName(mDatabase, name->get_String());
        ChangeName(name->get_String());
    } else {
        ChangeName(MakeLinkName(mDatabase, static_cast<int>(Link_Imp::mID)));
    }
    Field_Imp::FinishConvert(table, type, flags, properties);
    if (!mDatabase) return;
    RegisterEverywhere();
    I_SchemaStorable* dbStorable = QueryInterfaceAs<I_SchemaStorable>(mDatabase, iid::I_SchemaStorable);
    LinkStorable().put_ParentStorable(dbStorable);
    if (LinkStorable().get_Schema() && !mIsTemporary) Link_Imp::Store(false, false);
}

void ZObjectPtr::ApplyCreationProperties(I_PropertyContainer* properties) {
    if (!properties) return;
    // Every check comes before the target registers the link.
    smart_ptr<I_Property> onDeletion = properties->get_Property(u"OnDeletion");
    EOnDeletion rule = mOnDelete;
    if (onDeletion) {
        const auto asked = static_cast<u32>(onDeletion->get_Long());
        if (asked < kOnDelete_SetNull || asked > kOnDelete_Default)
            throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, Link_Imp::mName.c_str());
        rule = asked == kOnDelete_Default ? kOnDelete_SetNull : static_cast<EOnDeletion>(asked);
    }
    if (smart_ptr<I_Property> name = properties->get_Property(u"INDEX_NAME")) mIndexName = name->get_String();
    // The field is bound by now: a temporary field's link is judged as temporary from the start, so
    // it may point into a temporary table.
    mIsTemporary = Field_Imp::get_IsTemporary();
    if (smart_ptr<I_Property> target = properties->get_Property(u"Target")) {
        smart_ptr<I_Unknown> object = target->get_I_Unknown();
        auto* table = QueryInterfaceAs<I_Table>(object.get(), iid::I_Table);
        SetTarget(smart_ptr<I_Table>(table));
    }
    mOnDelete = rule;
}

// ---------------------------------------------------------------- registration

void ZObjectPtr::RegisterEverywhere() {
    I_Table* owner = Owner();
    AddLinkToTable(owner, this);
    if (mTarget && mTarget != owner) AddLinkToTable(mTarget, this);
    if (I_DatabaseEx* ex = DatabaseEx()) {
        ex->RegisterLink(this);
        mRegisteredInDatabase = true;
    }
    mLinkRegistered = true;
}

void ZObjectPtr::RegisterAsLink(bool checkName) {
    GlobalEngineLocker lock;
    I_Table* owner = Owner();
    mIsTemporary = Field_Imp::get_IsTemporary();
    I_Database* database = owner ? owner->get_Database() : nullptr;
    if (!database) return;
    put_InheritedState(!database->get_IsOpen());
    if (checkName) {
        try {
            if (!Link_Imp::mName.isEmpty()) {
                if (!IsGoodLinkName(Link_Imp::mName)) throw xLinkError(ERR_LINK_BAD_NAME, Link_Imp::mName.c_str());
                CheckNewLinkName(database, Link_Imp::mName);
            }
            if (owner->get_TableStorage() && mTarget) {
                if (mTarget->get_IsTemporary() != mIsTemporary)
                    throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, Link_Imp::mName.c_str());
                CheckTargetKind(mTarget);
            }
        } catch (...) {
            // The field is thrown away: its target forgets the link it took at creation.
            if (!mLinkRegistered && mTarget) {
                I_Table* old = mTarget;
                smart_ptr<I_Table> hold = mTargetHold;
                mTarget = nullptr;
                mTargetHold = nullptr;
                RemoveLinkFromTable(old, this);
            }
            throw;
        }
    }
    I_DatabaseEx* ex = QueryInterfaceAs<I_DatabaseEx>(database, iid::I_DatabaseEx);
    if (!ex) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::RegisterLink");
    mDatabase = database;
    if (Link_Imp::mID == 0) Link_Imp::mID = ex->GetNextLinkID(mIsTemporary);
    if (Link_Imp::mName.isEmpty()) ChangeName(MakeLinkName(database, static_cast<int>(Link_Imp::mID)));
    RegisterEverywhere();
    if (FieldStorable().get_InheritedState()) return;
    I_SchemaStorable* dbStorable = QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable);
    LinkStorable().put_ParentStorable(dbStorable);
    // put_ParentStorable takes the parent's inherited state: the field's stays the link's.
    put_InheritedState(FieldStorable().get_InheritedState());
    smart_ptr<I_Schema> schema = LinkStorable().get_Schema();
    if (!schema) return;
    if (mIsTemporary)
        schema->AddChange();
    else
        Link_Imp::Store(false, false);
}

void ZObjectPtr::ChangeName(const String& name) {
    if (mLinkRegistered) {
        I_Table* owner = Owner();
        if (mTarget) TellTableOfLinkRename(mTarget, this, name);
        if (owner && owner != mTarget) TellTableOfLinkRename(owner, this, name);
        if (mRegisteredInDatabase)
            if (I_DatabaseEx* ex = DatabaseEx()) ex->RenameLink(this, Link_Imp::mName, name);
    }
    Link_Imp::mName = name;
}

void ZObjectPtr::put_InheritedState(bool state) {
    FieldStorable().I_SchemaStorable_Impl::put_InheritedState(state);
    LinkStorable().I_SchemaStorable_Impl::put_InheritedState(state);
}

void ZObjectPtr::ChangeID(u16 id) {
    Field_Imp::ChangeID(id);
    I_Table* owner = Owner();
    if (!owner || owner->get_IsTemporary()) return;
    const SchemaStorageState state = FieldStorable().get_StorageState();
    if (!state.schema || !state.CanWrite) return;
    if (!mIsTemporary && LinkStorable().get_ItemID() != 0)
        state.schema->PutIntProperty(&LinkStorable(), kRowLeftField, static_cast<i32>(id), true);
    else
        state.schema->AddChange();
}

// ---------------------------------------------------------------- roles

u32 ZObjectPtr::get_BranchCount() const {
    GlobalEngineLocker lock;
    return 2;
}

bool ZObjectPtr::get_IsSystem() const {
    GlobalEngineLocker lock;
    I_Table* owner = Owner();
    I_TableStorage* storage = owner ? owner->get_TableStorage() : nullptr;
    return storage && storage->get_IsSystem();
}

smart_ptr<I_Table> ZObjectPtr::get_Table(u32 branch) const {
    GlobalEngineLocker lock;
    if (branch == 1) return smart_ptr<I_Table>(mTarget);
    if (branch == 2) return smart_ptr<I_Table>(Owner());
    return nullptr;
}

smart_ptr<I_Table> ZObjectPtr::get_Owner() const {
    GlobalEngineLocker lock;
    return smart_ptr<I_Table>(mTarget);
}

void ZObjectPtr::put_Owner(smart_ptr<I_Table> owner) {
    GlobalEngineLocker lock;
    if (owner.get() == mTarget) return;
    const String name = owner ? owner->get_Name() : String("NULL");
    throw xLinkError(ERR_LINK_WRONG_OWNER, name.c_str(), Link_Imp::mName.c_str());
}

u16 ZObjectPtr::get_RightType() const {
    GlobalEngineLocker lock;
    return get_Unique() ? kLinkSide_One : kLinkSide_Many;
}

// ---------------------------------------------------------------- the link item

void ZObjectPtr::StoreToSchema() {
    smart_ptr<I_Schema> schema = LinkStorable().get_Schema();
    if (!schema) return;
    I_Table* owner = Owner();
    if (!owner || owner->get_IsTemporary()) {
        schema->AddChange();
        return;
    }
    Link_Imp::StoreToSchema();
    if (mIsTemporary) return;
    schema->PutIntProperty(&LinkStorable(), link_prop::kLeftTable, static_cast<i32>(owner->get_ID()), true);
    if (mTarget)
        schema->PutIntProperty(&LinkStorable(), link_prop::kRightTable, static_cast<i32>(mTarget->get_ID()), true);
    schema->PutIntProperty(&LinkStorable(), kRowLeftField, static_cast<i32>(Field_Imp::mID), true);
}

void ZObjectPtr::LoadFromSchema() {
    smart_ptr<I_Schema> schema = LinkStorable().get_Schema();
    if (!schema) return;
    Link_Imp::LoadFromSchema();
    const u32 rightID = schema->GetIntProperty(&LinkStorable(), link_prop::kRightTable, nullptr);
    const u32 deletion = schema->GetIntProperty(&LinkStorable(), link_prop::kDeletionControl, nullptr);
    smart_ptr<I_Table> stored = rightID != 0 && mDatabase ? mDatabase->GetTableByID(rightID) : nullptr;
    I_Table* owner = Owner();
    if (FieldStorable().get_InheritedState()) {
        // A field defined in code must match its stored link.
        if (stored.get() != mTarget) {
            const String name = mTarget ? mTarget->get_Name() : String();
            throw xLinkError(ERR_LINK_WRONG_TABLE, name.c_str(), LinkDescription().c_str());
        }
        if (deletion != static_cast<u32>(mOnDelete))
            throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, LinkDescription().c_str());
    }
    AddLinkToTable(owner, this);
    if (I_DatabaseEx* ex = DatabaseEx()) {
        ex->RegisterLink(this);
        mRegisteredInDatabase = true;
    }
    mLinkRegistered = true;
    if (stored && stored.get() != mTarget) AssignTarget(stored);
    if (deletion >= kOnDelete_SetNull && deletion <= kOnDelete_Default) mOnDelete = static_cast<EOnDeletion>(deletion);
}

}  // namespace brik
