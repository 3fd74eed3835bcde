// A named rule of a table (interface id 352): primary key, unique, check, foreign key or index, over
// one field or several. Record arguments are RecIDs; 0 means the table's current record buffer.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Sets/I_Set.h"
#include "Strings/String.h"

namespace brik {

struct I_Field;
struct I_Index;
struct I_Link;
struct I_OStream;
class Node_Explain;

// EConstraintKind numbers (0 primary key, 1 unique, 2 check, 3 foreign key, 4 index) are those of
// Services/Seams/FieldConstraints.h.

struct I_Constraint : public I_Unknown {
    // Writes its findings to stream at level 4 only (null stream: nothing); explain may be null.
    virtual bool Diagnose(I_OStream* stream, i32 level, Node_Explain* explain) = 0;
    // Checks of the values now in the fields; a violation raises xConstraintError.
    virtual void CheckBeforeInsert() = 0;
    virtual void CheckBeforeUpdate(REC_ID r) = 0;
    // Writing the values now in the fields to every record of the set keeps the rule.
    virtual void CheckBeforeBulkUpdate(I_Set* records) = 0;
    virtual void CheckBeforeDelete(REC_ID r) = 0;
    // The record that already holds the key now in the fields, or 0.
    virtual REC_ID FindConflict() = 0;
    virtual void AfterUpdate(REC_ID r) = 0;
    virtual void CascadeDelete(REC_ID r) = 0;

    virtual bool get_IsEnabled() const = 0;
    virtual void put_IsEnabled(bool enabled) = 0;
    virtual u32 get_Kind() const = 0;
    virtual i32 get_Level() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual bool get_IsCompound() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;

    // Positions from 1; null (or nothing) outside 1..count.
    virtual I_Field* get_Field(u16 position) const = 0;
    virtual void put_Field(u16 position, I_Field* field) = 0;
    virtual u16 get_FieldCount() const = 0;
    virtual bool get_IsOnField(const I_Field* field) const = 0;
    virtual bool get_IsOnLink(const I_Link* link) const = 0;
    // Borrowed; null when the constraint has none.
    virtual I_Link* get_Link() const = 0;
    virtual I_Index* get_Index() const = 0;

    // Checks the stored records and switches on what the rule needs (indexes, uniqueness).
    virtual void Apply() = 0;
    // Undoes what Apply and Attach made, when the constraint goes.
    virtual void Remove() = 0;
    // The table took the constraint: the field flags it implies are set.
    virtual void Attach() = 0;
};

// What keeps constraints (interface id 351): the table. No lock: callers hold the engine lock.
struct I_Constrainable : public I_Unknown {
    virtual u16 get_ConstraintCount() const = 0;
    // Null when no constraint has the name.
    virtual smart_ptr<I_Constraint> get_Constraint(const String& name) const = 0;
    // 1-based; null for 0 or past the end.
    virtual smart_ptr<I_Constraint> get_Constraint(u16 position) const = 0;
    // While suspended, new constraints are not stored (only a change is counted).
    virtual void put_SuspendStoring(bool suspend) = 0;
    // Checks the stored records against a newly added constraint and persists it.
    virtual void ActivateConstraint(I_Constraint* constraint) = 0;
    // Names (when unnamed) and places a new constraint.
    virtual void AddConstraint(I_Constraint* constraint) = 0;
    virtual void DropConstraint(I_Constraint* constraint) = 0;
    virtual void DropConstraint(const String& name) = 0;
    virtual void RebuildConstraintMaps() = 0;
};

}  // namespace brik
