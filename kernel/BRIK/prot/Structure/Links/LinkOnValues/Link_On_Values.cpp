#include "Structure/Links/LinkOnValues/Link_On_Values.h"

#include <vector>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/Core/I_Index.h"
#include "Indexes/Iterators/IndexIterator_RecID.h"
#include "Interfaces/I_Schema.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/LinkTables.h"
#include "Services/Seams/TableWriteRules.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Structure/Database/Database.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

using valuelink::Decimal;
using valuelink::IdsOf;
using valuelink::NameOf;

namespace {

// A value of the field's type holding the given value (converted when the types differ).
smart_ptr<I_Value> ValueOfField(const Field_Imp* field, const I_Value* value) {
    smart_ptr<I_Value> result = field->get_Value()->Clone(false);
    if (value && !value->get_IsNull()) result->Assign(*value);
    else result->put_IsNull(true);
    return result;
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

namespace valuelink {

String Decimal(REC_ID value) {
    String text;
    text.addLLong(static_cast<i64>(value));
    return text;
}

const char16_t* NameOf(const I_Table* table) { return table ? table->get_Name().c_str() : u""; }

std::vector<REC_ID> IdsOf(const RowSetPtr& set) {
    std::vector<REC_ID> ids;
    if (!set) return ids;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) ids.push_back(r);
    return ids;
}

Field_Imp* FieldImpOf(I_Field* field) { return dynamic_cast<Field_Imp*>(field); }

void ThrowNotNullable(const Field_Imp* field) {
    throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, field->get_Name().c_str(), NameOf(field->get_Table()));
}

void WriteStoredValue(Field_Imp* field, REC_ID r, I_Value* value) {
    ZINVARIANT(field && value, "12: a stored write names its field and value");
    I_FldStorage* storage = field->get_FldStorage();
    I_Index* index = storage ? storage->EnsureIndex(true) : nullptr;
    smart_ptr<I_Value> old;
    if (index) {
        old = field->get_Value()->Clone(false);
        field->ReadValue(r, old.get());
        index->DeleteRecord(old.get(), r);
    }
    try {
        field->WriteValue(r, value);
    } catch (...) {
        if (index) index->AddRecord(old.get(), r);
        throw;
    }
    if (!index) return;
    try {
        index->AddRecord(value, r);
    } catch (...) {
        // A refused entry (a unique pointer) takes the old value back: index and values agree.
        field->WriteValue(r, old.get());
        index->AddRecord(old.get(), r);
        throw;
    }
}

void WriteValueToSet(Field_Imp* field, const RowSetPtr& set, I_Value* value) {
    if (!set || set->get_IsEmpty()) return;
    smart_ptr<I_Set> plain = set->get_Set();
    if (plain && GetTableWriteRules().ApplyFormula(field, ValueOfField(field, value), plain.get())) return;
    for (REC_ID r : IdsOf(set)) WriteStoredValue(field, r, value);
}

smart_ptr<I_Value> DefaultOf(Field_Imp* field, bool withExpression) {
    smart_ptr<I_Value> value = withExpression ? field->MakeDefaultValue() : field->get_DefaultValue();
    return ValueOfField(field, value.get());
}

}  // namespace valuelink

using namespace valuelink;

// ---------------------------------------------------------------- life cycle

Link_On_Values::Link_On_Values(smart_ptr<I_Database> database, u32 id, String name, I_Field* keyField,
                               I_Field* ptrField, EOnDeletion onDelete, EOnUpdate onUpdate, bool registered,
                               bool temporary)
    : Link_On_Values_Base(std::move(database), id, std::move(name), onDelete, onUpdate, registered, temporary),
      mKeyField(keyField),
      mPtrField(ptrField),
      mKey(FieldImpOf(keyField)),
      mPtr(FieldImpOf(ptrField)),
      mLeft(nullptr),
      mRight(nullptr) {
    if (!mKey || !mPtr || !mKey->get_Table() || !mPtr->get_Table())
        ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, "Link_On_Values::Link_On_Values", __LINE__,
                           "Link_On_Values::Link_On_Values");
    mLeft = mKey->get_Table();
    mRight = mPtr->get_Table();
    mKeyBuffer = mKey->get_Value()->Clone(false);
    mPtrBuffer = mPtr->get_Value()->Clone(false);
    mLinkBuffer = mKey->get_Value()->Clone(false);
    if (registered) {
        AddLinkToTable(mLeft, this);
        if (mRight != mLeft) AddLinkToTable(mRight, this);
    }
}

Link_On_Values::~Link_On_Values() { RemoveAllGoods(); }

void Link_On_Values::ThrowOut() {
    GlobalEngineLocker lock;
    RemoveLinkFromTable(mLeft, this);
    if (mRight != mLeft) RemoveLinkFromTable(mRight, this);
}

String Link_On_Values::get_Description() const {
    String text("RDB link '");
    text.append(mName);
    text.append(String("'"));
    return text;
}

void Link_On_Values::CheckWritable() const {
    if (get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

// ---------------------------------------------------------------- link face

bool Link_On_Values::get_IsSystem() const {
    auto* table = dynamic_cast<Table*>(mLeft);
    return table && table->get_IsSystem();
}

smart_ptr<I_Table> Link_On_Values::get_Table(u32 index) const {
    return smart_ptr<I_Table>(index == 1 ? mLeft : index == 2 ? mRight : nullptr);
}

smart_ptr<I_Table> Link_On_Values::get_Owner() const { return smart_ptr<I_Table>(mLeft); }

void Link_On_Values::put_Owner(smart_ptr<I_Table> owner) {
    // The key side always owns a value link.
    if (owner.get() != mLeft) throw xLinkError(ERR_LINK_WRONG_OWNER, NameOf(owner.get()), mName.c_str());
}

u32 Link_On_Values::get_Count() const {
    GlobalEngineLocker lock;
    I_FldStorage* storage = mPtr->get_FldStorage();
    if (I_Index* index = storage ? storage->EnsureIndex(true) : nullptr) {
        const u32 entries = index->get_RecordCount();
        if (!mPtr->get_Nullable()) return entries;
        RowSetPtr nulls = mPtr->FindNulls(nullptr, 0);
        const u32 nullCount = nulls ? nulls->get_Count() : 0;
        return entries > nullCount ? entries - nullCount : 0;
    }
    RowSetPtr notNulls = mPtr->FindNotNulls(nullptr, 0);
    if (!notNulls || notNulls->get_IsEmpty()) return 0;
    smart_ptr<I_Value> zero = mPtr->get_Value()->Clone(false);
    zero->put_Long(0);
    RowSetPtr pointing = mPtr->FindNotValue(zero, notNulls, 0);
    return pointing ? pointing->get_Count() : 0;
}

bool Link_On_Values::get_IsLinked(const LinkedPair& pair) const {
    GlobalEngineLocker lock;
    if (!TableHasRecord(mLeft, pair.left) || !TableHasRecord(mRight, pair.right)) return false;
    smart_ptr<I_Value> pointer = mPtr->get_Value()->Clone(false);
    smart_ptr<I_Value> key = mKey->get_Value()->Clone(false);
    mPtr->ReadValue(pair.right, pointer.get());
    mKey->ReadValue(pair.left, key.get());
    return SmartCompare(smart_ptr<const I_Value>(pointer.get()), smart_ptr<const I_Value>(key.get())) == 0;
}

void Link_On_Values::LinkRecords(const LinkedPair& pair) {
    GlobalEngineLocker lock;
    CheckWritable();
    const bool checks[2] = {true, true};
    LinkRecords_Checked(pair, checks, true);
}

void Link_On_Values::LinkRecords_Checked(const LinkedPair& pair, const bool checks[2], bool checkAlreadyLinked) {
    GlobalEngineLocker lock;
    if (checks[0] && pair.left != 0 && !TableHasRecord(mLeft, pair.left))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, Decimal(pair.left).c_str(), NameOf(mLeft));
    // Left record 0 is the record being edited: its current key.
    if (pair.left == 0) {
        if (mKey->get_IsNull()) mLinkBuffer->put_IsNull(true);
        else mLinkBuffer->Assign(*mKey->get_Value());
    } else {
        mKey->ReadValue(pair.left, mLinkBuffer.get());
    }
    if (mLinkBuffer->get_IsNull())
        throw xLinkError(ERR_LINK_TO_NULL, mName.c_str(), Decimal(pair.right).c_str(), Decimal(pair.left).c_str());
    if (checks[1] && !TableHasRecord(mRight, pair.right))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, Decimal(pair.right).c_str(), NameOf(mRight));
    if (checkAlreadyLinked && get_IsLinked(pair))
        throw xLinkError(ERR_LINKED_RECORDS_ALREADY_LINKED, mName.c_str(), Decimal(pair.left).c_str(),
                         Decimal(pair.right).c_str());
    mLastPair = pair;
    FireLinkTrigger(mBeforeLinkTrigger, this, pair.left, pair.right);
    smart_ptr<I_Value> value = ValueOfField(mPtr, mLinkBuffer.get());
    WriteStoredValue(mPtr, pair.right, value.get());
    FireLinkTrigger(mAfterLinkTrigger, this, pair.left, pair.right);
    mStatistics.Increment(linkstat::kLinkRecords);
}

void Link_On_Values::UnlinkRecords(const LinkedPair& pair) {
    GlobalEngineLocker lock;
    CheckWritable();
    if (!get_IsLinked(pair))
        throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, mName.c_str(), Decimal(pair.left).c_str(),
                         Decimal(pair.right).c_str());
    if (!mPtr->get_Nullable()) ThrowNotNullable(mPtr);
    mLastPair = pair;
    FireLinkTrigger(mBeforeUnlinkTrigger, this, pair.left, pair.right);
    smart_ptr<I_Value> null = ValueOfField(mPtr, nullptr);
    WriteStoredValue(mPtr, pair.right, null.get());
    mStatistics.Increment(linkstat::kUnlinkRecords);
    FireLinkTrigger(mAfterUnlinkTrigger, this, pair.left, pair.right);
}

void Link_On_Values::UnlinkRecords(REC_ID record, I_Table* table) {
    GlobalEngineLocker lock;
    if (!table || table != mLeft) return;
    RowSetPtr linked = FindByStoredValue(record, mKey, mPtr, false);
    const std::vector<REC_ID> ids = IdsOf(linked);
    if (!ids.empty()) {
        if (!mPtr->get_Nullable()) ThrowNotNullable(mPtr);
        for (REC_ID r : ids) {
            mLastPair = {record, r};
            FireLinkTrigger(mBeforeUnlinkTrigger, this, record, r);
        }
        smart_ptr<I_Value> null = ValueOfField(mPtr, nullptr);
        SetPointersOfSet(linked, null.get());
        for (REC_ID r : ids) {
            mLastPair = {record, r};
            FireLinkTrigger(mAfterUnlinkTrigger, this, record, r);
        }
    }
    mStatistics.Increment(linkstat::kUnlinkRecords);
}

void Link_On_Values::SetPointersOfSet(const RowSetPtr& set, I_Value* value) { WriteValueToSet(mPtr, set, value); }

void Link_On_Values::OnTriggerAdded(I_Trigger* trigger) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) AddGoods(goods);
}

void Link_On_Values::OnTriggerRemoved(I_Trigger* trigger) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) RemoveGoods(goods);
}

void Link_On_Values::ChangeName(const String& newName) {
    if (mRegisteredInDatabase) {
        TellTableOfLinkRename(mLeft, this, newName);
        if (mRight != mLeft) TellTableOfLinkRename(mRight, this, newName);
    }
    Link_Imp::ChangeName(newName);
}

void Link_On_Values::StoreToSchema() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    Link_Imp::StoreToSchema();
    if (mIsTemporary) return;
    auto put = [&](i32 row, u32 value) { schema->PutIntProperty(this, row, static_cast<i32>(value), true); };
    put(link_prop::kLeftTable, mLeft->get_ID());
    put(link_prop::kRightTable, mRight->get_ID());
    put(link_prop::kLeftField, mKey->get_ID());
    put(link_prop::kRightField, mPtr->get_ID());
}

void Link_On_Values::LoadFromSchema() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    Link_Imp::LoadFromSchema();
    if (get_IsStatic()) CheckStoredDescription();
    ChangeName(mName);
}

// ---------------------------------------------------------------- finds

RowSetPtr Link_On_Values::FindByStoredValue(REC_ID record, Field_Imp* fromField, Field_Imp* toField,
                                            bool asArray) const {
    if (record == 0) return nullptr;
    I_Value* buffer = fromField == mKey ? mKeyBuffer.get() : mPtrBuffer.get();
    try {
        fromField->ReadValue(record, buffer);
    } catch (xException&) {
        return nullptr;
    }
    if (buffer->get_IsNull()) return nullptr;
    smart_ptr<I_Value> value = buffer->get_Type() == toField->get_Type() ? smart_ptr<I_Value>(buffer)
                                                                         : ValueOfField(toField, buffer);
    RowSetPtr found = asArray ? toField->FindValueAsArraySet(value, nullptr, 0, 0) : toField->FindValue(value, nullptr, 0);
    if (found && found->get_IsEmpty()) return nullptr;
    return found;
}

u32 Link_On_Values::CountLinkedFrom1ToMany(REC_ID record) const {
    GlobalEngineLocker lock;
    RowSetPtr set = FindByStoredValue(record, mKey, mPtr, false);
    return set ? set->get_Count() : 0;
}

u32 Link_On_Values::CountLinkedFromManyTo1(REC_ID record) const {
    GlobalEngineLocker lock;
    RowSetPtr set = FindByStoredValue(record, mPtr, mKey, false);
    return set ? set->get_Count() : 0;
}

RowSetPtr Link_On_Values::FindLinkedFrom1ToMany(REC_ID record) const {
    GlobalEngineLocker lock;
    return FindByStoredValue(record, mKey, mPtr, true);
}

RowSetPtr Link_On_Values::FindLinkedFromManyTo1(REC_ID record) const {
    GlobalEngineLocker lock;
    return FindByStoredValue(record, mPtr, mKey, true);
}

RowSetPtr Link_On_Values::FindAllLinkedInManyTable() const {
    GlobalEngineLocker lock;
    RowSetPtr set = mPtr->FindNotNulls(nullptr, 0);
    return set && !set->get_IsEmpty() ? set : nullptr;
}

RowSetPtr Link_On_Values::FindAllLinkedIn1Table() const {
    GlobalEngineLocker lock;
    RowSetPtr keys = mKey->FindNotNulls(nullptr, 0);
    RowSetPtr result;
    for (REC_ID r : IdsOf(keys)) {
        if (CountLinkedFrom1ToMany(r) == 0) continue;
        if (!result) result = SelectNoneRecords(mLeft);
        result->Append(r);
    }
    return result;
}

smart_ptr<I_IndexIterator> Link_On_Values::get_IndexIterator(I_Table* table, u16 side) {
    GlobalEngineLocker lock;
    const bool keySide = IsSelfLink() ? side == 1 : table == mLeft;
    Field_Imp* field = keySide ? mKey : mPtr;
    I_FldStorage* storage = field->get_FldStorage();
    if (I_Index* index = storage ? storage->EnsureIndex(true) : nullptr) return index->CreateIterator();
    if (field->get_Type() == kTypeRecID) {
        auto* owner = dynamic_cast<Table*>(field->get_Table());
        if (owner) return smart_ptr<I_IndexIterator>(new IndexIterator_RecID(owner->SelectAllRecords()));
    }
    return nullptr;
}

}  // namespace brik
