#include "Structure/Fields/ZRecID_ZOID.h"

#include "Locks/GlobalEngineLocker.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Interfaces/I_TableStorage.h"
#include "Interfaces/I_Table.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"
#include <algorithm>

namespace brik {

namespace {

bool RecordLives(I_Table* table, REC_ID r) {
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    return r != 0 && storage && storage->get_RecordExists(r);
}

smart_ptr<I_Value> NewNumber(u32 type) {
    I_Value* value = internal::CreateValue(type, 0);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    return smart_ptr<I_Value>(value);
}

}  // namespace

// ---- ZRecID

void ZRecID::ReadValue(REC_ID r, I_Value* value) const { value->put_ULong(r); }

u32 ZRecID::LoadValue(REC_ID r) {
    mValue->put_ULong(r);
    return 4;
}

smart_ptr<I_Value> ZRecID::get_OldValue(REC_ID r) {
    if (RecordLives(get_Table(), r)) mOldValue->put_ULong(r);
    return mOldValue;
}

void ZRecID::CreateValues(u32, u16, I_PropertyContainer*) {
    mValue = NewNumber(9);
    mOldValue = mValue->Clone(false);
}

smart_ptr<I_RowSet> ZRecID::FindValue(I_Value* value, I_RowSet* selection) {
    GlobalEngineLocker lock;
    const REC_ID n = value->get_ULong();
    I_Table* table = get_Table();
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    if (!storage || n == 0 || n > storage->get_PhysicalRecordCount() || !storage->get_RecordExists(n)) return nullptr;
    if (selection && !selection->Include(n)) return nullptr;
    smart_ptr<ArraySet> set(new ArraySet(1));
    set->Append(n);
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

smart_ptr<I_RowSet> ZRecID::FindRange(const I_Value* left, bool leftIncluded, const I_Value* right,
                                      bool rightIncluded, I_RowSet* selection) {
    GlobalEngineLocker lock;
    I_Table* table = get_Table();
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    if (!storage) return nullptr;
    u64 low = left ? u64(left->get_ULong()) + (leftIncluded ? 0 : 1) : 0;
    i64 high = right ? i64(right->get_ULong()) - (rightIncluded ? 0 : 1) : i64(0xFFFFFFFF);
    if (left && right && i64(low) > high) return nullptr;
    smart_ptr<I_RowSet> within(selection);
    if (!within) within = storage->get_Selection();
    if (!within || within->get_IsEmpty()) return nullptr;
    smart_ptr<I_SetIterator> it = within->MakeNewIterator();
    low = std::max<u64>(low, it->FirstItem());
    high = std::min<i64>(high, i64(it->LastItem()));
    if (high < i64(low)) return nullptr;
    const u64 count = u64(high) - low + 1;
    smart_ptr<I_Set> candidates;
    if (count > 999) candidates = smart_ptr<I_Set>(new BitSet(storage->get_PhysicalRecordCount()));
    else candidates = smart_ptr<I_Set>(new ArraySet(static_cast<u32>(count)));
    candidates->SetItemsInRange(static_cast<REC_ID>(low), static_cast<REC_ID>(high));
    smart_ptr<I_RowSet> rows = MakeNewRowSet(candidates);
    smart_ptr<I_RowSet> answer = rows->Intersection(within);
    return answer && !answer->get_IsEmpty() ? answer : nullptr;
}

// ---- ZOID

void ZOID::ReadValue(REC_ID r, I_Value* value) const { value->put_LLong(i64((u64(mTableID) << 32) | r)); }

u32 ZOID::LoadValue(REC_ID r) {
    ReadValue(r, mValue.get());
    return 8;
}

smart_ptr<I_Value> ZOID::get_OldValue(REC_ID r) {
    if (RecordLives(get_Table(), r)) ReadValue(r, mOldValue.get());
    return mOldValue;
}

void ZOID::CreateValues(u32, u16, I_PropertyContainer*) {
    mValue = NewNumber(10);
    mOldValue = mValue->Clone(false);
}

void ZOID::FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    Field_Imp::FinishCreate(table, type, flags, properties);
    mTableID = table ? table->get_ID() : 0;
}

void ZOID::InitCloned(Field_Imp* source, I_Table* table) {
    GlobalEngineLocker lock;
    Field_Imp::InitCloned(source, table);
    if (auto* oid = dynamic_cast<ZOID*>(source)) mTableID = oid->mTableID;
}

}  // namespace brik
