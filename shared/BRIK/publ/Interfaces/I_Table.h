// A table as the foundation sees it: it makes fields and lists them.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"

namespace brik {

class BitSet;
class String;
struct I_Field;
struct I_PropertyContainer;
struct I_Database;
struct I_Storage;
struct I_TableStorage;  // the kernel's table storage

struct I_Table : public I_Unknown {
    // Adds a field of the value type with the flags and properties (null: none) and answers it.
    virtual smart_ptr<I_Field> CreateField(const String& name, u32 type, u16 flags,
                                           smart_ptr<I_PropertyContainer> properties) = 0;
    // 1-based position.
    virtual smart_ptr<I_Field> get_Field(u16 index) const = 0;
    virtual u16 get_FieldCount() const = 0;
    virtual const String& get_Name() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_Name"); }

    // What the table storage uses of its table.
    // Read as i32: negative for temporary tables.
    virtual u32 get_ID() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_ID"); }
    // Borrowed.
    virtual I_Database* get_Database() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_Database"); }
    // Borrowed: the table owns its storage.
    virtual I_TableStorage* get_TableStorage() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_TableStorage");
    }
    // Whether index changes are applied now (false while they are put off).
    virtual bool get_IndexChanges() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_IndexChanges"); }
    // The table was made while its database was closed: its storage must make its record file first.
    virtual bool get_MadeWhileDatabaseClosed() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_MadeWhileDatabaseClosed");
    }
    virtual u32 get_CompoundIndexCount() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_CompoundIndexCount");
    }
    // 1-based; borrowed.
    virtual I_Storage* get_CompoundIndex(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_CompoundIndex");
    }
    virtual void CloseCompoundIndexes() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::CloseCompoundIndexes"); }
    virtual u32 get_KeyValueCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_KeyValueCount"); }
    // 1-based; borrowed.
    virtual I_Storage* get_KeyValue(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_KeyValue");
    }

    // Record navigation and insertion, as the cursor export copies records.
    // True when a record is current afterwards.
    virtual bool FirstRecord() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::FirstRecord"); }
    virtual bool NextRecord() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::NextRecord"); }
    // Reads record values even when they look current (a cursor over another table's records).
    virtual void put_ForceRead(bool force) {
        (void)force;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::put_ForceRead");
    }
    // Clears the record buffer; accessMode 2 prepares an update.
    virtual void SetBlank(u32 accessMode) {
        (void)accessMode;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::SetBlank");
    }
    // Stores the record buffer as a new record and answers its id.
    virtual REC_ID AddRecord() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::AddRecord"); }

    // What the database asks of its tables.
    virtual bool get_IsTemporary() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_IsTemporary"); }
    // xException of the first pair of the table's own names (fields, indexes...) that the case rule
    // would make equal.
    virtual void CheckNamesForCaseChange(bool caseSensitive) const {
        (void)caseSensitive;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::CheckNamesForCaseChange");
    }
    // The table's own name maps take the rule.
    virtual void ApplyIdentsCaseSensitive(bool caseSensitive) {
        (void)caseSensitive;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::ApplyIdentsCaseSensitive");
    }

    // An empty selection of the table's own records, as join storages fill one.
    virtual smart_ptr<BitSet> SelectNoneRecords() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::SelectNoneRecords");
    }
    // The ETableKind the table was made with (0 permanent, 1 temporary, 2 system, 3 result).
    virtual u32 get_TableKind() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Table::get_TableKind"); }
};

}  // namespace brik
