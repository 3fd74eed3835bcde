// Reference-counted arrays of plain values, raw pointers and class values.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "Arrays/ArrayErrors.h"
#include "Base/I_Unknown.h"

namespace brik {

// Item policies: what the array does with an item it drops.
// Plain values (u32, small records): destroyed like any object, nothing else.
template <class T>
struct NativeItems {
    static void Drop(T&, bool) noexcept {}
};
// Class values such as String: destroyed with the array or on removal.
template <class T>
struct ClassItems {
    static void Drop(T&, bool) noexcept {}
};
// Raw pointers: freed only by an array made to own its items.
template <class T>
struct PtrItems {
    static_assert(std::is_pointer_v<T>, "PtrItems holds pointers");
    static void Drop(T& item, bool ownsItems) noexcept {
        if (ownsItems) delete item;
        item = nullptr;
    }
};

// Counted array: room for 10 items when made without a size; a full array grows to
// twice its count (10 when empty). Items keep their order; removal shifts later items down.
// One thread at a time changes an array.
template <class T, class Policy>
class Array : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Array)

  public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    static constexpr u32 kDefaultRoom = 10;

    // ownsItems matters for pointer items only: the array then deletes what it drops.
    explicit Array(u32 room = kDefaultRoom, bool ownsItems = false) : mOwnsItems(ownsItems) {
        Reserve(room);
    }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    ~Array() override {
        Clear();
        Deallocate(mBegin, mRoom);
    }

    u32 get_Count() const noexcept { return mCount; }
    u32 size() const noexcept { return mCount; }
    bool get_IsEmpty() const noexcept { return mCount == 0; }
    u32 get_Capacity() const noexcept { return mRoom; }
    bool get_OwnsItems() const noexcept { return mOwnsItems; }

    // 0-based, unchecked.
    T& operator[](u32 position) noexcept { return mBegin[position]; }
    const T& operator[](u32 position) const noexcept { return mBegin[position]; }
    // 0-based, checked: a position at or past the count fails with xInternalError.
    T& get_ItemAt(u32 position) {
        if (position >= mCount) internal::ThrowArrayIndexError(position, mCount);
        return mBegin[position];
    }
    const T& get_ItemAt(u32 position) const {
        if (position >= mCount) internal::ThrowArrayIndexError(position, mCount);
        return mBegin[position];
    }

    T* begin() noexcept { return mBegin; }
    T* end() noexcept { return mBegin + mCount; }
    const T* begin() const noexcept { return mBegin; }
    const T* end() const noexcept { return mBegin + mCount; }

    void AddItem(const T& item) { Emplace(mCount, item); }
    void AddItem(T&& item) { Emplace(mCount, std::move(item)); }

    // Inserts before the 0-based position (0 puts it first; the count appends).
    void InsertItem(u32 position, const T& item) { Emplace(CheckInsert(position), item); }
    void InsertItem(u32 position, T&& item) { Emplace(CheckInsert(position), std::move(item)); }

    // Drops the item at a 0-based position and closes the gap.
    void RemoveItemAt(u32 position) {
        if (position >= mCount) internal::ThrowArrayIndexError(position, mCount);
        Policy::Drop(mBegin[position], mOwnsItems);
        std::move(mBegin + position + 1, mBegin + mCount, mBegin + position);
        --mCount;
        std::destroy_at(mBegin + mCount);
    }

    // Removes the first item equal to the given one; false when there is none.
    bool RemoveItem(const T& item) {
        u32 position = FindItem(item);
        if (position == 0) return false;
        RemoveItemAt(position - 1);
        return true;
    }

    // 1-based position of the first equal item, 0 when there is none.
    u32 FindItem(const T& item) const {
        for (u32 i = 0; i < mCount; ++i) {
            if (mBegin[i] == item) return i + 1;
        }
        return 0;
    }

    // Grows the room to at least n; a smaller n changes nothing.
    // On allocation failure throws std::bad_alloc and keeps the items as they were.
    void Reserve(u32 n) {
        if (n <= mRoom) return;
        T* block = Allocate(n);
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (mCount) std::memcpy(static_cast<void*>(block), mBegin, sizeof(T) * mCount);
        } else {
            u32 moved = 0;
            try {
                for (; moved < mCount; ++moved) {
                    std::construct_at(block + moved, std::move_if_noexcept(mBegin[moved]));
                }
            } catch (...) {
                std::destroy(block, block + moved);
                Deallocate(block, n);
                throw;
            }
            std::destroy(mBegin, mBegin + mCount);
        }
        Deallocate(mBegin, mRoom);
        mBegin = block;
        mRoom = n;
    }

    // Drops every item; the room stays.
    void Clear() noexcept {
        while (mCount > 0) {
            --mCount;
            Policy::Drop(mBegin[mCount], mOwnsItems);
            std::destroy_at(mBegin + mCount);
        }
    }

  private:
    static T* Allocate(u32 n) { return std::allocator<T>().allocate(n); }
    static void Deallocate(T* block, u32 n) noexcept {
        if (block) std::allocator<T>().deallocate(block, n);
    }

    u32 CheckInsert(u32 position) const {
        if (position > mCount) internal::ThrowArrayIndexError(position, mCount);
        return position;
    }

    template <class U>
    void Emplace(u32 position, U&& item) {
        if (mCount == mRoom) {
            // The item may live inside this array: keep a copy across the move of the block.
            T keep(std::forward<U>(item));
            Reserve(internal::NextArrayRoom(mCount));
            Place(position, std::move(keep));
        } else {
            Place(position, std::forward<U>(item));
        }
    }

    template <class U>
    void Place(u32 position, U&& item) {
        if (position == mCount) {
            std::construct_at(mBegin + mCount, std::forward<U>(item));
        } else {
            T keep(std::forward<U>(item));
            std::construct_at(mBegin + mCount, std::move(mBegin[mCount - 1]));
            std::move_backward(mBegin + position, mBegin + mCount - 1, mBegin + mCount);
            mBegin[position] = std::move(keep);
        }
        ++mCount;
    }

    T* mBegin = nullptr;
    u32 mCount = 0;
    u32 mRoom = 0;
    bool mOwnsItems = false;
};

// Plain values such as u32.
template <class T>
class ArrayOfSimples : public Array<T, NativeItems<T>> {
  public:
    explicit ArrayOfSimples(u32 room = Array<T, NativeItems<T>>::kDefaultRoom)
        : Array<T, NativeItems<T>>(room) {}
};

// Raw pointers; made with ownsItems true the array deletes the items it drops.
template <class T>
class ArrayOfPtrs : public Array<T, PtrItems<T>> {
  public:
    explicit ArrayOfPtrs(u32 room = Array<T, PtrItems<T>>::kDefaultRoom, bool ownsItems = false)
        : Array<T, PtrItems<T>>(room, ownsItems) {}
};

// Class values such as String.
template <class T>
class ArrayOfClasses : public Array<T, ClassItems<T>> {
  public:
    explicit ArrayOfClasses(u32 room = Array<T, ClassItems<T>>::kDefaultRoom)
        : Array<T, ClassItems<T>>(room) {}
};

}  // namespace brik
