// The sort items of a sort, in order; the first 10 live inside the object.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_Field;
struct I_Index;
struct I_Table;

// Copied by value; the field, index and table pointers are borrowed.
struct SortItem {
    I_Field* mpField = nullptr;
    u16 mFieldIndex = 0;  // 1-based; resolves a null field
    I_Index* mpCompoundIndex = nullptr;
    I_Table* mpTable = nullptr;
    i32 mAscending = 1;
    u64 mReserved = 0;
    u16 mJoinTableNumber = 0;
};

class SortOrder : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(SortOrder)

  public:
    static constexpr u32 kInnerRoom = 10;

    SortOrder() = default;
    SortOrder(const SortOrder&) = delete;
    SortOrder& operator=(const SortOrder&) = delete;
    ~SortOrder() override;

    u32 GetSortItemCount() const { return static_cast<u32>(mEnd - mBegin); }
    // 1-based; the caller keeps 1 <= index <= count.
    SortItem& GetSortItem(u32 index) { return mBegin[index - 1]; }
    const SortItem& GetSortItem(u32 index) const { return mBegin[index - 1]; }
    void AddSortItem(const SortItem& item);
    void AddSortItem(SortItem&& item) { AddSortItem(static_cast<const SortItem&>(item)); }
    // Nothing for 0 or an index above the count.
    void RemoveSortItem(u32 index);
    SortItem* begin() { return mBegin; }
    SortItem* end() { return mEnd; }
    const SortItem* begin() const { return mBegin; }
    const SortItem* end() const { return mEnd; }
    u32 get_Capacity() const { return static_cast<u32>(mEndOfRoom - mBegin); }
    bool get_UsesInnerRoom() const { return mBegin == mInner; }

    // Whether some item sorts on that very field.
    bool Include(smart_ptr<I_Field> field) const;
    // Fills each null field from the table's field at the item's index.
    void ResolveFieldsByIndex(I_Table* table);

  private:
    SortItem mInner[kInnerRoom];
    SortItem* mBegin = mInner;
    SortItem* mEnd = mInner;
    SortItem* mEndOfRoom = mInner + kInnerRoom;
};

smart_ptr<SortOrder> makeNewSortOrder();

}  // namespace brik
