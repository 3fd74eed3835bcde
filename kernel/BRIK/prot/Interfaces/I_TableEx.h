// The kernel's own face of a table (2051): what its fields, record buffer and the database use.
// The operations take no lock: their callers hold the engine lock.
#pragma once

#include "Interfaces/I_Table.h"
#include "Interfaces/I_Record.h"

namespace brik {

class String;
struct I_FieldEx;

struct I_TableEx : public I_Table {
    virtual I_Record* get_RecordPtr() const = 0;
    virtual u16 get_SystemFieldCount() const = 0;
    virtual u16 GetNextFieldID() = 0;
    virtual bool get_IsCreatedOnLoad() const = 0;
    virtual bool get_ForceReadFlag() const = 0;
    // Borrowed; null when absent.
    virtual I_Field* FindFieldByName(const String& name) const = 0;
    virtual I_Field* FindFieldByIndex(u16 position) const = 0;
    virtual I_Field* FindFieldByID(u16 id) const = 0;
    virtual void CheckFieldNameUnique(const String& name) const = 0;
    virtual void CheckRecordExists(REC_ID r) const = 0;
    virtual bool get_RecordExistsEx(REC_ID r) const = 0;
    virtual u32 get_PhysicalRecordCountEx() const = 0;
    // The current record's values into the fields (all when null), after the key check.
    virtual void LoadRecordValues(const ArrayOfFields* fields) = 0;
    virtual void AdoptFieldEncryption(I_Field* field) = 0;
    // A client that goes: its last inserted record is forgotten.
    virtual void ForgetClient(u64 clientId) = 0;
    // The record the calling client inserted last (0 when none); a kind that keeps none refuses
    // (xFeatureError 0xA000).
    virtual REC_ID get_LastInsertedRecID() = 0;
};

}  // namespace brik
