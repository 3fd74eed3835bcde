#include "Structure/Tables/SchemaStorable_Index.h"

#include "Indexes/Compound/Index_Compound.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_FieldEx.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/Table.h"

namespace brik {

namespace {
constexpr i32 kIndexPropID = 171;
constexpr i32 kIndexPropName = 172;
constexpr i32 kIndexPropUnique = 173;
constexpr i32 kIndexPropItems = 174;
}  // namespace

SchemaStorable_Index::SchemaStorable_Index(I_Table* table, Index_Imp* index)
    : I_SchemaStorable_Impl(QueryInterfaceAs<I_SchemaStorable>(table, iid::I_SchemaStorable),
                            schema_kind::kCompoundIndex),
      mTable(table),
      mIndex(index) {}

u32 SchemaStorable_Index::Release() const {
    const u32 left = mRefCount.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

bool SchemaStorable_Index::get_IsPersistent() const { return mTable && !mTable->get_IsTemporary(); }

void SchemaStorable_Index::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || !mIndex) return;
    schema->PutStringProperty(this, kIndexPropName, mIndex->get_Name(), true);
    schema->PutIntProperty(this, kIndexPropUnique, mIndex->get_IsUnique() ? 1 : 0, true);
    String items;
    for (u16 i = 1; i <= mIndex->get_FieldCount(); ++i) {
        items.append(mIndex->get_Field(i)->get_Name());
        items.append(",");
    }
    schema->PutStringProperty(this, kIndexPropItems, items, true);
    StorePosition();
}

void SchemaStorable_Index::StorePosition() {
    // The index's file is numbered by its place in the table's list: the load keeps that order.
    smart_ptr<I_Schema> schema = get_Schema();
    auto* table = dynamic_cast<Table*>(mTable);
    if (!schema || !mIndex || !table || get_ItemID() == 0) return;
    for (u32 position = 1; position <= table->get_IndexCount(); ++position)
        if (table->get_Index(position) == mIndex) schema->PutIntProperty(this, kIndexPropID, static_cast<i32>(position), false);
}

}  // namespace brik
