// The schema face of one compound index (system-table kind 18): its name, unique flag and field
// names, under the table's item.
#pragma once

#include <atomic>

#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik {

class Index_Imp;
struct I_Table;

class SchemaStorable_Index : public I_SchemaStorable_Impl {
    BRIK_INTERFACE_TABLE_BEGIN(SchemaStorable_Index)
    BRIK_INTERFACE(I_SchemaStorable, ::brik::iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Both borrowed: the index holds this object, the table holds the index.
    SchemaStorable_Index(I_Table* table, Index_Imp* index);

    u32 AddRef() const override { return mRefCount.fetch_add(1) + 1; }
    u32 Release() const override;
    u32 get_RefsCount() const override { return mRefCount.load(); }

    bool get_IsPersistent() const override;
    // CompoundIndexName, CompoundIndexUnique and CompoundIndexItems ("a,b,": each name followed by ","),
    // then the position.
    void SaveSchemaItem() override;
    // "CompoundIndexID" (171): the index's place in the table's list, which numbers its file.
    void StorePosition();
    // The index went: nothing of it is written any more.
    void Detach() { mIndex = nullptr; }

  private:
    mutable std::atomic<u32> mRefCount{0};
    I_Table* mTable;
    Index_Imp* mIndex;
};

}  // namespace brik
