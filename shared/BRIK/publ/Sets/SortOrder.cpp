#include "Sets/SortOrder.h"

#include <algorithm>
#include <bit>

#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"

namespace brik {

SortOrder::~SortOrder() {
    if (mBegin != mInner) delete[] mBegin;
}

void SortOrder::AddSortItem(const SortItem& item) {
    if (mEnd == mEndOfRoom) {
        const SortItem copy = item;  // the item may live in the room being replaced
        const u32 count = GetSortItemCount();
        const u32 capacity = std::bit_ceil(get_Capacity() + 3);  // smallest power of two above capacity + 2
        SortItem* fresh = new SortItem[capacity];
        std::copy(mBegin, mEnd, fresh);
        if (mBegin != mInner) delete[] mBegin;
        mBegin = fresh;
        mEnd = fresh + count;
        mEndOfRoom = fresh + capacity;
        *mEnd++ = copy;
        return;
    }
    *mEnd++ = item;
}

void SortOrder::RemoveSortItem(u32 index) {
    if (index == 0 || index > GetSortItemCount()) return;
    std::copy(mBegin + index, mEnd, mBegin + index - 1);
    --mEnd;
}

bool SortOrder::Include(smart_ptr<I_Field> field) const {
    for (const SortItem* p = mBegin; p != mEnd; ++p) {
        if (p->mpField == field.get()) return true;
    }
    return false;
}

void SortOrder::ResolveFieldsByIndex(I_Table* table) {
    if (!table) return;
    for (SortItem* p = mBegin; p != mEnd; ++p) {
        if (!p->mpField) p->mpField = table->get_Field(p->mFieldIndex).get();  // borrowed
    }
}

smart_ptr<SortOrder> makeNewSortOrder() { return smart_ptr<SortOrder>(new SortOrder()); }

}  // namespace brik
