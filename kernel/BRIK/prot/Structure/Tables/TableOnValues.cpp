#include "Structure/Tables/TableOnValues.h"

#include <algorithm>
#include <string>

#include "Exceptions/Exceptions.h"
#include "FileLocks/FileLocks.h"
#include "Files/File.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Record_Imp.h"
#include "TableStorage/TableStorage_Indirect.h"
#include "Values/Compound/Value_Compound.h"

namespace brik {

namespace {

// Nullable (1) and the result-column bit (0x20).
constexpr u16 kColumnFlags = 33;
constexpr u32 kCompoundMaxLength = 2044;

bool ValuesCaseSensitive(I_Database* database) {
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(database, iid::I_DatabaseEx);
    return ex && ex->get_IdentsCaseSensitive();
}

// The column type a first-row value asks for; 0: no column.
u32 ColumnTypeOfValue(u32 type) {
    if (type == kTypeEnum || (type >= kTypeRecID && type <= kTypeSerial64)) return kTypeLLong;
    if ((type >= kTypeBoolean && type <= kTypeDateTime) || type == kTypeBLOB ||
        (type >= kTypePicture && type <= kTypeMovie) || (type >= kTypeMoney && type <= kTypeArray))
        return type;
    if (type == kTypeString || type == kTypeVarChar || type == kTypeText || type == kTypeJSON || type == kTypeJSONB)
        return kTypeVarChar;
    if (type == kTypeFixedBinary || type == kTypeVarBinary) return kTypeVarBinary;
    if (type == kTypeCompound) return kTypeVarChar;
    return 0;
}

u32 LengthOf(const I_Value* value) {
    if (!value || value->get_IsNull()) return 0;
    const u32 type = value->get_Type();
    if (type == kTypeFixedBinary || type == kTypeVarBinary) return value->get_ByteLength();
    return value->get_Length();
}

// The parts' texts joined by the delimiter (the key form of compound keys); empty for a null key.
String JoinCompound(I_ValueCompound* compound, char16_t delimiter) {
    String text;
    const u32 count = compound->get_SubValueCount();
    for (u32 i = 1; i <= count; ++i) {
        if (i > 1) text.append(String(std::u16string(1, delimiter).c_str()));
        const I_Value* part = compound->get_SubValue(static_cast<u16>(i));
        if (part) text.append(part->get_String());
    }
    return text;
}

// What the record locks ask of a storage: the row count and a lock file in memory of its own.
class ValuesLockStorage : public TableStorage_BitSet {
  public:
    ValuesLockStorage(I_Table* table, u32 rows) : TableStorage_BitSet(table), mRows(rows) {}
    u32 get_PhysicalRecordCount() const override { return mRows; }
    bool get_IsReadOnly() const override { return false; }
    smart_ptr<Lock_File> get_LockFile(bool make) override {
        if (!mFile && make) mFile = smart_ptr<Lock_File>(new Lock_File(smart_ptr<I_File>(new File_RAM())));
        return mFile;
    }

  private:
    u32 mRows;
    smart_ptr<Lock_File> mFile;
};

}  // namespace

// ---- TableOnValues_imp

TableOnValues_imp::TableOnValues_imp(I_Database* database, String name, std::vector<String> columnNames)
    : Localizable_Imp(false, true, false),
      mDatabase(database),
      mName(std::move(name)),
      mColumnNames(std::move(columnNames)) {
    if (auto* parent = QueryInterfaceAs<I_Localizable>(database, iid::I_Localizable)) put_Parent(parent, false);
    mRecord = smart_ptr<I_Record>(new Record_Separate(this, ValuesCaseSensitive(database)));
}

TableOnValues_imp::~TableOnValues_imp() {
    mLocks.reset();
    mLockStorage = nullptr;
    CutFieldsLoose();
    mRecord = nullptr;
}

void TableOnValues_imp::CutFieldsLoose() {
    if (!mRecord) return;
    for (I_Field* f : mRecord->get_Fields())
        if (auto* field = dynamic_cast<Field_Imp*>(f)) field->OnDatabaseDestroy();
}

u32 TableOnValues_imp::Release() const {
    const u32 left = mRefCount.fetch_sub(1) - 1;
    if (left == 0) {
        GlobalEngineLocker lock;
        delete this;
    }
    return left;
}

void TableOnValues_imp::FinishRows(u32 rowCount) {
    mRowCount = rowCount;
    mCurrentRow = rowCount > 0 ? 1 : 0;
    // The fields take and drop references to the table while it is made: hold one meanwhile.
    mRefCount.fetch_add(1);
    try {
        MakeColumns();
    } catch (...) {
        mRefCount.fetch_sub(1);
        throw;
    }
    mRefCount.fetch_sub(1);
}

String TableOnValues_imp::ColumnName(u32 column) const {
    // A short list names the rest by the rule too, instead of reading past its end.
    if (column >= 1 && column <= mColumnNames.size() && !mColumnNames[column - 1].isEmpty())
        return mColumnNames[column - 1];
    return String(("No_name" + std::to_string(column)).c_str());
}

smart_ptr<I_FieldEx> TableOnValues_imp::MakeColumn(u32 column, u32 type, smart_ptr<I_PropertyContainer> properties) {
    return CreateFieldByType(this, ColumnName(column), type, kColumnFlags, properties);
}

smart_ptr<I_Field> TableOnValues_imp::get_Field(u16 index) const {
    GlobalEngineLocker lock;
    return smart_ptr<I_Field>(mRecord->get_Field(index));
}

smart_ptr<I_Field> TableOnValues_imp::get_Field(const String& name) const {
    GlobalEngineLocker lock;
    return smart_ptr<I_Field>(mRecord->get_FieldByName(name));
}

u16 TableOnValues_imp::get_FieldCount() const { return static_cast<u16>(mRecord->get_FieldCount()); }

I_Field* TableOnValues_imp::FindFieldByName(const String& name) const { return mRecord->get_FieldByName(name); }

I_Field* TableOnValues_imp::FindFieldByIndex(u16 position) const { return mRecord->get_Field(position); }

void TableOnValues_imp::CheckRecordExists(REC_ID r) const {
    if (!get_RecordExistsEx(r))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::to_string(r), std::string(mName.getBufferUtf8() ? mName.getBufferUtf8() : ""));
}

void TableOnValues_imp::LoadRecordValues(const ArrayOfFields*) {
    GlobalEngineLocker lock;
    if (mCurrentRow >= 1 && static_cast<u32>(mCurrentRow) <= mRowCount) LoadCurrentRow();
}

void TableOnValues_imp::MoveTo(i32 row) {
    mCurrentRow = row;
    mRecord->put_RecID(static_cast<REC_ID>(row));
    LoadCurrentRow();
}

bool TableOnValues_imp::get_EOF() const {
    GlobalEngineLocker lock;
    return mCurrentRow > static_cast<i64>(mRowCount);
}

bool TableOnValues_imp::get_BOF() const {
    GlobalEngineLocker lock;
    return mCurrentRow == 0;
}

bool TableOnValues_imp::put_RecID(REC_ID r) {
    GlobalEngineLocker lock;
    if (r < 1 || r > mRowCount) return false;
    MoveTo(static_cast<i32>(r));
    return true;
}

bool TableOnValues_imp::FirstRecord() {
    GlobalEngineLocker lock;
    if (mRowCount == 0) {
        mCurrentRow = 0;
        return false;
    }
    MoveTo(1);
    return true;
}

bool TableOnValues_imp::LastRecord() {
    GlobalEngineLocker lock;
    if (mRowCount == 0) {
        mCurrentRow = 0;
        return false;
    }
    MoveTo(static_cast<i32>(mRowCount));
    return true;
}

bool TableOnValues_imp::NextRecord() {
    GlobalEngineLocker lock;
    if (mCurrentRow >= static_cast<i64>(mRowCount)) return false;
    MoveTo(mCurrentRow + 1);
    return true;
}

bool TableOnValues_imp::PrevRecord() {
    GlobalEngineLocker lock;
    if (mCurrentRow < 2) return false;
    MoveTo(mCurrentRow - 1);
    return true;
}

void TableOnValues_imp::Truncate() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for table-on-values"); }

smart_ptr<I_KeyValue> TableOnValues_imp::CreateKeyValue(const String&, u32) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForTable for table_on_values");
}

void TableOnValues_imp::DropKeyValue(smart_ptr<I_KeyValue>) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForTable for table_on_values");
}

void TableOnValues_imp::OnDatabaseDestroy() {
    GlobalEngineLocker lock;
    mDatabase = nullptr;
}

// ---- record locks

RecordLocks& TableOnValues_imp::Locks() {
    if (!mLocks) {
        mLockStorage = smart_ptr<I_TableStorage>(new ValuesLockStorage(this, mRowCount));
        mLocks.reset(new RecordLocks(this, mLockStorage.get()));
    }
    return *mLocks;
}

bool TableOnValues_imp::LocksMade() const { return mLocks && mLocks->get_File(); }

std::unique_ptr<ValuesLockConflict> TableOnValues_imp::Conflict(REC_ID r) {
    return std::unique_ptr<ValuesLockConflict>(new ValuesLockConflict{this, r});
}

smart_ptr<I_Set> TableOnValues_imp::SelectAllRecords() const {
    if (mRowCount == 0) return nullptr;
    smart_ptr<BitSet> all(new BitSet(mRowCount));
    all->SetAll();
    return smart_ptr<I_Set>(all.get());
}

std::unique_ptr<ValuesLockConflict> TableOnValues_imp::LockRecord(REC_ID r, u8 kind, u16 client) {
    GlobalEngineLocker lock;
    if (r == 0 || r > mRowCount) return Conflict(r);
    LockFailurePtr failure = Locks().LockRecord(r, kind, client);
    return failure ? Conflict(failure->rec) : nullptr;
}

std::unique_ptr<ValuesLockConflict> TableOnValues_imp::LockRecords(const I_Set* set, u8 kind, u16 client) {
    GlobalEngineLocker lock;
    smart_ptr<I_Set> all;
    if (!set) {
        all = SelectAllRecords();
        set = all.get();
    }
    LockFailurePtr failure = Locks().LockRecords(set, kind, client);
    return failure ? Conflict(failure->rec) : nullptr;
}

bool TableOnValues_imp::UnlockRecord(REC_ID r, u16 client) {
    GlobalEngineLocker lock;
    return LocksMade() && mLocks->UnlockRecord(r, client);
}

bool TableOnValues_imp::UnlockRecords(const I_Set* set, u16 client) {
    GlobalEngineLocker lock;
    if (!LocksMade()) return false;
    smart_ptr<I_Set> all;
    if (!set) {
        all = SelectAllRecords();
        set = all.get();
    }
    return mLocks->UnlockRecords(set, client);
}

smart_ptr<I_Set> TableOnValues_imp::get_LockedRecords(const I_Set* set, u8 kind, u16 client) {
    GlobalEngineLocker lock;
    if (!LocksMade()) return nullptr;
    smart_ptr<I_Set> all;
    if (!set) {
        all = SelectAllRecords();
        set = all.get();
    }
    return set ? mLocks->FindLockedRecords(set, kind, client) : nullptr;
}

u8 TableOnValues_imp::get_RecordLockState(REC_ID r) {
    GlobalEngineLocker lock;
    if (!LocksMade() || r == 0 || r > mRowCount) return 0;
    return static_cast<u8>(mLocks->ReadWord(r) & 3u);
}

bool TableOnValues_imp::get_HasRecordLocks() {
    GlobalEngineLocker lock;
    return LocksMade() && mLocks->HasLocks();
}

bool TableOnValues_imp::get_NeedSwap() const {
    GlobalEngineLocker lock;
    auto* database = QueryInterfaceAs<I_Localizable>(mDatabase, iid::I_Localizable);
    return database && database->get_NeedSwap();
}

// ---- TableOnValues

TableOnValues::TableOnValues(I_Database* database, String name, std::vector<String> columnNames, std::vector<Row> rows)
    : TableOnValues_imp(database, std::move(name), std::move(columnNames)), mRows(std::move(rows)) {
    FinishRows(static_cast<u32>(mRows.size()));
}

TableOnValues::~TableOnValues() = default;

void TableOnValues::MakeColumns() {
    if (mRows.empty()) return;
    const Row& first = mRows.front();
    for (u32 i = 0; i < first.size(); ++i) {
        const u32 type = first[i] ? ColumnTypeOfValue(first[i]->get_Type()) : 0;
        if (type == 0) continue;
        smart_ptr<I_PropertyContainer> properties;
        if (type == kTypeVarChar || type == kTypeVarBinary) {
            u32 longest = 1;
            if (first[i]->get_Type() == kTypeCompound) {
                longest = kCompoundMaxLength;
            } else {
                for (const Row& row : mRows)
                    if (i < row.size()) longest = std::max(longest, LengthOf(row[i].get()));
            }
            properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
            properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(longest)));
        }
        // The field is paired with the value position it was made from, so a skipped value does
        // not shift the later ones.
        MakeColumn(i + 1, type, properties);
        mValuePositions.push_back(i);
    }
}

void TableOnValues::LoadCurrentRow() {
    const i32 current = CurrentRow();
    if (current < 1 || static_cast<size_t>(current) > mRows.size()) return;
    const Row& row = mRows[static_cast<size_t>(current - 1)];
    const u16 count = get_FieldCount();
    for (u16 f = 1; f <= count && f <= mValuePositions.size(); ++f) {
        I_Field* field = FindFieldByIndex(f);
        smart_ptr<I_Value> target = field->get_Value();
        const u32 position = mValuePositions[f - 1u];
        I_Value* value = position < row.size() ? row[position].get() : nullptr;
        if (!value || value->get_IsNull()) {
            target->put_IsNull(true);
            continue;
        }
        auto* compound = QueryInterfaceAs<I_ValueCompound>(value, iid::I_ValueCompound);
        if (!compound) {
            target->Assign(*value);
            continue;
        }
        I_Database* database = get_Database();
        const char16_t delimiter = database ? database->get_KeyDelimiter() : u',';
        target->put_String(JoinCompound(compound, delimiter));
    }
}

smart_ptr<TableOnValues> MakeTableOnValues(I_Database* database, const String& name, std::vector<String> columnNames,
                                           std::vector<TableOnValues::Row> rows) {
    GlobalEngineLocker lock;
    return smart_ptr<TableOnValues>(new TableOnValues(database, name, std::move(columnNames), std::move(rows)));
}

REC_ID TableOnValues_imp::get_LastInsertedRecID() {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Last inserted record id of this table kind");
}

}  // namespace brik
