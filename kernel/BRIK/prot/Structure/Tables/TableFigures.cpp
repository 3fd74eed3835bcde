// The table's name and renaming, its kind answers and the number and size of its indexes.
#include <string>

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Schema.h"
#include "Locks/GlobalEngineLocker.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Interfaces/I_FldStorage.h"
#include "TableStorage/TableStorage.h"

namespace brik {

namespace {

I_Index* FigureIndexOf(Field_Imp* f) {
    auto* storage = dynamic_cast<FldStorage*>(f->get_FldStorage());
    return storage ? storage->get_Index() : nullptr;
}

constexpr i32 kTableNameProperty = 58;

}  // namespace

void Table::put_Name(const String& name) {
    GlobalEngineLocker lock;
    smart_ptr<I_Schema> schema = get_ItemID() != 0 ? get_Schema() : nullptr;
    if (schema && schema->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    if (!IsGoodObjectName(name)) throw xTableError(ERR_TABLE_BAD_NAME, name.c_str());
    const bool caseSensitive = mRecord && mRecord->get_IsCaseSensitive();
    if ((caseSensitive ? mName.compare(name) : mName.caseCompare(name)) == 0) return;
    CheckNewTableName(mDatabase, name);
    if (schema) schema->PutStringProperty(static_cast<I_SchemaStorable*>(this), kTableNameProperty, name);
    if (auto* database = dynamic_cast<Database_imp*>(mDatabase)) database->RenameTableInMap(this, name);
    mName = name;
    Consumer_Imp::NotifyRenamed();
}

bool Table::get_IsSystem() const { return mStorage ? mStorage->get_TableKind() == kTblSystem : mKind == kTblSystem; }

bool Table::get_IsTemporary() const {
    GlobalEngineLocker lock;
    if (!mStorage) return (mID & 0x80000000u) != 0;
    const u32 kind = mStorage->get_TableKind();
    return kind == kTblTemporary || kind == kTblResultTable;
}

u32 Table::get_IndexedFieldCount() const {
    u32 count = 0;
    if (!mRecord) return 0;
    for (I_Field* field : mRecord->get_Fields()) {
        auto* f = dynamic_cast<Field_Imp*>(field);
        if (f && f->get_Indexed()) ++count;
    }
    // Full-text indexes would add theirs: a table has none until the full-text subsystem exists.
    return count;
}

u64 Table::get_IndexesSize() const {
    u64 size = 0;
    for (u32 i = 1; i <= get_CompoundIndexCount(); ++i)
        if (I_Storage* index = get_CompoundIndex(i)) size += index->get_Size();
    if (!mRecord) return size;
    for (I_Field* field : mRecord->get_Fields()) {
        auto* f = dynamic_cast<Field_Imp*>(field);
        if (!f || !f->get_Indexed() || !f->get_FldStorage()) continue;
        if (I_Index* index = FigureIndexOf(f)) size += index->get_Size();
    }
    return size;
}

}  // namespace brik
