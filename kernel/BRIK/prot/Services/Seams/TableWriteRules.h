// What a table's record writes ask of parts built elsewhere: its constraints and trigger slots, the
// key-value store maker, the formula task, the database's last inserted record and the full-text
// notices. Until an owner installs its rules (SetTableWriteRules) a table has no constraint and no
// trigger, a key-value store cannot be made ("not available"), no formula task runs (the table writes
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
struct I_Link;
struct I_Set;
struct I_Table;
struct I_Trigger;
struct I_Value;

// Positions: fields by their 1-based position in the record buffer, constraints by their 1-based
// position in the table's constraint list.
using PositionList = std::vector<u32>;

class TableWriteRules {
  public:
    virtual ~TableWriteRules() = default;

    // The trigger of a slot (event 1 insert, 2 delete, 4 update; time 1 before, 2 after), borrowed.
    virtual I_Trigger* TriggerOf(I_Table* table, u16 event, u16 time, bool rowLevel);

    // Constraints: the insert check of every constraint in list order, the delete check for a record.
    virtual void CheckInsert(I_Table* table);
    virtual void CheckDelete(I_Table* table, REC_ID r);
    // The constraints that read one of the fields (empty: none).
    virtual PositionList AffectedConstraints(I_Table* table, const PositionList& fields);
    // The fields the constraints read.
    virtual PositionList ConstraintFields(I_Table* table, const PositionList& constraints);
    // Primary-key or unique constraint (kinds 0 and 1).
    virtual bool IsUniqueConstraint(I_Table* table, u32 constraint);
    virtual void CheckBeforeUpdate(I_Table* table, u32 constraint, REC_ID r);
    virtual void CheckBeforeBulkUpdate(I_Table* table, u32 constraint, I_Set* records);
    virtual void AfterUpdate(I_Table* table, u32 constraint, REC_ID r);
    // The constraint of that name (letter case ignored) leaves the table; nothing when there is none.
    virtual void RemoveConstraintNamed(I_Table* table, const String& name);

    // A new key-value store for the table's records (raises "not available" until the stores exist).
    virtual smart_ptr<I_KeyValue> MakeKeyValueForTable(I_Table* table, u32 id, const String& name, bool inMemory);
    // The database drops a link of a dropped table; an object-pointer field whose target is the
    // table loses its target instead (nothing until the database drops links).
    virtual void DropLink(I_Database* database, I_Link* link);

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

}  // namespace brik
