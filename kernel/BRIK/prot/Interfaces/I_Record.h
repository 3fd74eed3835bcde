// The record buffer of a table: its fields in position order and the current record.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_FieldEx.h"

namespace brik {

class String;
struct I_Table;

using ArrayOfFields = ArrayOfSmartPtrs<I_Field>;

struct I_Record : public I_Unknown {
    virtual I_Table* get_Table() const = 0;
    virtual u32 get_FieldCount() const = 0;
    virtual REC_ID get_RecID() const = 0;
    virtual void put_RecID(REC_ID r) = 0;
    virtual void put_IsCaseSensitive(bool caseSensitive) = 0;
    virtual bool get_IsCaseSensitive() const = 0;
    // Borrowed; null when absent.
    virtual I_Field* get_FieldByName(const String& name) const = 0;
    // 1-based; null for 0 and past the count.
    virtual I_Field* get_Field(u16 position) const = 0;
    virtual const ArrayOfFields& get_Fields() const = 0;
    virtual bool AddField(I_Field* field) = 0;
    virtual void put_Field(I_Field* field, u16 position) = 0;
    virtual u16 RemoveFieldAt(u16 position) = 0;
    virtual u16 RemoveField(I_Field* field) = 0;
    virtual bool ReplaceField(I_Field* oldField, I_Field* newField) = 0;
    virtual u16 get_FieldPosition(const I_Field* field) const = 0;
    virtual void ArrangeFields() = 0;
    virtual bool RenameField(I_Field* field, const String& newName) = 0;
    virtual void CheckFieldName(const String& name) const = 0;
    virtual void SetBlank(EValueAccess access) = 0;
    virtual void LoadValues(const ArrayOfFields* fields) = 0;
    virtual void LoadOldValues(const ArrayOfFields* fields) = 0;
    virtual void StoreValues() = 0;
    virtual void RecoverFailedStore() = 0;
};

}  // namespace brik
