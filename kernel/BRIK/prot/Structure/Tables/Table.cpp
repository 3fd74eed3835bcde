#include "Structure/Tables/Table.h"

#include <string>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "Exceptions/Exceptions.h"
#include "Values/I_Value.h"
#include "FileLocks/FileLocks.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Client/ClientContext.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/FullText.h"
#include "Services/Seams/TableMaker.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/Field_Imp.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_Method.h"
#include "Structure/Tables/Record_Imp.h"
#include "Structure/Tables/SchemaItems.h"
#include "TableStorage/TableStorage.h"

namespace brik {

namespace {

constexpr u32 kRecIDFieldType = 28;
constexpr u32 kOIDFieldType = 29;

std::string Decimal(u64 n) { return std::to_string(n); }

bool DatabaseCaseSensitive(I_Database* database) {
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(database, iid::I_DatabaseEx);
    return ex && ex->get_IdentsCaseSensitive();
}

I_SchemaStorable* StorableOf(I_Database* database) {
    return QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable);
}

}  // namespace

Table::Table(I_Database* database, String name, u32 id, u32 kind, u32 storageType, u32 storageKind)
    : I_SchemaStorable_Impl(StorableOf(database), schema_kind::kTable),
      Localizable_Imp(false, true, false),
      mDatabase(database),
      mKind(kind),
      mMethodFields(new ArrayOfFields(4)),
      mName(std::move(name)),
      mID(id),
      mCurrentClientLastRecord(new REC_ID_Value()),
      mFieldConstraintSets(new ArrayOfSmartPtrs<BitSet>(16)) {
    mRefCount.fetch_add(1);
    try {
        if (auto* parent = QueryInterfaceAs<I_Localizable>(database, iid::I_Localizable)) put_Parent(parent, false);
        // A blank table is made from its item while the database opens: it is no static definition.
        mCreatedOnLoad = database && !database->get_IsOpen() && storageKind != 0;
        SetUpStorage(kind, storageType, storageKind);
    } catch (...) {
        CutFieldsLoose();
        mRecord = nullptr;
        mStorage = nullptr;
        mRefCount.fetch_sub(1);
        throw;
    }
    mRefCount.fetch_sub(1);
}

void Table::SetUpStorage(u32 kind, u32 storageType, u32 storageKind) {
    mKind = kind;
    if (storageKind >= kStorageSeparate && storageKind <= kStorageIndirectArraySet)
        mStorage = smart_ptr<I_TableStorage>(CreateTableStorage(this, kind, storageType, storageKind));
    mRecord = CreateRecordBuffer(storageKind, this, DatabaseCaseSensitive(mDatabase));
    if (kind != kTblResultTable && mRecord) {
        if (mSystemFieldState == 0) {
            mSystemFieldState = 1;
            CreateField(String("RecID"), kRecIDFieldType, 0, nullptr);
        }
        if (mSystemFieldState == 1) {
            mSystemFieldState = 2;
            CreateField(String("OID"), kOIDFieldType, 0, nullptr);
        }
    }
}

void Table::CutFieldsLoose() {
    // The fields keep a raw pointer to the buffer: cut them loose before it goes.
    if (!mRecord) return;
    for (I_Field* f : mRecord->get_Fields())
        if (auto* field = dynamic_cast<Field_Imp*>(f)) field->OnDatabaseDestroy();
}

Table::~Table() {
    ReleaseTableFtsManager(this);
    RemoveAllGoods();
    CutFieldsLoose();
    mCurrentClientLastRecord = nullptr;
    mClientLastRecords.clear();
    mFieldConstraintSets = nullptr;
    mLocks.reset();
    mMethodFields = nullptr;
    mRecord = nullptr;
    mStorage = nullptr;
}

u32 Table::Release() const {
    const u32 left = mRefCount.fetch_sub(1) - 1;
    if (left == 0) {
        GlobalEngineLocker lock;
        delete this;
    }
    return left;
}

String Table::get_Description() const {
    String text("table '");
    text.append(mName);
    text.append("'");
    return text;
}

void Table::put_TableStorage(smart_ptr<I_TableStorage> storage) { mStorage = std::move(storage); }

void Table::CheckNamesForCaseChange(bool caseSensitive) const {
    if (caseSensitive || !mRecord) return;
    // Two field names that differ only in letter case would become one.
    const ArrayOfFields& fields = mRecord->get_Fields();
    for (u32 i = 0; i < fields.get_Count(); ++i)
        for (u32 j = i + 1; j < fields.get_Count(); ++j)
            if (fields[i]->get_Name().caseCompare(fields[j]->get_Name()) == 0)
                throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, fields[j]->get_Name().c_str());
}

void Table::put_IsCaseSensitive(bool caseSensitive) {
    if (mRecord) mRecord->put_IsCaseSensitive(caseSensitive);
}

bool Table::get_RecordExists(REC_ID r) const {
    GlobalEngineLocker lock;
    return get_RecordExistsEx(r);
}

bool Table::get_RecordExistsEx(REC_ID r) const { return mStorage && mStorage->get_RecordExists(r); }

u64 Table::get_Size() const {
    GlobalEngineLocker lock;
    return mStorage ? mStorage->get_Size() : 0;
}

u32 Table::get_RecordCount() const {
    GlobalEngineLocker lock;
    return mStorage ? mStorage->get_RecordCount() : 0;
}

u32 Table::get_PhysicalRecordCount() const {
    GlobalEngineLocker lock;
    return get_PhysicalRecordCountEx();
}

u32 Table::get_PhysicalRecordCountEx() const { return mStorage ? mStorage->get_PhysicalRecordCount() : 0; }

REC_ID Table::get_RecID() const {
    GlobalEngineLocker lock;
    return mRecord ? mRecord->get_RecID() : 0;
}

bool Table::get_ForceRead() const {
    GlobalEngineLocker lock;
    return mForceRead != 0;
}

void Table::put_ForceRead(bool force) {
    GlobalEngineLocker lock;
    mForceRead = force ? 1 : 0;
}

void Table::SetBlank(u32 access) {
    GlobalEngineLocker lock;
    if (mRecord) mRecord->SetBlank(static_cast<EValueAccess>(access));
}

void Table::CheckRecordExists(REC_ID r) const {
    if (!get_RecordExistsEx(r)) throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, Decimal(r), std::string(mName.getBufferUtf8()));
}

void Table::CheckStorageOpen() const {
    if (!mStorage || !mStorage->get_IsOpen()) {
        String name = mDatabase ? mDatabase->get_Name() : String();
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, name.c_str());
    }
}

void Table::CheckNotReadOnly() const {
    if (mStorage && mStorage->get_IsOpen() && mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

void Table::LoadRecordValues(const ArrayOfFields* fields) {
    CheckEncryptionKey();
    mRecord->LoadValues(fields);
}

void Table::AdoptFieldEncryption(I_Field* field) {
    auto* imp = dynamic_cast<Field_Imp*>(field);
    if (!imp) return;
    imp->UseEncryptors(mEncryptor, mDecryptor);
    RegisterChildObject(static_cast<I_Encryptable*>(static_cast<Encryptable_Imp*>(imp)));
}

void Table::UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    if (get_IsTemporary() || (mStorage && mStorage->get_StorageType() == kTableStorage_RAM)) return;
    Encryptable_Imp::UseEncryptors(std::move(encryptor), std::move(decryptor));
}

void Table::ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    if (get_IsTemporary() || (mStorage && mStorage->get_StorageType() == kTableStorage_RAM)) return;
    Encryptable_Imp::ChangeEncryptors(std::move(encryptor), std::move(decryptor));
}

void Table::ChangeIndirectTableCount(bool add) {
    if (add) ++mIndirectTableCount;
    else if (mIndirectTableCount != 0) --mIndirectTableCount;
}

REC_ID_Value* Table::SelectClientLastRecord() {
    const u64 client = GetClientContext()->clientId;
    if (client != 0 && client != mCurrentClient) {
        mCurrentClient = client;
        smart_ptr<REC_ID_Value>& entry = mClientLastRecords[client];
        if (!entry) entry = smart_ptr<REC_ID_Value>(new REC_ID_Value());
        mCurrentClientLastRecord = entry;
    }
    return mCurrentClientLastRecord.get();
}

void Table::ForgetClient(u64 clientId) {
    mClientLastRecords.erase(clientId);
    mCurrentClient = 0;
}

FtsManager* Table::get_FtsManager() { return MakeTableFtsManager(this); }

void Table::EndFtsUpdate(u8 mode) {
    mFtsUpdateMode = mode;
    mFtsUpdating = false;
}

void Table::BeginFtsUpdate() { mFtsUpdating = true; }

void Table::OnLocaleChanged() {
    for (I_Field* f : *mMethodFields) {
        auto* field = dynamic_cast<Field_Imp*>(f);
        if (I_Method* method = field ? field->get_Method() : nullptr) method->Invalidate();
    }
}

bool Table::get_NeedSwap() const {
    GlobalEngineLocker lock;
    auto* database = QueryInterfaceAs<I_Localizable>(mDatabase, iid::I_Localizable);
    return database && database->get_NeedSwap();
}

void Table::UseEncryptionKey(smart_ptr<EncryptionKey> key) {
    GlobalEngineLocker lock;
    // Closing a storage in memory drops its records, and a table there is never encrypted: it stays open.
    const bool wasOpen = mStorage && mStorage->get_IsOpen() && mStorage->get_StorageType() != kTableStorage_RAM;
    if (wasOpen) mStorage->Close();
    try {
        Encryptable_Imp::UseEncryptionKey(key);
        if (Encryptable_Imp::get_IsEncrypted() && mRecord) {
            for (I_Field* f : mRecord->get_Fields())
                if (auto* field = dynamic_cast<Field_Imp*>(f)) field->PropagateEncryptors();
        }
    } catch (...) {
        if (wasOpen) mStorage->Open();
        throw;
    }
    if (wasOpen) mStorage->Open();
}

smart_ptr<I_Set> Table::SelectAllRecords() const {
    if (!mStorage) return nullptr;
    smart_ptr<I_RowSet> rows = mStorage->get_Selection();
    return rows ? rows->get_Set() : nullptr;
}

}  // namespace brik
