#include "Structure/Links/Link2Ex_Imp/Link_Imp.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Streams/Streams.h"
#include "Strings/TextHooks.h"
#include "Structure/Database/Database.h"
#include "Structure/Tables/SchemaItems.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

String NameOf(const smart_ptr<I_Table>& table) { return table ? table->get_Name() : String(); }

}  // namespace

bool IsGoodLinkName(const String& name) {
    const i32 length = name.length();
    if (length < 1 || length > 128) return false;
    const i32 first = static_cast<i32>(name.c_str()[0]);
    return first == '_' || zaz_isdigit(first) || zaz_isalpha(first);
}

Link_Imp::Link_Imp(smart_ptr<I_Database> database, u32 id, String name, EOnDeletion onDelete,
                   EOnUpdate onUpdate, bool registeredInDatabase, bool temporary)
    : I_SchemaStorable_Impl(nullptr, schema_kind::kLink),
      mDatabase(database.get()),
      mID(id),
      mOnDelete(onDelete),
      mOnUpdate(onUpdate),
      mIsTemporary(temporary),
      mRegisteredInDatabase(registeredInDatabase),
      mName(std::move(name)) {}

Link_Imp::~Link_Imp() = default;

bool Link_Imp::get_IsReadOnly() const {
    if (!mDatabase) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited link");
    smart_ptr<I_Table> table = get_Table(1);
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    if (!storage) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited link");
    return storage->get_IsReadOnly();
}

void Link_Imp::put_IsReadOnly(bool) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular link"); }

u64 Link_Imp::get_Size() const {
    GlobalEngineLocker lock;
    // Key-values add their sizes in the kinds that own them.
    return get_OwnDataSize();
}

u32 Link_Imp::get_ID() const {
    GlobalEngineLocker lock;
    return mID;
}

smart_ptr<I_Database> Link_Imp::get_Database() const {
    GlobalEngineLocker lock;
    return smart_ptr<I_Database>(mDatabase);
}

bool Link_Imp::get_IsStatic() const {
    GlobalEngineLocker lock;
    return get_InheritedState();
}

bool Link_Imp::get_IsTemporary() const {
    GlobalEngineLocker lock;
    return mIsTemporary;
}

const String& Link_Imp::get_LinkName() const {
    GlobalEngineLocker lock;
    return mName;
}

EOnDeletion Link_Imp::get_OnDelete() const {
    GlobalEngineLocker lock;
    return mOnDelete;
}

EOnUpdate Link_Imp::get_OnUpdate() const {
    GlobalEngineLocker lock;
    return mOnUpdate;
}

SchemaStorageState Link_Imp::CheckSchemaWritable() const {
    SchemaStorageState state = get_StorageState();
    if (state.CanWrite && state.IsPersistent && state.schema->get_IsReadOnly())
        throw xDBError(ERR_DB_READ_ONLY);
    return state;
}

void Link_Imp::WriteIntRow(const SchemaStorageState& state, i32 row, i32 value) {
    if (!state.CanWrite) return;
    if (state.IsPersistent)
        state.schema->PutIntProperty(this, row, value, true);
    else
        state.schema->AddChange();
}

void Link_Imp::put_LinkName(const String& newName) {
    GlobalEngineLocker lock;
    const SchemaStorageState state = CheckSchemaWritable();
    if (!IsGoodLinkName(newName)) throw xLinkError(ERR_LINK_BAD_NAME, newName.c_str());
    bool caseSensitive = false;
    if (auto* ex = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx))
        caseSensitive = ex->get_IdentsCaseSensitive();
    if (StringCompare(newName, mName, caseSensitive) == 0) return;
    if (mDatabase) CheckNewLinkName(mDatabase, newName);
    ChangeName(newName);
    if (!state.CanWrite) return;
    if (state.IsPersistent)
        state.schema->PutStringProperty(this, link_prop::kName, mName, true);
    else
        state.schema->AddChange();
}

void Link_Imp::put_OnDelete(EOnDeletion value) {
    GlobalEngineLocker lock;
    const SchemaStorageState state = CheckSchemaWritable();
    if (value < kOnDelete_SetNull || value > kOnDelete_Default)
        throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, mName.c_str());
    mOnDelete = value;
    WriteIntRow(state, link_prop::kDeletionControl, static_cast<i32>(value));
}

void Link_Imp::put_OnUpdate(EOnUpdate value) {
    GlobalEngineLocker lock;
    const SchemaStorageState state = CheckSchemaWritable();
    if (value < kOnUpdate_SetNull || value > kOnUpdate_Default)
        throw xLinkError(ERR_LINK_WRONG_ON_UPDATE_FLAG, mName.c_str());
    mOnUpdate = value;
    WriteIntRow(state, link_prop::kUpdateControl, static_cast<i32>(value));
}

void Link_Imp::CreateKeyValue(const String&, u32) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForLink for not-Binary link");
}

void Link_Imp::DropKeyValue(smart_ptr<I_Unknown> keyValue) {
    keyValue = nullptr;
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForLink for not-Binary link");
}

void Link_Imp::FlushLink(bool) { GlobalEngineLocker lock; }

void Link_Imp::Repair() { GlobalEngineLocker lock; }

bool Link_Imp::Diagnose(I_OStream* stream, EVerboseLevel level) {
    GlobalEngineLocker lock;
    if (get_Kind() == kObjectPtr)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Diagnose of an object-pointer link");
    String title("Link: ");
    title.append(mName);
    DiagnoseSection section(stream, static_cast<i32>(level), 2, title);
    section.put_Verdict(1);
    return true;
}

bool Link_Imp::Diagnose(smart_ptr<I_Location> location, EVerboseLevel level) {
    return DiagnoseToLocation(location, [&](I_OStream* out) { return Diagnose(out, level); });
}

smart_ptr<I_RowSet> Link_Imp::FindAncestors(REC_ID, const I_Table*, u32, bool, bool) {
    GlobalEngineLocker lock;
    return nullptr;
}

smart_ptr<I_RowSet> Link_Imp::FindBrothers(REC_ID, const I_Table*, u32, bool, bool) {
    GlobalEngineLocker lock;
    return nullptr;
}

smart_ptr<I_RowSet> Link_Imp::FindDescendants(REC_ID, const I_Table*, u32, bool, bool) {
    GlobalEngineLocker lock;
    return nullptr;
}

smart_ptr<I_RowSet> Link_Imp::FindAncestors(smart_ptr<I_RowSet>, const I_Table*, u32, bool, bool) {
    GlobalEngineLocker lock;
    return nullptr;
}

smart_ptr<I_RowSet> Link_Imp::FindBrothers(smart_ptr<I_RowSet>, const I_Table*, u32, bool, bool) {
    GlobalEngineLocker lock;
    return nullptr;
}

smart_ptr<I_RowSet> Link_Imp::FindDescendants(smart_ptr<I_RowSet>, const I_Table*, u32, bool, bool) {
    GlobalEngineLocker lock;
    return nullptr;
}

void Link_Imp::ChangeName(const String& newName) {
    if (mDatabase && mRegisteredInDatabase) {
        if (auto* database = dynamic_cast<Database_imp*>(mDatabase)) database->RenameLink(this, mName, newName);
    }
    mName = newName;
}

void Link_Imp::Store(bool asNew, bool flush) {
    if (mIsTemporary) {
        StoreToSchema();
        return;
    }
    I_SchemaStorable_Impl::Store(asNew, flush);
}

void Link_Imp::StoreToSchema() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    if (mIsTemporary) {
        schema->AddChange();
        return;
    }
    schema->PutIntProperty(this, link_prop::kLinkID, static_cast<i32>(mID), true);
    schema->PutStringProperty(this, link_prop::kName, mName, true);
    schema->PutIntProperty(this, link_prop::kLinkType, static_cast<i32>(get_StoredKind()), true);
    schema->PutIntProperty(this, link_prop::kDeletionControl, static_cast<i32>(mOnDelete), true);
    schema->PutIntProperty(this, link_prop::kUpdateControl, static_cast<i32>(mOnUpdate), true);
}

void Link_Imp::LoadFromSchema() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    const u32 id = schema->GetIntProperty(this, link_prop::kLinkID, nullptr);
    if (get_InheritedState()) {
        const u32 kind = schema->GetIntProperty(this, link_prop::kLinkType, nullptr);
        if (kind != static_cast<u32>(get_StoredKind()))
            throw xLinkError(ERR_LINK_WRONG_TYPE, mName.c_str(), DecimalText(kind).c_str());
    }
    mID = id;
}

void Link_Imp::CheckStoredDescription() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || !mDatabase) return;
    const u32 ownerID = schema->GetIntProperty(this, link_prop::kLinkOwner, nullptr);
    const u32 leftID = schema->GetIntProperty(this, link_prop::kLeftTable, nullptr);
    const u32 rightID = schema->GetIntProperty(this, link_prop::kRightTable, nullptr);
    const u32 onDelete = schema->GetIntProperty(this, link_prop::kDeletionControl, nullptr);
    const u32 onUpdate = schema->GetIntProperty(this, link_prop::kUpdateControl, nullptr);
    smart_ptr<I_Table> storedOwner = ownerID ? mDatabase->GetTableByID(ownerID) : nullptr;
    smart_ptr<I_Table> storedLeft = mDatabase->GetTableByID(leftID);
    smart_ptr<I_Table> storedRight = mDatabase->GetTableByID(rightID);
    smart_ptr<I_Table> owner = get_Owner();
    if (ownerID != 0 && storedOwner.get() != owner.get())
        throw xLinkError(ERR_LINK_WRONG_OWNER, NameOf(owner).c_str(), mName.c_str());
    smart_ptr<I_Table> left = get_Table(1);
    if (left.get() != storedLeft.get()) throw xLinkError(ERR_LINK_WRONG_TABLE, NameOf(left).c_str(), mName.c_str());
    smart_ptr<I_Table> right = get_Table(2);
    if (right.get() != storedRight.get())
        throw xLinkError(ERR_LINK_WRONG_TABLE, NameOf(right).c_str(), mName.c_str());
    if (onDelete != static_cast<u32>(mOnDelete)) throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, mName.c_str());
    if (onUpdate != static_cast<u32>(mOnUpdate)) throw xLinkError(ERR_LINK_WRONG_ON_UPDATE_FLAG, mName.c_str());
}

void Link_Imp::RegisterTrigger(I_Trigger* trigger) {
    if (!trigger) return;
    const u16 events = trigger->get_Events();
    const u16 time = trigger->get_ActionTime();
    if (time == kBefore) {
        if (events & kOnLink) mBeforeLinkTrigger = trigger;
        if (events & kOnUnLink) mBeforeUnlinkTrigger = trigger;
    } else if (time == kAfter) {
        if (events & kOnLink) mAfterLinkTrigger = trigger;
        if (events & kOnUnLink) mAfterUnlinkTrigger = trigger;
    }
    OnTriggerAdded(trigger);
}

void Link_Imp::RemoveTrigger(I_Trigger* trigger) {
    if (!trigger) return;
    for (I_Trigger** slot : {&mBeforeLinkTrigger, &mBeforeUnlinkTrigger, &mAfterLinkTrigger, &mAfterUnlinkTrigger})
        if (*slot == trigger) *slot = nullptr;
    OnTriggerRemoved(trigger);
}

bool Link_Imp::CheckDatabaseIsOpen() const {
    if (mDatabase && mDatabase->get_IsOpen()) return true;
    String file;
    if (mDatabase) file = mDatabase->get_Name();
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, file.c_str());
}

}  // namespace brik
