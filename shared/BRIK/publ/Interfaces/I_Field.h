// A field of a table as the foundation sees it.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"

namespace brik {

struct I_Value;
struct I_Table;
struct I_FldStorage;  // the kernel's field storage
struct I_Converter;
struct I_File;
struct I_Storage;
struct I_Set;
struct I_PropertyContainer;
struct I_IndexStyle;
class String;

struct I_Field : public I_Unknown {
    // The value type code of the field.
    virtual u32 get_Type() const = 0;
    // The field's current value object; the field keeps it and the caller shares it.
    virtual smart_ptr<I_Value> get_Value() const = 0;
    // Reads the stored value of record recID into value (a value of the field's type), or raises the
    // field's errors. The hash index checks its collisions with it.
    virtual void ReadValue(REC_ID recID, I_Value* value) const {
        (void)recID;
        (void)value;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::ReadValue");
    }

    // What the field and table storages use of their field.
    virtual u16 get_ID() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_ID"); }
    virtual const String& get_Name() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_Name"); }
    // Borrowed: the table owns its fields.
    virtual I_Table* get_Table() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_Table"); }
    // Borrowed: the field owns its storage.
    virtual I_FldStorage* get_FldStorage() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_FldStorage"); }
    virtual u64 get_Size() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_Size"); }
    // The file hook: prepares a new value or index file for the field (its encryption).
    virtual void PrepareFile(I_File* file) {
        (void)file;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::PrepareFile");
    }
    // The record-removal hook, called before the table storage forgets the record.
    virtual void OnRecordRemoved(REC_ID recID) {
        (void)recID;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::OnRecordRemoved");
    }
    virtual bool get_IsEncrypted() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_IsEncrypted"); }
    // The index kind the field asks for; forceNotUnique asks for a kind that keeps equal values.
    virtual u32 GetIndexKind(bool forceNotUnique) const {
        (void)forceNotUnique;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::GetIndexKind");
    }
    // The converter of index keys (borrowed, may be null).
    virtual I_Converter* get_IndexConverter() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_IndexConverter");
    }
    virtual const String& get_IndexName() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_IndexName"); }
    virtual void put_IndexName(const String& name) {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::put_IndexName");
    }
    // The consumer face: lets go of what the field's method depends on.
    virtual void ReleaseMethodGoods() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::ReleaseMethodGoods"); }
    // A calculated field fills its index by evaluating its method over the records (borrowed).
    virtual void FillIndexByMethod(I_Storage* index, I_Set* records) {
        (void)index;
        (void)records;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::FillIndexByMethod");
    }

    // What copying a cursor's structure and records reads and writes.
    virtual bool get_Nullable() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_Nullable"); }
    virtual bool get_IsMethod() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_IsMethod"); }
    virtual bool get_Identity() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_Identity"); }
    // A container of the field's properties that the caller takes over; null when it has none.
    virtual smart_ptr<I_PropertyContainer> get_Properties() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_Properties");
    }
    virtual u32 get_MaxLength() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_MaxLength"); }
    // Copies value into the field's current value (the record buffer).
    virtual void put_Value(smart_ptr<I_Value> value) {
        (void)value;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::put_Value");
    }

    // The field's index style (borrowed; null: none). Dropping a style clears it from its fields.
    virtual I_IndexStyle* get_IndexStyle() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_IndexStyle"); }
    virtual void put_IndexStyle(I_IndexStyle* style) {
        (void)style;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::put_IndexStyle");
    }

    // Array and variant fields: the segment-file record that record r's stored item names, 0 for none.
    virtual u32 get_ItemSegmentRecord(REC_ID r) const {
        (void)r;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Field::get_ItemSegmentRecord");
    }
};

}  // namespace brik
