#include "Structure_Storage/FieldStorage/FldStorage.h"

#include <algorithm>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "IndexFactory/CreateIndex.h"
#include "Indexes/Build/FieldIndexBuild.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_File_Embedded.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "Locks/NamedLocks.h"
#include "Services/Logs/KernelLogs.h"
#include "Sets/I_Set.h"
#include "Sets/RowSet.h"
#include "Interfaces/I_FieldEx.h"
#include "Values/I_Value.h"

namespace brik {

namespace {


// The drop-and-recreate step of a reindex on a diagnose worker holds the diagnose lock.
class DiagnoseStepGuard {
  public:
    DiagnoseStepGuard() {
        if (gIsThisDiagnoseMTThread.get()) {
            mLock = &GetDiagnoseMTLock();
            mLock->lock();
        }
    }
    ~DiagnoseStepGuard() {
        if (mLock) mLock->unlock();
    }
    DiagnoseStepGuard(const DiagnoseStepGuard&) = delete;
    DiagnoseStepGuard& operator=(const DiagnoseStepGuard&) = delete;

  private:
    Thread_Mutex_Win* mLock = nullptr;
};

void FlushAndLetGo(LogicalFile_Imp* file) {
    if (smart_ptr<I_FileIterator> it = file->get_FileIterator()) {
        it->Flush();
        it->ReleasePage();
    }
}

String Join(std::initializer_list<String> parts) {
    String text;
    for (const String& part : parts) text.append(part);
    return text;
}

String TableName(I_Field* field) {
    I_Table* table = field ? field->get_Table() : nullptr;
    return table ? table->get_Name() : String();
}

}  // namespace

FldStorage::FldStorage(smart_ptr<I_Field> field, smart_ptr<I_TableStorage> tableStorage, u16 flags)
    : mTableStorage(tableStorage.get()), mField(field.get()), mFlags(flags) {}

FldStorage::~FldStorage() {
    mMethod = nullptr;
    mIndex = nullptr;
    mNullsFile = nullptr;
    mExtraFile = nullptr;
    mDataFile = nullptr;
    mValueFile = nullptr;
}

I_Database* FldStorage::Database() const {
    I_Table* table = mTableStorage ? mTableStorage->get_Table() : nullptr;
    return table ? table->get_Database() : nullptr;
}

u32 FldStorage::get_SlotSize() const {
    const u32 size = mField->get_Value()->get_StorageSize();
    if (size % 8 == 0 || !mField->get_IsEncrypted()) return size;
    // The page cache's widening, kept: value-file lengths rely on it.
    return std::min<u32>(2 * (size / 8 * 8) + 8, 4096);
}

// ---------------------------------------------------------------- I_Storage

bool FldStorage::get_Exists() const {
    GlobalEngineLocker lock;
    return mValueFile && mValueFile->get_Exists() && mValueFile->get_IsOpen();
}

bool FldStorage::get_IsReadOnly() const {
    GlobalEngineLocker lock;
    if (!mValueFile) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited field-storage");
    return mValueFile->get_IsReadOnly();
}

void FldStorage::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular field");
}

u64 FldStorage::get_Size() const {
    GlobalEngineLocker lock;
    u64 size = 0;
    for (const LogicalFile_Imp* f : {mValueFile.get(), mDataFile.get(), mExtraFile.get()})
        if (f) size += f->get_Size();
    if (mNullsFile) size += mNullsFile->get_Size();
    if (mIndex) size += mIndex->get_Size();
    return size;
}

void FldStorage::Create() {
    GlobalEngineLocker lock;
    CreateFiles();
    CreateNullsFile();
    MakeIndex(true, 0);
    for (LogicalFile_Imp* f : {mValueFile.get(), mDataFile.get(), mExtraFile.get()})
        if (f) f->Create();
    if (mNullsFile) mNullsFile->Create();
    if (mIndex) mIndex->Create();

    const u32 n = mTableStorage ? mTableStorage->get_PhysicalRecordCount() : 0;
    if (n == 0) return;
    if (mValueFile) {
        SetRecordCount(n);
        if (mIndex && mTableStorage->get_RecordCount() > 0) {
            // A new column holds the same blank value in every record.
            smart_ptr<I_RowSet> rows = mTableStorage->get_Selection();
            smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
            smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
            REC_ID r = it->FirstItem();
            if (r != 0) mField->ReadValue(r, value.get());
            for (; r != 0; r = it->NextItem()) mIndex->AddRecord(value.get(), r);
        }
    } else if ((mFlags & kFldMethod) && mIndex && mTableStorage->get_RecordCount() > 0) {
        smart_ptr<I_RowSet> rows = mTableStorage->get_Selection();
        smart_ptr<I_Set> set = toBitSet(rows);
        mField->FillIndexByMethod(mIndex.get(), set.get());
    }
}

void FldStorage::Open() {
    GlobalEngineLocker lock;
    CreateFiles();
    CreateNullsFile();
    MakeIndex(false, 0);
    for (LogicalFile_Imp* f : {mValueFile.get(), mDataFile.get(), mExtraFile.get()})
        if (f && !f->get_IsOpen()) f->Open();
    if (mNullsFile && !mNullsFile->get_IsOpen()) mNullsFile->Open();
    if (!mIndex) return;
    if (!mIndex->get_Exists()) {
        Reindex();
        return;
    }
    if (mIndex->get_IsOpen()) return;
    try {
        mIndex->Open();
        // Seam: binding the index to the field's sort map comes with the fields.
    } catch (...) {
        DropIndex();
    }
}

void FldStorage::Close() {
    GlobalEngineLocker lock;
    for (smart_ptr<LogicalFile_Imp>* f : {&mValueFile, &mDataFile, &mExtraFile}) {
        if (*f && (*f)->get_IsOpen()) (*f)->Close();
        *f = nullptr;
    }
    if (mNullsFile && mNullsFile->get_IsOpen()) {
        FlushAndLetGo(mNullsFile.get());
        mNullsFile->Close();
    }
    mNullsFile = nullptr;
    // The registry borrows the index: it goes with it.
    if (mIndex) DiscardIndex(false, true);
}

void FldStorage::Flush() {
    GlobalEngineLocker lock;
    for (LogicalFile_Imp* f : {mValueFile.get(), mDataFile.get(), mExtraFile.get()})
        if (f && f->get_IsOpen()) f->Flush();
    if (mNullsFile && mNullsFile->get_IsOpen()) mNullsFile->Flush();
    if (mIndex && mIndex->get_IsOpen()) mIndex->Flush();
}

void FldStorage::ThrowOut() {
    GlobalEngineLocker lock;
    if (mFlags & kFldMethod) mField->ReleaseMethodGoods();
    DeleteFiles();
}

// ---------------------------------------------------------------- files

u16 FldStorage::get_FieldPosition() const {
    I_Table* table = mTableStorage ? mTableStorage->get_Table() : nullptr;
    if (!table) return 0;
    const u16 count = table->get_FieldCount();
    for (u16 i = 1; i <= count; ++i)
        if (table->get_Field(i).get() == mField) return i;
    return 0;
}

void FldStorage::DeleteFiles() {
    DropIndex();
    for (LogicalFile_Imp* f : {mValueFile.get(), mDataFile.get(), mExtraFile.get()}) {
        if (!f) continue;
        if (f->get_IsOpen()) f->Close();
        f->ThrowOut();
    }
    if (mNullsFile) {
        FlushAndLetGo(mNullsFile.get());
        if (mNullsFile->get_IsOpen()) mNullsFile->Close();
        mNullsFile->ThrowOut();
    }
}

void FldStorage::CreateFiles() {
    if ((mFlags & kFldMethod) || mValueFile || !mTableStorage) return;
    smart_ptr<I_File> file = mTableStorage->MakeFile(kFileKindValues, mField->get_ID(), 0, false, get_IsTemporary());
    if (!file) return;
    mField->PrepareFile(file.get());
    mValueFile = smart_ptr<LogicalFile_Imp>(new LogicalFile_Imp(file, 1));
}

void FldStorage::CreateNullsFile() {
    if (!(mFlags & kFldNullable) || mNullsFile || !mTableStorage) return;
    smart_ptr<I_File> file = mTableStorage->MakeFile(kFileKindNulls, mField->get_ID(), 0, false, get_IsTemporary());
    if (file) mNullsFile = smart_ptr<FileOfBits>(new FileOfBits(file, 0));
}

void FldStorage::RenameOne(LogicalFile_Imp* file, u16 kind) {
    smart_ptr<I_File> storageFile = file->get_FileStorage();
    auto* embedded = QueryInterfaceAs<I_File_Embedded>(storageFile.get(), iid::I_File_Embedded);
    if (!embedded) return;
    I_Table* table = mTableStorage->get_Table();
    const bool wasOpen = file->get_IsOpen();
    if (wasOpen) file->Close();
    embedded->Rename(MakeStorageFileName(table ? table->get_ID() : 0, kind, mField->get_ID()));
    if (wasOpen) file->Open();
}

void FldStorage::RenameFiles() {
    if ((mFlags & kFldMethod) || !mValueFile || !mTableStorage) return;
    RenameOne(mValueFile.get(), kFileKindValues);
}

void FldStorage::RenameNullsFile() {
    if (!(mFlags & kFldNullable) || !mNullsFile || !mTableStorage) return;
    RenameOne(mNullsFile.get(), kFileKindNulls);
}

void FldStorage::TakeFilesFrom(smart_ptr<I_FldStorage> other) {
    auto* from = dynamic_cast<FldStorage*>(other.get());
    if (!from || from == this) return;
    mValueFile = std::move(from->mValueFile);
    mDataFile = std::move(from->mDataFile);
    mExtraFile = std::move(from->mExtraFile);
    mNullsFile = std::move(from->mNullsFile);
    mIndex = smart_ptr<I_Index>(from->EnsureIndex(true));
    from->mIndex = nullptr;
    RenameFiles();
    RenameNullsFile();
}

void FldStorage::SetRecordCount(u32 recordCount) {
    if (mValueFile) {
        const u64 target = u64(recordCount) * get_SlotSize();
        const u64 length = mValueFile->get_Length();
        if (length < target) mValueFile->FillBy(length, target - length, 0);
        else if (length > target) mValueFile->put_Length(target);
    }
    if (mNullsFile) mNullsFile->put_BitCount(recordCount, true);
}

// ---------------------------------------------------------------- nullable

void FldStorage::MakeNullable() {
    SetFlags(kFldNullable);
    const bool had = mNullsFile != nullptr;
    CreateNullsFile();
    if (!mNullsFile) return;
    // A nulls file made before keeps its bits.
    if (!had && mTableStorage->get_Exists() && !mNullsFile->get_IsOpen()) mNullsFile->Create();
    // Every record present starts not NULL; a longer file keeps its bits.
    const u32 n = mTableStorage->get_PhysicalRecordCount();
    const u64 bytes = u64(n / 8 + (n % 8 ? 1 : 0));
    const u64 length = mNullsFile->get_Length();
    if (length < bytes) mNullsFile->FillBy(length, bytes - length, 0);
}

void FldStorage::MakeNotNullable() {
    ClearFlags(kFldNullable);
    if (mNullsFile) {
        FlushAndLetGo(mNullsFile.get());
        if (mNullsFile->get_IsOpen()) mNullsFile->Close();
        mNullsFile->ThrowOut();
        mNullsFile = nullptr;
    }
    DropIndex();
}

// ---------------------------------------------------------------- index

void FldStorage::DiscardIndex(bool throwOut, bool unregister) {
    smart_ptr<I_Index> index = std::move(mIndex);
    if (!index) return;
    // Seam: unbinding the index from the field's sort map comes with the fields.
    if (index->get_IsOpen()) index->Close();
    if (throwOut) index->ThrowOut();
    if (unregister)
        if (I_Database* db = Database()) db->UnregisterIndex(index.get());
}

I_Index* FldStorage::EnsureIndex(bool force) {
    I_Table* table = mTableStorage ? mTableStorage->get_Table() : nullptr;
    if (!mIndex && force && (mFlags & kFldIndexed) && table && table->get_IndexChanges()) {
        MakeIndex(false, 0);
        FindWithIndexHelper(mField, mIndex, nullptr);
    }
    return mIndex.get();
}

void FldStorage::MakeTemporaryIndex() {
    if (mIndex) return;
    SetFlags(kFldIndexed);
    try {
        CreateTemporaryIndex();
        FindWithIndexHelper(mField, mIndex, nullptr);
    } catch (...) {
        DropTemporaryIndex();
        throw;
    }
}

void FldStorage::MakeIndexed() {
    if (mIndex) {
        mField->put_IndexName(mIndex->get_Name());
        return;
    }
    SetFlags(kFldIndexed);
    try {
        MakeIndex(true, 0);
        FindWithIndexHelper(mField, mIndex, nullptr);
    } catch (...) {
        DropTemporaryIndex();
        throw;
    }
}

void FldStorage::MakeNotIndexed() {
    ClearFlags(kFldIndexed);
    // The registry borrows the index: it goes with it.
    DiscardIndex(true, true);
}

void FldStorage::DropTemporaryIndex() {
    mField->put_IndexName(String());
    ClearFlags(kFldIndexed);
    DropIndex();
}

void FldStorage::DropIndex() { DiscardIndex(true, true); }

void FldStorage::MakeUnique() {
    SetFlags(kFldIndexed | kFldUnique);
    if (mIndex && mIndex->get_IsUnique()) return;
    RebuildIndex();
}

void FldStorage::MakeNotUnique() {
    ClearFlags(kFldUnique);
    if (mIndex && mIndex->get_IsUnique()) RebuildIndex();
}

void FldStorage::RecreateIndex() {
    if (!mIndex) return;
    const bool wasOpen = mIndex->get_IsOpen();
    DiscardIndex(false, true);
    MakeIndex(false, 0);
    if (wasOpen && mIndex) mIndex->Open();
}

void FldStorage::RebuildIndex() {
    const u32 style = mIndex ? mIndex->get_ID() : 0;
    DropIndex();
    MakeIndex(false, style);
    try {
        FindWithIndexHelper(mField, mIndex, nullptr);
    } catch (...) {
        // A half-built index would not agree with the values; the indexed bit stays for EnsureIndex.
        DropIndex();
        throw;
    }
}

void FldStorage::Reindex() {
    if (!(mFlags & kFldIndexed)) return;
    const String place = Join({TableName(mField), String(u"."), mField->get_Name()});
    if (gWarningsMode.get() != 0) LogWarning("Reindex of", place.c_str(), false);
    try {
        const u32 style = mIndex ? mIndex->get_ID() : 0;
        {
            DiagnoseStepGuard diagnose;
            DropIndex();
            MakeIndex(false, style);
        }
        FindWithIndexHelper(mField, mIndex, nullptr);
    } catch (...) {
        String text = place;
        try {
            throw;
        } catch (xException& e) {
            text = Join({place, String(u" \""), e.get_ErrorString(), String(u"\"")});
        } catch (...) {
            LogIgnored("rebuilding an index");
        }
        // The database must open when one index cannot be rebuilt; the indexed bit stays so
        // EnsureIndex can try again.
        try {
            DiagnoseStepGuard diagnose;
            DropIndex();
        } catch (...) {
            LogIgnored("dropping an index that could not be rebuilt");
        }
        mIndex = nullptr;
        if (gWarningsMode.get() != 0) LogWarning("Unexpected Exception on Reindex of", text.c_str(), true);
    }
}

u32 FldStorage::SettleIndexStyleAndName(u32 style, String* name) {
    I_Database* db = Database();
    if (style == 0 && db) style = db->get_DefaultIndexStyle(get_IsTemporary());
    String indexName = mField->get_IndexName();
    if (indexName.isEmpty()) {
        indexName = Join({TableName(mField), String(u"_"), mField->get_Name(), String(u"_idx")});
        if (db && db->HasIndexNamed(indexName)) indexName = db->MakeUniqueIndexName(indexName, style);
        mField->put_IndexName(indexName);
    }
    if (name) *name = indexName;
    return style;
}

void FldStorage::MakeIndex(bool forIndexWrite, u32 style) {
    if (!(mFlags & kFldIndexed) || mIndex || !mTableStorage) return;
    smart_ptr<I_File> file =
        mTableStorage->MakeFile(kFileKindIndex, mField->get_ID(), 0, forIndexWrite, get_IsTemporary());
    if (!file) return;
    mField->PrepareFile(file.get());
    I_Converter* converter = mField->get_IndexConverter();
    String name;
    style = SettleIndexStyleAndName(style, &name);
    // Seam: index style objects come with the database; the string kinds take their defaults.
    mIndex = smart_ptr<I_Index>(CreateIndex(mField->GetIndexKind(false), smart_ptr<I_Field>(mField),
                                            mField->get_Value(), file, style, name, nullptr, converter));
    if (mIndex)
        if (I_Database* db = Database()) db->RegisterIndex(mIndex.get());
}

void FldStorage::CreateTemporaryIndex() {
    if (!(mFlags & kFldIndexed) || mIndex || !mTableStorage) return;
    smart_ptr<I_File> file = mTableStorage->MakeFile(kFileKindIndex, mField->get_ID(), 0, true, true);
    if (!file) return;
    I_Database* db = Database();
    const u32 style = db ? db->get_DefaultIndexStyle(true) : 0;
    const String name(("tmp_index_" + std::to_string(style)).c_str());
    mIndex =
        smart_ptr<I_Index>(CreateIndex(mField->GetIndexKind(false), smart_ptr<I_Field>(mField), mField->get_Value(),
                                       file, style, name, nullptr, mField->get_IndexConverter()));
}

void FldStorage::FindWithIndexHelper(I_Field* field, smart_ptr<I_Index> index, smart_ptr<I_Set> selection) {
    if (!field || !index) return;
    // A stored field's new index is built in one run from its values (sorted pairs or batches).
    auto* stored = QueryInterfaceAs<I_FieldEx>(field, iid::I_FieldEx);
    if (stored && !selection && !index->get_IsOpen() && !stored->get_IsMethod()) {
        BuildFieldIndex(stored, index, nullptr);
        return;
    }
    if (!index->get_IsOpen()) index->Create();
    I_Table* table = field->get_Table();
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    if (!storage || storage->get_RecordCount() == 0) return;
    smart_ptr<I_RowSet> rows;
    smart_ptr<I_SetIterator> it;
    if (selection) {
        it = selection->MakeNewIterator();
    } else {
        rows = storage->get_Selection();
        if (!rows) return;
        it = rows->MakeNewIterator();
    }
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        field->ReadValue(r, value.get());
        index->AddRecord(value.get(), r);
    }
}

// ---------------------------------------------------------------- FldStorage_Bool

void FldStorage_Bool::CreateFiles() {
    if ((mFlags & kFldMethod) || mValueFile || !mTableStorage) return;
    smart_ptr<I_File> file = mTableStorage->MakeFile(kFileKindValues, mField->get_ID(), 0, false, get_IsTemporary());
    if (!file) return;
    mField->PrepareFile(file.get());
    mValueFile = smart_ptr<LogicalFile_Imp>(new FileOfBits(file, 0));
}

void FldStorage_Bool::MakeIndex(bool, u32 style) {
    // Only the style and the name: a boolean field never holds an index object.
    SettleIndexStyleAndName(style, nullptr);
}

}  // namespace brik
