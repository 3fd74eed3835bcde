// Reference-counted array of counted pointers, each item holding one reference.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>

#include "Arrays/ArrayErrors.h"
#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

namespace internal {
template <class T>
struct SmartItemOf {
    using type = T;
};
template <class T>
struct SmartItemOf<smart_ptr<T>> {
    using type = T;
};
}  // namespace internal

// Made over smart_ptr<X> (or X itself). Items are raw X* that each own one reference;
// a slot may hold null, which owns nothing. Room for 10 when made without a size; a full
// array grows to twice its count (10 when empty); items move only with their block.
// One thread at a time changes an array.
template <class SP>
class ArrayOfSmartPtrs : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(ArrayOfSmartPtrs)

  public:
    using Item = typename internal::SmartItemOf<SP>::type;
    using value_type = Item*;
    static constexpr u32 kDefaultRoom = 10;

    explicit ArrayOfSmartPtrs(u32 room = kDefaultRoom) { Reserve(room); }
    ArrayOfSmartPtrs(const ArrayOfSmartPtrs&) = delete;
    ArrayOfSmartPtrs& operator=(const ArrayOfSmartPtrs&) = delete;
    ~ArrayOfSmartPtrs() override {
        for (Item** p = mBegin; p != mEnd; ++p) {
            if (*p) (*p)->Release();
        }
        std::free(mBegin);
    }

    u32 get_Count() const noexcept { return static_cast<u32>(mEnd - mBegin); }
    u32 size() const noexcept { return get_Count(); }
    bool get_IsEmpty() const noexcept { return mEnd == mBegin; }
    u32 get_Capacity() const noexcept { return static_cast<u32>(mEndOfRoom - mBegin); }

    // 0-based, unchecked; the pointer is borrowed.
    Item* operator[](u32 position) const noexcept { return mBegin[position]; }
    // 0-based, checked: a new reference to the item (null for a null slot).
    smart_ptr<Item> get_ItemAt(u32 position) const {
        if (position >= get_Count()) internal::ThrowArrayIndexError(position, get_Count());
        return smart_ptr<Item>(mBegin[position]);
    }

    Item* const* begin() const noexcept { return mBegin; }
    Item* const* end() const noexcept { return mEnd; }

    // Stores the pointer at the end and takes a reference on it (none for null).
    void AddItem(Item* item) {
        if (mEnd == mEndOfRoom) Reserve(internal::NextArrayRoom(get_Count()));
        if (item) item->AddRef();
        *mEnd++ = item;
    }

    // Inserts before the 0-based position (0 puts it first; the count appends).
    void InsertItem(u32 position, Item* item) {
        u32 count = get_Count();
        if (position > count) internal::ThrowArrayIndexError(position, count);
        if (mEnd == mEndOfRoom) Reserve(internal::NextArrayRoom(count));
        std::memmove(mBegin + position + 1, mBegin + position, sizeof(Item*) * (count - position));
        if (item) item->AddRef();
        mBegin[position] = item;
        ++mEnd;
    }

    // Releases the item at a 0-based position and closes the gap.
    void RemoveItemAt(u32 position) {
        u32 count = get_Count();
        if (position >= count) internal::ThrowArrayIndexError(position, count);
        Item* gone = mBegin[position];
        std::memmove(mBegin + position, mBegin + position + 1,
                     sizeof(Item*) * (count - position - 1));
        *--mEnd = nullptr;
        if (gone) gone->Release();
    }

    // Removes the first slot holding this pointer; false when there is none.
    bool RemoveItem(Item* item) {
        u32 position = FindItem(item);
        if (position == 0) return false;
        RemoveItemAt(position - 1);
        return true;
    }

    // 1-based position of the first slot holding this pointer, 0 when there is none.
    u32 FindItem(Item* item) const noexcept {
        for (Item** p = mBegin; p != mEnd; ++p) {
            if (*p == item) return static_cast<u32>(p - mBegin) + 1;
        }
        return 0;
    }

    // Grows the room to at least n; a smaller n changes nothing. On allocation failure
    // throws std::bad_alloc and keeps the old block and items.
    void Reserve(u32 n) {
        u32 room = get_Capacity();
        if (n <= room) return;
        u32 count = get_Count();
        Item** block = mBegin ? static_cast<Item**>(std::realloc(mBegin, sizeof(Item*) * n))
                              : static_cast<Item**>(std::calloc(n, sizeof(Item*)));
        if (!block) throw std::bad_alloc();
        std::memset(block + room, 0, sizeof(Item*) * (n - room));
        mBegin = block;
        mEnd = block + count;
        mEndOfRoom = block + n;
    }

    // Releases every item; the room stays.
    void Clear() noexcept {
        while (mEnd != mBegin) {
            Item* gone = *--mEnd;
            *mEnd = nullptr;
            if (gone) gone->Release();
        }
    }

  private:
    Item** mEndOfRoom = nullptr;
    Item** mBegin = nullptr;
    Item** mEnd = nullptr;
};

}  // namespace brik
