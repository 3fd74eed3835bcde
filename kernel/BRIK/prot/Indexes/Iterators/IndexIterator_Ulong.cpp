#include "Indexes/Iterators/IndexIterator_Ulong.h"

#include "Values/Value_Numeric.h"

namespace brik {

IndexIterator_Ulong::IndexIterator_Ulong(smart_ptr<I_LogicalFile> file)
    : IndexIterator_Imp(nullptr), mFile(std::move(file)) {}

smart_ptr<I_Value> IndexIterator_Ulong::get_ValueTemplate() { return smart_ptr<I_Value>(new Value_ulong()); }

void IndexIterator_Ulong::GetValue(I_Value* value) {
    if (value) value->put_ULong(mValue);
}

u32 IndexIterator_Ulong::RecordCount() const {
    const u64 records = mFile ? mFile->get_Length() / 4 : 0;
    return records > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(records);
}

smart_ptr<I_IndexIterator> IndexIterator_Ulong::Clone() {
    smart_ptr<IndexIterator_Ulong> copy(new IndexIterator_Ulong(mFile));
    copy->mRecord = mRecord;
    copy->mValue = mValue;
    return smart_ptr<I_IndexIterator>(copy.get());
}

bool IndexIterator_Ulong::Assign(I_IndexIterator* other) {
    auto* from = dynamic_cast<IndexIterator_Ulong*>(other);
    if (!from || from->mFile.get() != mFile.get()) return false;
    mRecord = from->mRecord;
    mValue = from->mValue;
    return true;
}

REC_ID IndexIterator_Ulong::Walk(u32 r, int step) {
    const u32 count = RecordCount();
    while (r >= 1 && r <= count) {
        const u32 v = mFile->Read_ulong(u64(r - 1) * 4);
        if (v != 0) {
            mRecord = r;
            mValue = v;
            return r;
        }
        if (step < 0 && r == 1) break;
        r = step > 0 ? r + 1 : r - 1;
    }
    mRecord = 0;
    mValue = 0;
    return 0;
}

REC_ID IndexIterator_Ulong::First() { return Walk(1, 1); }

REC_ID IndexIterator_Ulong::Last() {
    const u32 count = RecordCount();
    if (count == 0) {
        mRecord = mValue = 0;
        return 0;
    }
    // The last record whatever its value.
    mRecord = count;
    mValue = mFile->Read_ulong(u64(count - 1) * 4);
    return mRecord;
}

REC_ID IndexIterator_Ulong::Next(bool* valueStarts) {
    if (valueStarts) *valueStarts = true;
    if (mRecord == 0 || mRecord == 0xFFFFFFFFu) {
        mRecord = mValue = 0;
        return 0;
    }
    return Walk(mRecord + 1, 1);
}

REC_ID IndexIterator_Ulong::Prev(bool* valueStarts) {
    if (valueStarts) *valueStarts = true;
    if (mRecord <= 1) {
        mRecord = mValue = 0;
        return 0;
    }
    return Walk(mRecord - 1, -1);
}

}  // namespace brik
