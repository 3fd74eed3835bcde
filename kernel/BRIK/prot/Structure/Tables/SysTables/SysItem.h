// The table "sysItem": one record per stored object and one per stored property value. Each row
// points to its description ("ItemDescrPtr") and to the row of its owner ("ParentPtr").
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Sets/ArraySet.h"
#include "Strings/String.h"
#include "Values/Value_Numeric.h"

namespace brik {

struct I_Database;
class Table;
class Field_Imp;
class SysItemDescription;

// Gives a new system table its fields: "ItemDescrPtr" (pointer to the descriptions, indexed,
// Cascade), "Value" (VarChar 504, nullable), "TextValue" (Text, segment 256, nullable) and
// "ParentPtr" (pointer to the table itself, indexed, Cascade).
void AddSysItemFields(Table* items, Table* descriptions);

class SysItem : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(SysItem)

  public:
    // Characters of "Value"; a longer value is kept in "TextValue".
    static constexpr u32 kValueChars = 504;

    SysItem(I_Database* database, smart_ptr<Table> table, smart_ptr<SysItemDescription> descriptions);
    ~SysItem() override;

    Table* get_Table() const { return mTable.get(); }
    SysItemDescription* get_Descriptions() const { return mDescriptions.get(); }

    // The rows of the property (a row number of the list) under the item; null when none.
    smart_ptr<ArraySet> FindItemRows(u32 parentItemId, i32 row);
    // Row ids under the parent whose description is the record given; null when none.
    smart_ptr<ArraySet> FindRows(u32 parentItemId, REC_ID description);
    // Writes the property's value: "Value" (or "TextValue" when asText, or when the text is longer
    // than "Value" holds) set to the text or null, the other column null. Updates the first
    // existing row unless asNew. 0 for item id 0.
    REC_ID SetItemValue(u32 parentItemId, i32 row, const char16_t* text, bool asNew, bool asText);
    // An object's row under its parent (0 for the database's own row): its new RecID.
    REC_ID AddObjectRow(REC_ID description, u32 parentItemId);
    // The value of a row as stored ("Value", or a long value kept in "TextValue"; with text, the
    // "TextValue"); empty when the row is gone.
    String ReadRow(REC_ID r, bool text);

    Field_Imp* ItemDescrPtr() const { return mItemDescrPtr; }
    Field_Imp* Value() const { return mValue; }
    Field_Imp* TextValue() const { return mTextValue; }
    Field_Imp* ParentPtr() const { return mParentPtr; }

  private:
    smart_ptr<ArraySet> Search(Field_Imp* field, u32 value);

    I_Database* mDatabase;
    smart_ptr<Table> mTable;
    smart_ptr<SysItemDescription> mDescriptions;
    Field_Imp* mItemDescrPtr = nullptr;
    Field_Imp* mValue = nullptr;
    Field_Imp* mTextValue = nullptr;
    Field_Imp* mParentPtr = nullptr;
    smart_ptr<Value_ulong> mSearch;
    smart_ptr<I_Value> mValueProbe;
    smart_ptr<I_Value> mTextProbe;
    smart_ptr<I_Value> mPointerProbe;
};

}  // namespace brik
