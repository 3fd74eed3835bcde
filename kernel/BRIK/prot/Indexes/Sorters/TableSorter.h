// Sorting the records of a table, or the rows of a join, by a sort order: the records in order and the
// positions where each group of equal keys begins.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/I_Unknown.h"
#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/I_Set.h"
#include "Sets/SortOrder.h"

namespace brik {

struct I_Table;
struct I_SM;
struct I_FieldEx;
struct I_JoinRows;
class MapSet;

struct I_TableSorter : public I_Unknown {
    virtual void Sort() = 0;
    // Appends the order's items and goes on sorting from the first new one.
    virtual void AddSortItems(smart_ptr<SortOrder> order) = 0;
    // Null before any sort.
    virtual smart_ptr<I_Set> get_SortedSet() = 0;
    // One bit per position (1-based), set where a group of equal keys begins.
    virtual smart_ptr<I_Set> get_GroupStarts() = 0;
    // Null unless the sorter keeps them.
    virtual smart_ptr<ArrayOfSmartPtrs<BitSet>> get_LevelGroupStarts() = 0;
};

struct TableSorterOptions {
    bool keepLevelGroups = false;
    bool useCompoundIndexes = false;
    bool noFastPath = false;
};

class Sorter_OnTable : public I_TableSorter {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Sorter_OnTable)
    BRIK_INTERFACE(I_TableSorter, iid::I_TableSorter)
    BRIK_INTERFACE_TABLE_END()

  public:
    Sorter_OnTable(smart_ptr<I_Table> table, smart_ptr<I_Set> set, smart_ptr<SortOrder> order,
                   TableSorterOptions options);
    ~Sorter_OnTable() override;
    Sorter_OnTable(const Sorter_OnTable&) = delete;
    Sorter_OnTable& operator=(const Sorter_OnTable&) = delete;

    void Sort() override;
    void AddSortItems(smart_ptr<SortOrder> order) override;
    smart_ptr<I_Set> get_SortedSet() override;
    smart_ptr<I_Set> get_GroupStarts() override;
    smart_ptr<ArrayOfSmartPtrs<BitSet>> get_LevelGroupStarts() override { return mLevelGroups; }

    virtual void SortFromLevel(u32 level);
    // False when no sort map could be made for the item.
    virtual bool SortByItem(const SortItem& item);

    // The item count after compound indexes merged items.
    u32 get_ItemCount() const { return mItemCount; }

  protected:
    // A fast path that ran answers true; one that cannot start answers false.
    bool SortByIndex(I_FieldEx* field, i32 direction);
    bool SortByValues(I_FieldEx* field, i32 direction);
    void SortGeneral();
    void MergeCompoundItems();
    void ClearResults();
    // The map of the item's compound index, or of its field's storage owner.
    smart_ptr<I_SM> MapOfItem(const SortItem& item);
    // After a failed key fill: the map goes and the index behind it is rebuilt.
    void DiscardMapAndReindex(const SortItem& item, const smart_ptr<I_SM>& map);
    u32 PhysicalCount() const;

    smart_ptr<I_Table> mTable;
    smart_ptr<I_Set> mSet;
    smart_ptr<SortOrder> mOrder;
    u8 mKeepLevelGroups;
    u8 mUseCompoundIndexes;
    u8 mNoFastPath;
    u16 mItemCount = 0;
    smart_ptr<MapSet> mMapSet;
    smart_ptr<ArrayOfSmartPtrs<BitSet>> mLevelGroups;
    smart_ptr<BitSet> mFilter;
    smart_ptr<ArraySet> mSortedSet;
    smart_ptr<BitSet> mGroupStarts;
};

// Rows of a join table; items of joined tables read the map of their table's records.
class Sorter_OnJoin : public Sorter_OnTable {
  public:
    Sorter_OnJoin(smart_ptr<I_Table> joinTable, smart_ptr<I_Set> rows, smart_ptr<SortOrder> order,
                  bool keepLevelGroups);

    void Sort() override;
    bool SortByItem(const SortItem& item) override;

  private:
    I_JoinRows* Rows() const;
    // The joined table the item's field comes from (0: the join's own field).
    u32 TableNumberOf(const SortItem& item, I_FieldEx* field, I_FieldEx* owner) const;
    // Made on first use when the storage has no I_JoinRows face of its own.
    mutable smart_ptr<I_JoinRows> mJoinRows;
};

// The caller takes the first reference.
I_TableSorter* CreateTableSorter(smart_ptr<I_Table> table, smart_ptr<I_Set> set, smart_ptr<SortOrder> order,
                                 TableSorterOptions options);
// Over all rows of the join table; no compound indexes, never a fast path.
I_TableSorter* CreateJoinSorter(smart_ptr<I_Table> joinTable, smart_ptr<SortOrder> order, bool keepLevelGroups);

// Lets the fields' distinct searches sort through this sorter.
void InstallTableSorter();

}  // namespace brik
