// Record-id sets and their iterators: the interfaces every kind of set implements.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Base/Types.h"

namespace brik {

enum SET_KIND : u32 {
    UnknownSet = 0,
    BitSet_Kind = 1,
    ArraySet_Kind = 2,
    BitSet_01_Kind = 3,
};

struct I_Set;

struct I_SetIterator : public I_Unknown {
    // Borrowed.
    virtual I_Set const* get_Set() const = 0;
    virtual u32 operator*() const = 0;
    virtual bool First() = 0;
    virtual bool Last() = 0;
    virtual bool Next() = 0;
    virtual bool Prev() = 0;
    virtual bool GoTo(u32 position) = 0;
    virtual REC_ID FirstItem() = 0;
    virtual REC_ID LastItem() = 0;
    virtual REC_ID NextItem() = 0;
    virtual REC_ID PrevItem() = 0;
};

// Ids are never 0; positions count from 1; a null smart_ptr stands for no set.
// Operations that make a new set may sort this set (and the other one) in place.
struct I_Set : public I_Unknown {
    virtual smart_ptr<I_Set> Clone(bool withItems = true) const = 0;
    virtual u32 get_Count() const = 0;
    virtual bool get_IsEmpty() const = 0;
    virtual u32 get_Kind() const = 0;
    virtual bool get_IsSorted() const = 0;
    virtual bool IsEqual(smart_ptr<I_Set const> other) const = 0;
    virtual smart_ptr<I_SetIterator> MakeNewIterator() const = 0;
    virtual void Append(REC_ID id) = 0;
    virtual bool Include(REC_ID id) const = 0;
    virtual void Remove(REC_ID id) = 0;
    virtual u32& operator()(u32 position) = 0;
    // [first, last) ascending.
    virtual void AppendSorted_123(REC_ID* first, REC_ID* last) = 0;
    // lastItem, lastItem-1, ... down to and not including before.
    virtual void AppendSorted_321(REC_ID* before, REC_ID* lastItem) = 0;
    virtual void AppendSortedRange(REC_ID const* first, REC_ID const* last) = 0;
    virtual void Clear() = 0;
    virtual void SetItemsInRange(REC_ID low, REC_ID high) = 0;
    virtual void Sort() = 0;
    virtual smart_ptr<I_Set> Subset(u32 fromPosition, u32 toPosition) const = 0;
    virtual u32 CountInRange(REC_ID low, REC_ID high) const = 0;
    virtual smart_ptr<I_Set> Union(smart_ptr<I_Set const> other) = 0;
    virtual smart_ptr<I_Set> Intersection(smart_ptr<I_Set const> other) = 0;
    virtual smart_ptr<I_Set> Difference(smart_ptr<I_Set const> other) = 0;
    virtual smart_ptr<I_Set> SymmetricDifference(smart_ptr<I_Set const> other) = 0;
    virtual void UnionInPlace(smart_ptr<I_Set const> other) = 0;
    virtual void IntersectionInPlace(smart_ptr<I_Set const> other) = 0;
    virtual void DifferenceInPlace(smart_ptr<I_Set const> other) = 0;
    virtual void SymmetricDifferenceInPlace(smart_ptr<I_Set const> other) = 0;
};

}  // namespace brik
