// The table "sysItemDescription": one record per row of the item-description list (kinds and
// property names), which the rows of "sysItem" point to.
#pragma once

#include <vector>

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Structure/Tables/SchemaItems.h"

namespace brik {

struct I_Database;
class Table;
class Field_Imp;

// Gives a new system table its fields: "Kind" (Long, unique), "ColumnName" (VarChar 504, indexed),
// "ColumnType" (Byte) and "ParentPtr" (object pointer to the table itself, indexed, Restrict).
void AddSysItemDescriptionFields(Table* descriptions);

class SysItemDescription : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(SysItemDescription)

  public:
    // The table has its fields (AddSysItemDescriptionFields or loaded); the database is borrowed.
    SysItemDescription(I_Database* database, smart_ptr<Table> table);
    ~SysItemDescription() override;

    Table* get_Table() const { return mTable.get(); }
    I_Database* get_Database() const { return mDatabase; }

    // The record whose "Kind" is the id; 0 when there is none.
    REC_ID GetDescriptionRecID(i32 id);
    // The record of a row of the list by its number (0 for a number outside the list); remembered
    // until the table changes through this wrapper.
    REC_ID GetRowRecID(i32 row);
    // Appends a record for the row: "ParentPtr" = the parent number as a RecID.
    REC_ID AddDescription(i32 id, u32 parentNumber, const char* name, VALUE_TYPE type);
    // Every "Kind" stored, in record order.
    std::vector<i32> CollectKinds();
    // Forget the remembered rows (the table changed underneath).
    void ForgetRows() { mRowRecIDs.clear(); }

    Field_Imp* Kind() const { return mKind; }
    Field_Imp* ColumnName() const { return mColumnName; }
    Field_Imp* ColumnType() const { return mColumnType; }
    Field_Imp* ParentPtr() const { return mParentPtr; }

  private:
    I_Database* mDatabase;
    smart_ptr<Table> mTable;
    Field_Imp* mKind = nullptr;
    Field_Imp* mColumnName = nullptr;
    Field_Imp* mColumnType = nullptr;
    Field_Imp* mParentPtr = nullptr;
    smart_ptr<I_Value> mSearch;
    // Row number to RecID (0: not looked up yet or missing).
    std::vector<REC_ID> mRowRecIDs;
};

}  // namespace brik
