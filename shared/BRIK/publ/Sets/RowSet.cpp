#include "Sets/RowSet.h"

#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"

namespace brik {

namespace {
smart_ptr<I_Set const> WrappedOf(const smart_ptr<I_RowSet const>& rows) {
    return rows ? smart_ptr<I_Set const>(rows->get_Set()) : nullptr;
}
}  // namespace

RowSet::RowSet(smart_ptr<I_Set> set) : mSet(std::move(set)) {}

RowSet::RowSet(const RowSet& other)
    : I_RowSet(), I_Serializable(), ForeignPlugin_imp(), mSet(other.mSet) {}

RowSet::~RowSet() = default;

smart_ptr<I_RowSet> MakeNewRowSet(smart_ptr<I_Set> set) {
    if (!set) return nullptr;
    return smart_ptr<I_RowSet>(new RowSet(std::move(set)));
}

smart_ptr<I_RowSet> MakeEmptyRowSet() { return smart_ptr<I_RowSet>(new RowSet(smart_ptr<I_Set>())); }

smart_ptr<I_RowSet> RowSet::Clone(bool withItems) const {
    return smart_ptr<I_RowSet>(new RowSet(mSet ? mSet->Clone(withItems) : smart_ptr<I_Set>()));
}

u32& RowSet::operator()(u32 position) {
    if (mSet) return (*mSet)(position);
    static thread_local u32 sZero;
    sZero = 0;
    return sZero;
}

void RowSet::EnsureSortedSetForRead() {
    if (mSet && mSet->get_Kind() == ArraySet_Kind && !mSet->get_IsSorted()) mSet->Sort();
}

smart_ptr<I_RowSet> RowSet::Union(smart_ptr<I_RowSet const> other) {
    return mSet ? MakeNewRowSet(mSet->Union(WrappedOf(other))) : nullptr;
}
smart_ptr<I_RowSet> RowSet::Intersection(smart_ptr<I_RowSet const> other) {
    return mSet ? MakeNewRowSet(mSet->Intersection(WrappedOf(other))) : nullptr;
}
smart_ptr<I_RowSet> RowSet::Difference(smart_ptr<I_RowSet const> other) {
    return mSet ? MakeNewRowSet(mSet->Difference(WrappedOf(other))) : nullptr;
}
smart_ptr<I_RowSet> RowSet::SymmetricDifference(smart_ptr<I_RowSet const> other) {
    return mSet ? MakeNewRowSet(mSet->SymmetricDifference(WrappedOf(other))) : nullptr;
}
void RowSet::UnionInPlace(smart_ptr<I_RowSet const> other) {
    if (mSet) mSet->UnionInPlace(WrappedOf(other));
}
void RowSet::IntersectionInPlace(smart_ptr<I_RowSet const> other) {
    if (mSet) mSet->IntersectionInPlace(WrappedOf(other));
}
void RowSet::DifferenceInPlace(smart_ptr<I_RowSet const> other) {
    if (mSet) mSet->DifferenceInPlace(WrappedOf(other));
}
void RowSet::SymmetricDifferenceInPlace(smart_ptr<I_RowSet const> other) {
    if (mSet) mSet->SymmetricDifferenceInPlace(WrappedOf(other));
}

void RowSet::To(I_PacketSnd* packet, bool flag) const {
    ItemCountGuard items(packet);
    const I_Serializable* wire =
        mSet ? static_cast<const I_Serializable*>(mSet->QueryInterface(iid::I_Serializable)) : nullptr;
    if (wire)
        wire->To(packet, flag);
    else
        packet->put_ULongParam(0);
}

void RowSet::From(I_PacketRcv* packet, bool flag) {
    const u32 kind = packet->get_ULongParam();
    smart_ptr<I_Set> fresh;
    if (kind == ArraySet_Kind)
        fresh = new ArraySet(0);
    else if (kind == BitSet_Kind)
        fresh = new BitSet(0);
    if (fresh) {
        auto* wire = static_cast<I_Serializable*>(fresh->QueryInterface(iid::I_Serializable));
        wire->From(packet, flag);
    }
    mSet = fresh;
}

namespace {
// The wrapped set when it is of the given kind, else null.
template <class T>
smart_ptr<T> WrappedSet(const smart_ptr<I_RowSet>& rows, u32 kind) {
    if (!rows) return nullptr;
    smart_ptr<I_Set> s = rows->get_Set();
    return smart_ptr<T>(s && s->get_Kind() == kind ? dynamic_cast<T*>(s.get()) : nullptr);
}
}  // namespace

smart_ptr<ArraySet> toArraySet(smart_ptr<I_RowSet> rows) { return WrappedSet<ArraySet>(rows, ArraySet_Kind); }

smart_ptr<ArraySet const> toArraySet(smart_ptr<I_RowSet const> rows) {
    return toArraySet(smart_ptr<I_RowSet>(const_cast<I_RowSet*>(rows.get())));
}

smart_ptr<BitSet> toBitSet(smart_ptr<I_RowSet> rows) { return WrappedSet<BitSet>(rows, BitSet_Kind); }

smart_ptr<BitSet const> toBitSet(smart_ptr<I_RowSet const> rows) {
    return toBitSet(smart_ptr<I_RowSet>(const_cast<I_RowSet*>(rows.get())));
}

void Append(smart_ptr<I_RowSet> target, smart_ptr<I_RowSet> source) {
    smart_ptr<ArraySet> t = toArraySet(target);
    smart_ptr<ArraySet> s = toArraySet(source);
    if (t && s) Append(t, s);
}

void AppendItems(smart_ptr<I_Set> set, REC_ID const* items, u32 n, bool forward) {
    if (!set || !items) return;
    for (u32 i = 0; i < n; ++i) set->Append(forward ? items[i] : *(items - static_cast<std::ptrdiff_t>(i)));
}

smart_ptr<I_Set> Union(smart_ptr<I_Set const>, smart_ptr<I_Set const>) { return nullptr; }
smart_ptr<I_Set> Intersection(smart_ptr<I_Set const>, smart_ptr<I_Set const>) { return nullptr; }
smart_ptr<I_Set> Difference(smart_ptr<I_Set const>, smart_ptr<I_Set const>) { return nullptr; }
smart_ptr<I_Set> SymmetricDifference(smart_ptr<I_Set const>, smart_ptr<I_Set const>) { return nullptr; }

}  // namespace brik
