#include "Structure/Links/BinaryLink/Binary_Link_Iterator.h"

#include "Indexes/Iterators/IndexIterator_RecID.h"
#include "Locks/GlobalEngineLocker.h"
#include "Sets/BitSet.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Value_Numeric.h"

namespace brik {

Binary_Link_ColumnIterator::Binary_Link_ColumnIterator(smart_ptr<I_LogicalFile> column)
    : IndexIterator_Imp(nullptr), mColumn(std::move(column)) {}

smart_ptr<I_Value> Binary_Link_ColumnIterator::get_ValueTemplate() { return smart_ptr<I_Value>(new Value_ulong()); }

void Binary_Link_ColumnIterator::GetValue(I_Value* value) {
    if (value) value->put_ULong(mPosition);
}

u32 Binary_Link_ColumnIterator::EntryCount() const {
    const u64 entries = mColumn ? mColumn->get_Length() / 4 : 0;
    return entries > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(entries);
}

smart_ptr<I_IndexIterator> Binary_Link_ColumnIterator::Clone() {
    smart_ptr<Binary_Link_ColumnIterator> copy(new Binary_Link_ColumnIterator(mColumn));
    copy->mPosition = mPosition;
    copy->mPartner = mPartner;
    return smart_ptr<I_IndexIterator>(copy.get());
}

bool Binary_Link_ColumnIterator::Assign(I_IndexIterator* other) {
    auto* from = dynamic_cast<Binary_Link_ColumnIterator*>(other);
    if (!from || from->mColumn.get() != mColumn.get()) return false;
    mPosition = from->mPosition;
    mPartner = from->mPartner;
    return true;
}

REC_ID Binary_Link_ColumnIterator::Walk(u32 p, int step) {
    const u32 count = EntryCount();
    while (p >= 1 && p <= count) {
        const u32 partner = mColumn->Read_ulong(u64(p - 1) * 4);
        if (partner != 0) {
            mPosition = p;
            mPartner = partner;
            return partner;
        }
        if (step < 0 && p == 1) break;
        p = step > 0 ? p + 1 : p - 1;
    }
    mPosition = 0;
    mPartner = 0;
    return 0;
}

REC_ID Binary_Link_ColumnIterator::First() { return Walk(1, 1); }

REC_ID Binary_Link_ColumnIterator::Last() { return Walk(EntryCount(), -1); }

REC_ID Binary_Link_ColumnIterator::Next(bool* valueStarts) {
    if (valueStarts) *valueStarts = true;
    if (mPosition == 0 || mPosition == 0xFFFFFFFFu) return Walk(0, 1);
    return Walk(mPosition + 1, 1);
}

REC_ID Binary_Link_ColumnIterator::Prev(bool* valueStarts) {
    if (valueStarts) *valueStarts = true;
    if (mPosition <= 1) return Walk(0, -1);
    return Walk(mPosition - 1, -1);
}

// ---------------------------------------------------------------- the link's iterators

namespace {

// The table's own records, each its own value.
smart_ptr<I_IndexIterator> RecordIdIterator(I_Table* table) {
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    if (!storage) return nullptr;
    smart_ptr<BitSet> records(new BitSet(storage->get_PhysicalRecordCount()));
    for (REC_ID r = storage->FirstRecID(); r != 0; r = storage->NextRecID()) records->Append(r);
    return smart_ptr<I_IndexIterator>(new IndexIterator_RecID(smart_ptr<I_Set>(records)));
}

}  // namespace

smart_ptr<I_IndexIterator> Binary_Link_Imp::get_IndexIterator(I_Table* table, u16 branch) {
    GlobalEngineLocker lock;
    if (!table || (table != mLeft && table != mRight)) return nullptr;
    const Side side = mLeft == mRight ? (branch == 1 ? kLeft : kRight) : table == mLeft ? kLeft : kRight;
    // The One table of a One-Many pair (the left one of a One-One pair) is keyed by its own records;
    // the other table by its partners, through the storage of the opposite side.
    const bool ownRecords = side == kLeft ? mLeftType == kLinkSide_One
                                          : mRightType == kLinkSide_One && mLeftType == kLinkSide_Many;
    if (ownRecords) return RecordIdIterator(table);
    const BinaryLinkSide& keyed = mSides[side == kLeft ? kRight : kLeft];
    if (keyed.index) return keyed.index->CreateIterator();
    if (keyed.column)
        return smart_ptr<I_IndexIterator>(
            new Binary_Link_ColumnIterator(smart_ptr<I_LogicalFile>(keyed.column.get())));
    return nullptr;
}

}  // namespace brik
