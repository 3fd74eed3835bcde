// What a table's record writes ask of parts built elsewhere: the key-value store maker, the formula
// task, the database's last inserted record and the full-text notices. Until an owner installs its
// rules (SetTableWriteRules) the stores come from the installed store maker (SetKeyValueForTableMaker,
// which the table classes install; "not available" before), no formula task runs (the table writes
// the records one by one) and the full-text notices go to the full-text seams.
#pragma once

#include <vector>

#include "Base/Types.h"
#include "Base/smart_ptr.h"

namespace brik {

class String;
struct I_Database;
struct I_Field;
struct I_KeyValue;
struct I_Set;
struct I_Table;
struct I_Value;

// Positions: user fields by their 1-based position after the system fields, constraints by their
// 1-based position in the table's constraint list.
using PositionList = std::vector<u32>;

class TableWriteRules {
  public:
    virtual ~TableWriteRules() = default;

    // A new key-value store for the table's records: by default through the installed store maker.
    virtual smart_ptr<I_KeyValue> MakeKeyValueForTable(I_Table* table, u32 id, const String& name, bool inMemory);

    // Writes the value into the field of every record of the set as one "ApplyFormula" task; false
    // when no task can be made (the caller writes the records itself).
    virtual bool ApplyFormula(I_Field* field, smart_ptr<I_Value> value, I_Set* records);

    // The database's last inserted record (nothing until the database keeps it).
    virtual void NoteLastInsertedRecID(I_Database* database, REC_ID r);

    // Full-text: a record change (kFtsRecord* kinds), dropping the pending batch and marking dirty.
    virtual void NotifyFts(I_Table* table, REC_ID r, u32 kind);
    virtual void MarkFtsDirty(I_Table* table);
    virtual void ClearFts(I_Table* table);
};

// The installed rules (the defaults above when none is).
TableWriteRules& GetTableWriteRules();
// Null restores the defaults; the rules are borrowed.
void SetTableWriteRules(TableWriteRules* rules);

// The maker of a table's key-value stores the default rules use. Until the table classes install it
// a store cannot be made (xFeatureError 0xA000 "KeyValue_ForTable"); null puts that back.
using KeyValueForTableMaker = smart_ptr<I_KeyValue> (*)(I_Table* table, u32 id, const String& name, bool inMemory);
void SetKeyValueForTableMaker(KeyValueForTableMaker maker);

}  // namespace brik
