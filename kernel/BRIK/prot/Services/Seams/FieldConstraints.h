// What a field asks of its table's constraints (the constraint factory and the table's constraint
// collection come with the constraints): until they install their hooks, making or removing a
// constraint reports "not available", and a table has no constraint to find.
#pragma once

#include "Base/smart_ptr.h"
#include "Properties/I_Property.h"
#include "Strings/String.h"

namespace brik {

struct I_Field;
struct I_Table;

// EConstraintKind.
enum EConstraintKind : u32 {
    kConstraintPrimaryKey = 0,
    kConstraintUnique = 1,
    kConstraintCheck = 2,
    kConstraintForeignKey = 3,
    kConstraintIndex = 4
};

struct FieldConstraintHooks {
    // CreateConstraint for the table (name, kind, level, temporary flag, properties), added to the
    // table's constraints; answers the constraint.
    smart_ptr<I_Unknown> (*add)(I_Table* table, const String& name, u32 kind, i32 level, bool temporary,
                                smart_ptr<I_PropertyContainer> properties) = nullptr;
    // The first single-field constraint of the kind that covers the field; null when none.
    smart_ptr<I_Unknown> (*find)(I_Table* table, I_Field* field, u32 kind) = nullptr;
    // Removes the constraint from the table's constraints (which undoes what it made).
    void (*remove)(I_Table* table, I_Unknown* constraint) = nullptr;
    // The table (or its database) already has a constraint of that name.
    bool (*nameTaken)(I_Table* table, const String& name) = nullptr;
};

// Null brings back the defaults.
void SetFieldConstraintHooks(const FieldConstraintHooks* hooks);

// xFeatureError 0xA000 "Constraint factory" until the hooks are installed.
smart_ptr<I_Unknown> AddTableConstraint(I_Table* table, const String& name, u32 kind, i32 level, bool temporary,
                                        smart_ptr<I_PropertyContainer> properties);
// Null until the hooks are installed: no constraint exists.
smart_ptr<I_Unknown> FindTableFieldConstraint(I_Table* table, I_Field* field, u32 kind);
// xFeatureError 0xA000 "Constraint factory" until the hooks are installed.
void RemoveTableConstraint(I_Table* table, I_Unknown* constraint);
// False until the hooks are installed.
bool TableConstraintNameTaken(I_Table* table, const String& name);

// The container a field's Index or Unique constraint is made over: one property ("Index" or
// "Unique") holding the field.
smart_ptr<I_PropertyContainer> MakeFieldConstraintProperties(u32 kind, I_Field* field);

}  // namespace brik
