// The kernel's own face of a field (651): what the table, its record buffer and index upkeep use.
#pragma once

#include "Interfaces/I_Field.h"
#include "Properties/I_Property.h"

namespace brik {

struct I_Method;
struct I_Record;
struct I_RowSet;
struct I_Table;
class String;

// How a caller takes a field's value for a change.
enum EValueAccess : u32 { kUndefined = 0, kForAdd = 1, kForUpdate = 2 };

struct I_FieldEx : public I_Field {
    // Binding and creation.
    virtual void FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) = 0;
    virtual void CreateStorageFiles() = 0;
    virtual void MakeAlwaysNullable() = 0;
    virtual bool get_IsAlwaysNullable() const = 0;
    virtual void put_Position(u16 position) = 0;
    virtual u16 get_Position() const = 0;
    virtual void put_JoinColumnIndex(u32 index) = 0;
    virtual u32 get_JoinColumnIndex() const = 0;
    virtual I_FieldEx* get_StorageOwner() = 0;
    virtual void SetIndexedFlag(bool indexed) = 0;

    // Values.
    virtual bool get_IsNull() const = 0;
    virtual void put_IsNull(bool isNull, EValueAccess access) = 0;
    virtual smart_ptr<I_Value> get_Value(EValueAccess access) = 0;
    using I_Field::get_Value;
    virtual bool get_IsDirty() const = 0;
    virtual void put_IsDirty(bool dirty) = 0;
    virtual smart_ptr<I_Value> get_DefaultValue() const = 0;
    virtual void put_DefaultValue(smart_ptr<I_Value> value) = 0;
    virtual const String& get_DefaultExpression() const = 0;
    virtual void put_DefaultExpression(const String& text) = 0;
    virtual bool get_IsDefaultExpressionCorrect() = 0;
    virtual void CopyValueFrom(I_Field* other) = 0;
    virtual void AssignDefault() = 0;
    virtual void SetBlank(EValueAccess access) = 0;
    virtual smart_ptr<I_Value> MakeDefaultValue() = 0;
    virtual void ResetCompiledDefault() = 0;

    // Values at a record; the caller holds the engine lock.
    virtual I_Value* PrepareValueForChange(EValueAccess access) = 0;
    virtual I_Value* get_ValuePtr() const = 0;
    virtual bool get_IsValueChanged() const = 0;
    virtual u8 get_ChangeState() const = 0;
    virtual u32 LoadValue(REC_ID r) = 0;
    virtual void WriteValue(REC_ID r, I_Value* value) = 0;
    virtual void StoreValue(REC_ID r) = 0;
    virtual void SetValueNull() = 0;
    virtual void PrepareForNewRecord() = 0;
    virtual void StoreOldValue(REC_ID r) = 0;
    virtual void StoreNullValue(REC_ID r) = 0;
    virtual void LoadOldValue(REC_ID r) = 0;
    virtual smart_ptr<I_Value> get_OldValue(REC_ID r) = 0;

    // The field's companion: an untyped pointer the field never reads, owns or stores (empty by
    // default). Copies between databases pair a field with its temporary fields through it.
    virtual void put_UserPointer(void* pointer) = 0;
    virtual void* get_UserPointer() const = 0;

    // Indexing, for the index engine and the sorters.
    virtual bool get_IsIndexed() const = 0;
    virtual void put_Indexed(bool indexed) = 0;
    // Indexed for good, whatever the field's own flag says (a sort map needs the index).
    virtual void ForceIndexed() = 0;
    virtual void Reindex() = 0;
    // The records of selection whose value is NULL: the field's own answer (a Text keeps its NULLs as
    // empty references), never the index; null when there are none.
    virtual smart_ptr<I_RowSet> FindNulls(smart_ptr<I_RowSet> selection, u32 preference) = 0;
    // The formula of a calculated field; null for a stored one. Borrowed.
    virtual I_Method* get_Method() const = 0;
};

}  // namespace brik
