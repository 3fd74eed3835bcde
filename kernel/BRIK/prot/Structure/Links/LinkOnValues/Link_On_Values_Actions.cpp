// What a one-field value link answers and does around the tables' adds, updates and deletes.
#include "Exceptions/Exceptions.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/LinkTables.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

using valuelink::IdsOf;

namespace {

[[noreturn]] void ThrowBadTable(const char* function, u32 line) {
    ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, function, line, function);
}

bool HasRecords(const I_Table* table) {
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    return storage && storage->FirstRecID() != 0;
}

}  // namespace

bool Link_On_Values::KeyCheckPasses(REC_ID record) const {
    // Any dirty key counts as a change, also one put with its stored value; a new NULL key passes.
    if (record == 0 || mOnUpdate != kOnUpdate_Restrict) return true;
    if (!mKey->get_IsDirty() || mKey->get_IsNull()) return true;
    RowSetPtr linked = FindLinkedFrom1ToMany(record);
    return !linked || linked->get_IsEmpty();
}

bool Link_On_Values::PointerCheckPasses() const {
    if (!mPtr->get_IsDirty() || mPtr->get_IsNull()) return true;
    smart_ptr<I_Value> value = mKey->get_Value()->Clone(false);
    value->Assign(*mPtr->get_Value());
    return mKey->ValueExists(value, nullptr, nullptr, 0);
}

bool Link_On_Values::IsUpdateAllowedFor(I_Table* table, REC_ID record, bool) {
    GlobalEngineLocker lock;
    if (!table || (table != mLeft && table != mRight)) ThrowBadTable("Link_On_Values::IsUpdateAllowedFor", __LINE__);
    if (!mIntegrity) return true;
    if (!IsSelfLink()) return table == mLeft ? KeyCheckPasses(record) : PointerCheckPasses();
    if (!KeyCheckPasses(record)) return false;
    // A record pointing to its own new key.
    if (mKey->get_IsDirty() && !mKey->get_IsNull() && mPtr->get_IsDirty() && !mPtr->get_IsNull() &&
        mPtr->get_Value()->Compare(*mKey->get_Value()) == 0)
        return true;
    return PointerCheckPasses();
}

bool Link_On_Values::IsDeletionAllowedFor(I_Table* table, REC_ID record, bool) {
    GlobalEngineLocker lock;
    if (!mIntegrity) return true;
    if (record == 0) return false;
    if (table != mLeft) return table == mRight;
    if (mOnDelete != kOnDelete_Restrict) return true;
    const std::vector<REC_ID> linked = IdsOf(FindLinkedFrom1ToMany(record));
    if (linked.empty()) return true;
    // A record whose only child is itself may go.
    return IsSelfLink() && linked.size() == 1 && linked[0] == record;
}

void Link_On_Values::UpdateLinkedRecords(REC_ID record, I_Table* table, bool checkDone) {
    GlobalEngineLocker lock;
    if (!table) ThrowBadTable("Link_On_Values::UpdateLinkedRecords", __LINE__);
    if (!mKey->get_IsDirty()) return;
    if (!checkDone && !IsUpdateAllowedFor(table, record, false)) return;
    if (table != mLeft) return;
    if (record == 0) {
        auto* owner = dynamic_cast<Table*>(table);
        record = owner ? owner->get_RecID() : 0;
    }
    if (record == 0 || !TableHasRecord(mLeft, record)) return;
    RowSetPtr linked = FindByStoredValue(record, mKey, mPtr, false);
    if (!linked || linked->get_IsEmpty()) return;
    smart_ptr<I_Value> value;
    switch (mOnUpdate) {
        case kOnUpdate_SetNull:
            value = mPtr->get_Value()->Clone(false);
            value->put_IsNull(true);
            break;
        case kOnUpdate_Cascade:
            // A key changed to NULL leaves no key to follow: the children point nowhere.
            value = mPtr->get_Value()->Clone(false);
            if (mKey->get_IsNull()) value->put_IsNull(true);
            else value->Assign(*mKey->get_Value());
            break;
        case kOnUpdate_Default:
            value = valuelink::DefaultOf(mPtr, true);
            break;
        default:
            throw xConstraintError(ERR_CONSTRAINT_DEFAULT_NOT_FOUND);
    }
    if (value->get_IsNull() && !mPtr->get_Nullable()) valuelink::ThrowNotNullable(mPtr);
    SetPointersOfSet(linked, value.get());
}

void Link_On_Values::DeleteLinkedRecords(REC_ID record, I_Table* table, bool calledByTable) {
    GlobalEngineLocker lock;
    if (!table) ThrowBadTable("Link_On_Values::DeleteLinkedRecords", __LINE__);
    if (table == mLeft) {
        if (CountLinkedFrom1ToMany(record) == 0) return;
        switch (mOnDelete) {
            case kOnDelete_Restrict: {
                // The record that is its own only child goes, as IsDeletionAllowedFor lets it.
                const std::vector<REC_ID> linked = IdsOf(FindLinkedFrom1ToMany(record));
                if (IsSelfLink() && linked.size() == 1 && linked[0] == record) return;
                throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mName.c_str());
            }
            case kOnDelete_Cascade: {
                RowSetPtr linked = FindLinkedFrom1ToMany(record);
                if (IsSelfLink()) UnlinkRecords(record, mLeft);
                DeleteRecordsOfSet(linked, mRight);
                return;
            }
            case kOnDelete_SetNull:
                UnlinkRecords(record, mLeft);
                return;
            case kOnDelete_Default:
                return;
            default:
                throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, mName.c_str());
        }
    }
    if (table == mRight && !calledByTable) DeleteTableRecord(mRight, record);
}

void Link_On_Values::DeleteAllLinkedRecords(I_Table* table, bool) {
    GlobalEngineLocker lock;
    if (!table) ThrowBadTable("Link_On_Values::DeleteAllLinkedRecords", __LINE__);
    if (IsSelfLink()) {
        if (table != mLeft || !HasRecords(table)) return;
        if (mOnDelete == kOnDelete_Restrict) throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mName.c_str());
        RowSetPtr pointing = FindAllLinkedInManyTable();
        for (REC_ID r : IdsOf(pointing)) UnlinkRecords(r, table);
        if (mOnDelete == kOnDelete_Cascade) DeleteRecordsOfSet(pointing, table);
        return;
    }
    if (table == mLeft) {
        if (!HasRecords(mRight)) return;
        if (mOnDelete == kOnDelete_Restrict) throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mName.c_str());
        for (REC_ID r : IdsOf(FindAllLinkedIn1Table())) DeleteLinkedRecords(r, mLeft, false);
        return;
    }
    if (table == mRight) DeleteRecordsOfSet(FindAllLinkedInManyTable(), mRight);
}

}  // namespace brik
