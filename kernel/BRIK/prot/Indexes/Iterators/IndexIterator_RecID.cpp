#include "Indexes/Iterators/IndexIterator_RecID.h"

#include "Values/Value_Numeric.h"

namespace brik {

IndexIterator_RecID::IndexIterator_RecID(smart_ptr<I_Set> records)
    : IndexIterator_Imp(nullptr),
      mSet(std::move(records)),
      mCount(mSet ? mSet->get_Count() : 0),
      mIterator(mSet ? mSet->MakeNewIterator() : nullptr) {}

smart_ptr<I_Value> IndexIterator_RecID::get_ValueTemplate() { return smart_ptr<I_Value>(new Value_ulong()); }

void IndexIterator_RecID::GetValue(I_Value* value) {
    if (value) value->put_ULong(mCurrent);
}

smart_ptr<I_IndexIterator> IndexIterator_RecID::Clone() {
    smart_ptr<IndexIterator_RecID> copy(new IndexIterator_RecID(mSet));
    copy->Assign(this);
    return smart_ptr<I_IndexIterator>(copy.get());
}

bool IndexIterator_RecID::Assign(I_IndexIterator* other) {
    auto* from = dynamic_cast<IndexIterator_RecID*>(other);
    if (!from || from->mSet.get() != mSet.get() || !mIterator) return false;
    mCurrent = 0;
    // Walk to the other's item: set iterators have no seek by item.
    if (from->mCurrent != 0) {
        for (REC_ID r = mIterator->FirstItem(); r != 0; r = mIterator->NextItem()) {
            if (r == from->mCurrent) {
                mCurrent = r;
                break;
            }
        }
    }
    return true;
}

REC_ID IndexIterator_RecID::First() { return mCurrent = mIterator ? mIterator->FirstItem() : 0; }

REC_ID IndexIterator_RecID::Last() { return mCurrent = mIterator ? mIterator->LastItem() : 0; }

REC_ID IndexIterator_RecID::Next(bool* valueStarts) {
    if (valueStarts) *valueStarts = true;
    if (!mIterator || mCurrent == 0) return 0;
    return mCurrent = mIterator->NextItem();
}

REC_ID IndexIterator_RecID::Prev(bool* valueStarts) {
    if (valueStarts) *valueStarts = true;
    if (!mIterator || mCurrent == 0) return 0;
    return mCurrent = mIterator->PrevItem();
}

}  // namespace brik
