#include "TableStorage/TableStorage_Indirect.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Files/File.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"

namespace brik {

namespace {

smart_ptr<BitSet> AsBitSet(const smart_ptr<I_Set>& set) {
    return smart_ptr<BitSet>(dynamic_cast<BitSet*>(set.get()));
}

smart_ptr<ArraySet> AsArraySet(const smart_ptr<I_Set>& set) {
    return smart_ptr<ArraySet>(dynamic_cast<ArraySet*>(set.get()));
}

// The bits of the array's ids (any order, repeats allowed).
smart_ptr<BitSet> BitSetOf(const ArraySet& items) {
    REC_ID maximum = 0;
    for (REC_ID id : items) maximum = std::max(maximum, id);
    smart_ptr<BitSet> bits(new BitSet(maximum));
    for (REC_ID id : items)
        if (id) bits->Append(id);
    return bits;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TableStorage_Indirect

bool TableStorage_Indirect::get_Exists() const {
    GlobalEngineLocker lock;
    return HasSet();
}

bool TableStorage_Indirect::get_IsReadOnly() const {
    I_Database* database = mTable ? mTable->get_Database() : nullptr;
    return database && database->get_IsReadOnly();
}

void TableStorage_Indirect::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular indirect table");
}

smart_ptr<I_File> TableStorage_Indirect::MakeFile(u16 kind, u16, u32, bool, bool) {
    if (kind == kFileKindIndex || kind == kFileKindSortMap) return smart_ptr<I_File>(new File_RAM());
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TableStorage_BitSet

u64 TableStorage_BitSet::get_Size() const {
    GlobalEngineLocker lock;
    return mSet ? mSet->get_BytesInArray() : 0;
}

void TableStorage_BitSet::Truncate(u32 n) {
    if (!mSet || n >= mSet->get_MaxValue()) return;
    mSet->ClearBits(n + 1, mSet->get_MaxValue());
}

void TableStorage_BitSet::MarkRecord(REC_ID r) {
    if (!mSet || r == 0) return;
    if (r > mSet->get_MaxValue()) mSet->put_MaxValue(r);
    mSet->Append(r);
}

REC_ID TableStorage_BitSet::RemoveRecord(REC_ID r) {
    if (mSet && r != 0 && r <= mSet->get_MaxValue()) mSet->Remove(r);
    return r;
}

smart_ptr<I_RowSet> TableStorage_BitSet::get_Selection() const {
    if (!mSet) return MakeNewRowSet(nullptr);
    return MakeNewRowSet(smart_ptr<I_Set>(new BitSet(*mSet)));
}

void TableStorage_BitSet::put_Selection(smart_ptr<I_Set> set) {
    if (!set) {
        mSet = nullptr;
        return;
    }
    if (set->get_Kind() == BitSet_Kind) {
        if (smart_ptr<BitSet> bits = AsBitSet(set)) mSet = bits;
    } else if (set->get_Kind() == ArraySet_Kind) {
        if (smart_ptr<ArraySet> items = AsArraySet(set)) mSet = BitSetOf(*items);
    }
}

smart_ptr<I_RowSet> TableStorage_BitSet::get_RowSet() const {
    return MakeNewRowSet(smart_ptr<I_Set>(mSet.get()));
}

// ---------------------------------------------------------------------------------------------
// TableStorage_ArraySet

u64 TableStorage_ArraySet::get_Size() const {
    GlobalEngineLocker lock;
    return mSet ? mSet->get_Size() : 0;
}

void TableStorage_ArraySet::Truncate(u32 n) {
    if (!mSet || n >= mSet->get_Count()) return;
    mSet->SetItemsCount(n);
    mPosition = std::min(mPosition, n);
}

void TableStorage_ArraySet::MarkRecord(REC_ID r) {
    if (!mSet) mSet = smart_ptr<ArraySet>(new ArraySet());
    mSet->Append(r);
    mPosition = mSet->get_Count();
}

REC_ID TableStorage_ArraySet::RemoveRecord(REC_ID position) {
    if (!mSet || position == 0 || position > mSet->get_Count()) return mPosition;
    mSet->RemoveAt(position, 1);
    if (mSet->get_Count() < position && mPosition > 0) --mPosition;
    mPosition = std::min(mPosition, mSet->get_Count());
    return mPosition;
}

REC_ID TableStorage_ArraySet::FirstRecID() {
    if (!mSet || mSet->get_IsEmpty()) {
        mPosition = 0;
        return 0;
    }
    mPosition = 1;
    return (*mSet)(1);
}

REC_ID TableStorage_ArraySet::LastRecID() {
    if (!mSet || mSet->get_IsEmpty()) return 0;
    mPosition = mSet->get_Count();
    return (*mSet)(mPosition);
}

REC_ID TableStorage_ArraySet::NextRecID() {
    if (!mSet || mPosition >= mSet->get_Count()) return 0;
    return (*mSet)(++mPosition);
}

REC_ID TableStorage_ArraySet::PrevRecID() {
    if (!mSet || mPosition <= 1 || mPosition > mSet->get_Count()) return 0;
    return (*mSet)(--mPosition);
}

REC_ID TableStorage_ArraySet::GoToRecID(REC_ID position) {
    if (!mSet || position < 1 || position > mSet->get_Count()) return 0;
    mPosition = position;
    return (*mSet)(position);
}

void TableStorage_ArraySet::KeepRange(u32 from, u32 to) {
    const u32 count = mSet ? mSet->get_Count() : 0;
    to = std::min(to, count);
    if (from == 0 || from > to) {
        Adopt(smart_ptr<ArraySet>(new ArraySet()));
        return;
    }
    smart_ptr<ArraySet> kept(new ArraySet(to - from + 1));
    kept->AppendItems(mSet->begin() + (from - 1), to - from + 1);
    mSet = kept;
    mPosition = std::min(mPosition, mSet->get_Count());
}

void TableStorage_ArraySet::put_Selection(smart_ptr<I_Set> set) {
    if (!set) {
        Adopt(smart_ptr<ArraySet>(new ArraySet()));
        return;
    }
    if (set->get_Kind() == BitSet_Kind) {
        put_BitSet(AsBitSet(set));
    } else if (set->get_Kind() == ArraySet_Kind) {
        if (smart_ptr<ArraySet> items = AsArraySet(set)) Adopt(items);
    }
}

void TableStorage_ArraySet::put_BitSet(smart_ptr<BitSet> set) {
    Adopt(set ? smart_ptr<ArraySet>(new ArraySet(*set, set->get_Count())) : smart_ptr<ArraySet>(new ArraySet()));
}

void TableStorage_ArraySet::put_ArraySet(smart_ptr<ArraySet> set) {
    Adopt(std::move(set));
}

REC_ID TableStorage_ArraySet::get_RecIDAt(u32 position) const {
    if (!mSet || position < 1 || position > mSet->get_Count()) return 0;
    return (*mSet)(position);
}

smart_ptr<I_RowSet> TableStorage_ArraySet::get_RowSet() const {
    if (!mSet) return nullptr;
    return MakeNewRowSet(smart_ptr<I_Set>(mSet.get()));
}

void TableStorage_ArraySet::Adopt(smart_ptr<ArraySet> set) {
    mSet = std::move(set);
    mPosition = mSet && !mSet->get_IsEmpty() ? 1 : 0;
}

}  // namespace brik
