#include "TableStorage/TableStorage.h"
#include "TableStorage/TableStorage_Indirect.h"

#include <cstring>
#include <exception>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/File.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "Locks/NamedLocks.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Streams/I_Stream.h"
#include "Structure_Storage/DbStorage/I_DatabaseStorage.h"
#include "Interfaces/I_FldStorage.h"

namespace brik {

namespace {

// Diagnose workers read headers and bitmaps one at a time.
class DiagnoseGuard {
  public:
    DiagnoseGuard() {
        if (gIsThisDiagnoseMTThread.get()) {
            mLock = &GetDiagnoseMTLock();
            mLock->lock();
        }
    }
    ~DiagnoseGuard() {
        if (mLock) mLock->unlock();
    }
    DiagnoseGuard(const DiagnoseGuard&) = delete;
    DiagnoseGuard& operator=(const DiagnoseGuard&) = delete;

  private:
    Thread_Mutex_Win* mLock = nullptr;
};

u32 BitmapBytes(u32 records) { return records / 8 + (records % 8 ? 1 : 0); }

}  // namespace

// ---------------------------------------------------------------- TableStorage_Imp

TableStorage_Imp::TableStorage_Imp(I_Table* table, u32 tableKind, u32 storageType)
    : mTable(table), mTableKind(tableKind), mStorageType(storageType) {
    if (mStorageType == kTableStorage_Default && mTable) {
        if (I_DatabaseStorage* storage = DatabaseStorage()) mStorageType = storage->get_StorageType();
    }
}

I_DatabaseStorage* TableStorage_Imp::DatabaseStorage() const {
    if (!mTable) return nullptr;
    I_Database* database = mTable->get_Database();
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(database, iid::I_DatabaseEx);
    return ex ? ex->get_Storage() : nullptr;
}

void TableStorage_Imp::ForEachField(const std::function<void(I_Field*)>& f) const {
    if (!mTable) return;
    const u16 count = mTable->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> field = mTable->get_Field(i);
        if (field) f(field.get());
    }
}

template <class F>
void TableStorage_Imp::ForEachFieldStorage(F&& f) const {
    ForEachField([&](I_Field* field) {
        if (I_FldStorage* storage = field->get_FldStorage()) f(storage);
    });
}

void TableStorage_Imp::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular table");
}

int TableStorage_Imp::VolumeSlotOf(u16 kind, bool systemTable, bool temporaryPlace) {
    switch (kind) {
        case 0:
        case 2:
        case 11:
        case 13:
        case 14:
        case 16:
            return -1;
        default:
            if (kind > kFileKindFullText) return -1;
    }
    if (kind == kFileKindLocks) return kSlotTemporary;
    const bool index = kind == kFileKindIndex || kind == kFileKindSortMap || kind == kFileKindCompoundIndex ||
                       kind == kFileKindFullText;
    if (systemTable) return index ? kSlotIndexes : kSlotDescription;
    if (temporaryPlace) return kSlotTemporary;
    if (index) return kSlotIndexes;
    if (kind == kFileKindSegments) return kSlotBlobs;
    return kSlotData;
}

smart_ptr<I_File> TableStorage_Imp::MakeFile(u16 kind, u16 id, u32 storageType, bool forIndexWrite,
                                             bool temporary) {
    const u32 type = storageType != kTableStorage_Default ? storageType : mStorageType;
    if (type == kTableStorage_RAM) return smart_ptr<I_File>(new File_RAM());
    if (type != kTableStorage_Disk && !(storageType == kTableStorage_Default && mStorageType == kTableStorage_Default))
        return nullptr;
    const u32 tableID = mTable ? mTable->get_ID() : 0;
    const bool temporaryPlace = static_cast<i32>(tableID) < 0 || temporary;
    const int slot = VolumeSlotOf(kind, get_IsSystem(), temporaryPlace);
    if (slot < 0) return nullptr;
    I_DatabaseStorage* storage = DatabaseStorage();
    if (!storage) return nullptr;
    const bool index = kind == kFileKindIndex || kind == kFileKindSortMap || kind == kFileKindCompoundIndex ||
                       kind == kFileKindFullText;
    smart_ptr<I_Volume> volume = storage->get_Volume(static_cast<u16>(slot), index && forIndexWrite);
    if (!volume) return nullptr;
    return volume->CreateEmbeddedFile(MakeStorageFileName(tableID, kind, id));
}

void TableStorage_Imp::DeleteData() {
    ForEachFieldStorage([](I_FldStorage* s) { s->DeleteFiles(); });
    ThrowOutOwn();
}

void TableStorage_Imp::Create() {
    GlobalEngineLocker lock;
    CreateOwn();
    ForEachFieldStorage([](I_FldStorage* s) { s->Create(); });
}

void TableStorage_Imp::Open() {
    GlobalEngineLocker lock;
    try {
        OpenOwn();
        ForEachFieldStorage([](I_FldStorage* s) { s->Open(); });
    } catch (...) {
        // Half open would be taken for open: fields past the failing one have no files to read.
        IgnoreErrors("closing a table storage that did not open", [&] { Close(); });
        throw;
    }
}

void TableStorage_Imp::Close() {
    GlobalEngineLocker lock;
    if (mTable) mTable->CloseCompoundIndexes();
    ForEachFieldStorage([](I_FldStorage* s) { s->Close(); });
    if (mTable) {
        const u32 keyValues = mTable->get_KeyValueCount();
        for (u32 i = 1; i <= keyValues; ++i)
            if (I_Storage* kv = mTable->get_KeyValue(i)) kv->Close();
    }
    CloseOwn();
}

void TableStorage_Imp::Flush() {
    GlobalEngineLocker lock;
    FlushOwn();
    ForEachFieldStorage([](I_FldStorage* s) { s->Flush(); });
    if (!mTable) return;
    const u32 keyValues = mTable->get_KeyValueCount();
    for (u32 i = 1; i <= keyValues; ++i)
        if (I_Storage* kv = mTable->get_KeyValue(i)) kv->Flush();
    const u32 compounds = mTable->get_CompoundIndexCount();
    for (u32 i = 1; i <= compounds; ++i)
        if (I_Storage* index = mTable->get_CompoundIndex(i)) index->Flush();
}

void TableStorage_Imp::ThrowOut() {
    GlobalEngineLocker lock;
    ForEachFieldStorage([](I_FldStorage* s) { s->ThrowOut(); });
    ThrowOutOwn();
}

// ---------------------------------------------------------------- header accessor

// Holds the header for reading or writing: the outermost acquisition decodes the three fields,
// its release encodes them again when it was for writing.
class TableStorage_Separate::Header {
  public:
    Header(const TableStorage_Separate& owner, bool write)
        : mOwner(const_cast<TableStorage_Separate&>(owner)), mExceptions(std::uncaught_exceptions()) {
        if (mOwner.mNesting++ != 0) return;
        mOwner.mWriteMode = write;
        FileOfBits* file = mOwner.mRecordFile.get();
        // Only this storage writes the header: what it decoded last stays true while the file is open.
        if (file && mOwner.mHeaderKnown) return;
        if (file && file->get_Length() >= 16) {
            const u32 count = file->Read_ulong(0);
            const u32 physical = file->Read_ulong(4);
            // A bitmap shorter than the physical count, or more records than ids, is a damaged
            // header: new ids would be drawn from it and written far past the file.
            if (count > physical || file->get_Length() < 16 + u64(BitmapBytes(physical))) {
                mOwner.mNesting = 0;
                mOwner.mHeaderKnown = false;
                ThrowCorrupted(mOwner, count, physical, file->get_Length());
            }
            mOwner.mCount = count;
            mOwner.mPhysical = physical;
            mOwner.mReserved = file->Read_ullong(8);
            mOwner.mHeaderKnown = file->get_IsOpen();
        } else {
            mOwner.mCount = mOwner.mPhysical = 0;
            mOwner.mReserved = 0;
        }
    }
    ~Header() noexcept(false) {
        if (--mOwner.mNesting != 0 || !mOwner.mWriteMode) return;
        FileOfBits* file = mOwner.mRecordFile.get();
        if (!file) return;
        if (std::uncaught_exceptions() > mExceptions) {
            try {
                Store(file);
            } catch (...) {
                mOwner.mHeaderKnown = false;
            }
            return;
        }
        try {
            Store(file);
        } catch (...) {
            // What the file holds is not known any more: the next acquisition reads it again.
            mOwner.mHeaderKnown = false;
            throw;
        }
    }
    Header(const Header&) = delete;
    Header& operator=(const Header&) = delete;

  private:
    [[noreturn]] static void ThrowCorrupted(const TableStorage_Separate& owner, u32 count, u32 physical, u64 length) {
        std::string name;
        try {
            if (owner.mTable) name = owner.mTable->get_Name().getBufferUtf8();
        } catch (const xException&) {
            LogIgnored("reading a table's name for an error");
        }
        const std::string text = "table " + name + ": record count " + std::to_string(count) + ", physical record count " +
                                 std::to_string(physical) + ", record file of " + std::to_string(length) + " bytes";
        ThrowInternalError(ERR_INTERNAL_DATA_CORRUPTED, __FILE__, "brik::TableStorage_Separate::Header", __LINE__,
                           text.c_str());
    }

    // The three fields in one write: the header changes with every added record, and a positioned
    // write through the page cache costs a page lookup each.
    void Store(FileOfBits* file) {
        u32 count = mOwner.mCount;
        u32 physical = mOwner.mPhysical;
        u64 reserved = mOwner.mReserved;
        if (file->get_NeedByteSwap()) {
            count = __builtin_bswap32(count);
            physical = __builtin_bswap32(physical);
            reserved = __builtin_bswap64(reserved);
        }
        char bytes[16];
        std::memcpy(bytes, &count, 4);
        std::memcpy(bytes + 4, &physical, 4);
        std::memcpy(bytes + 8, &reserved, 8);
        file->Write(bytes, 0, 16);
    }

    TableStorage_Separate& mOwner;
    int mExceptions;
};

// ---------------------------------------------------------------- TableStorage_Separate

TableStorage_Separate::TableStorage_Separate(I_Table* table, u32 tableKind, u32 storageType)
    : TableStorage_Imp(table, tableKind, storageType) {}

TableStorage_Separate::~TableStorage_Separate() = default;

void TableStorage_Separate::MakeRecordFileObject() const {
    if (mRecordFile) return;
    const_cast<TableStorage_Separate*>(this)->mRecordFile = nullptr;
    smart_ptr<I_File> file =
        const_cast<TableStorage_Separate*>(this)->MakeFile(kFileKindValues, 0, kTableStorage_Default, false, false);
    if (file) mRecordFile = smart_ptr<FileOfBits>(new FileOfBits(file, 16));
}

bool TableStorage_Separate::get_Exists() const {
    GlobalEngineLocker lock;
    if (mTable && mTable->get_MadeWhileDatabaseClosed()) MakeRecordFileObject();
    return mRecordFile && mRecordFile->get_Exists();
}

bool TableStorage_Separate::get_IsOpen() const {
    GlobalEngineLocker lock;
    return mRecordFile && mRecordFile->get_IsOpen();
}

bool TableStorage_Separate::get_IsReadOnly() const {
    GlobalEngineLocker lock;
    if (!mRecordFile) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited table");
    return mRecordFile->get_IsReadOnly();
}

u64 TableStorage_Separate::get_Size() const {
    GlobalEngineLocker lock;
    DiagnoseGuard diagnose;
    u64 size = mRecordFile ? mRecordFile->get_Size() : 0;
    ForEachField([&](I_Field* field) { size += field->get_Size(); });
    if (mTable) {
        const u32 compounds = mTable->get_CompoundIndexCount();
        for (u32 i = 1; i <= compounds; ++i)
            if (I_Storage* index = mTable->get_CompoundIndex(i)) size += index->get_Size();
        const u32 keyValues = mTable->get_KeyValueCount();
        for (u32 i = 1; i <= keyValues; ++i)
            if (I_Storage* kv = mTable->get_KeyValue(i)) size += kv->get_Size();
    }
    return size;
}

u32 TableStorage_Separate::get_RecordCount() const {
    DiagnoseGuard diagnose;
    Header header(*this, false);
    return mCount;
}

u32 TableStorage_Separate::get_PhysicalRecordCount() const {
    DiagnoseGuard diagnose;
    Header header(*this, false);
    return mPhysical;
}

bool TableStorage_Separate::get_RecordExists(REC_ID r) const {
    DiagnoseGuard diagnose;
    return mRecordFile && mRecordFile->get_Bit(r);
}

smart_ptr<Lock_File> TableStorage_Separate::get_LockFile(bool create) {
    if (!mLockFile && create) {
        smart_ptr<I_File> file = MakeFile(kFileKindLocks, 0, kTableStorage_Default, false, false);
        if (file) mLockFile = smart_ptr<Lock_File>(new Lock_File(file));
    }
    return mLockFile;
}

REC_ID TableStorage_Separate::NewRecID() {
    RequireRecordFile();
    Header header(*this, false);
    if (mCount >= mPhysical) {
        mAppend = true;
        return mPhysical + 1;
    }
    const REC_ID hole = mRecordFile->FindFirstClear();
    // A bitmap that shows no hole below the physical count goes on at the end.
    if (hole == 0 || hole > mPhysical) {
        mAppend = true;
        return mPhysical + 1;
    }
    mAppend = false;
    return hole;
}

void TableStorage_Separate::MarkRecord(REC_ID r) {
    RequireRecordFile();
    if (r == 0) return;
    Header header(*this, true);
    // The physical count follows the record itself, not an earlier NewRecID whose insert failed.
    // Bits above the physical count are clear.
    if (r > mPhysical || !mRecordFile->get_Bit(r)) {
        mRecordFile->put_Bit(r, true);
        ++mCount;
    }
    if (r > mPhysical) mPhysical = r;
    mAppend = false;
}

REC_ID TableStorage_Separate::RemoveRecord(REC_ID r) {
    RequireRecordFile();
    Header header(*this, true);
    // A record that does not exist changes nothing.
    if (mCount == 0 || r == 0 || r > mPhysical || !mRecordFile->get_Bit(r)) return 0;
    ForEachField([&](I_Field* field) { field->OnRecordRemoved(r); });
    const u32 count = mCount;
    const u32 physical = mPhysical;
    try {
        mRecordFile->put_Bit(r, false);
        --mCount;
        if (count == 1) {
            TruncateTail(r);
            return 0;
        }
        if (r == physical) {
            TruncateTail(r);
            return mPhysical;
        }
        mRecordFile->SetPosition(r);
        return mRecordFile->FindNext();
    } catch (...) {
        mCount = count;
        mPhysical = physical;
        try {
            mRecordFile->put_BitCount(physical, false);
            mRecordFile->put_Bit(r, true);
        } catch (...) {
            LogIgnored("restoring a record file's bits after a failure");
        }
        throw;
    }
}

void TableStorage_Separate::RequireRecordFile() const {
    if (!mRecordFile || !mRecordFile->get_IsOpen()) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, "");
}

void TableStorage_Separate::TruncateTail(REC_ID r) {
    mRecordFile->SetPosition(r);
    const REC_ID before = mRecordFile->FindPrev();
    ForEachFieldStorage([&](I_FldStorage* s) { s->SetRecordCount(before); });
    mRecordFile->put_Length(16 + u64(BitmapBytes(before)));
    mPhysical = before;
}

REC_ID TableStorage_Separate::FirstRecID() {
    if (!mRecordFile) return 0;
    mRecordFile->SetPosition(0);
    return mRecordFile->FindNext();
}

REC_ID TableStorage_Separate::LastRecID() { return mRecordFile ? mRecordFile->FindLast() : 0; }

REC_ID TableStorage_Separate::NextRecID() { return mRecordFile ? mRecordFile->FindNext() : 0; }

REC_ID TableStorage_Separate::PrevRecID() { return mRecordFile ? mRecordFile->FindPrev() : 0; }

REC_ID TableStorage_Separate::GoToRecID(REC_ID r) {
    if (r == 0 || !mRecordFile || !mRecordFile->get_Bit(r)) return 0;
    mRecordFile->SetPosition(r);
    return r;
}

smart_ptr<I_RowSet> TableStorage_Separate::get_Selection() const {
    DiagnoseGuard diagnose;
    if (!mRecordFile) return MakeNewRowSet(nullptr);
    Header header(*this, false);
    smart_ptr<BitSet> bits = mRecordFile->ToBitSet();
    if (!bits) bits = smart_ptr<BitSet>(new BitSet(mPhysical));
    bits->put_MaxValue(mPhysical);
    return MakeNewRowSet(smart_ptr<I_Set>(bits.get()));
}

void TableStorage_Separate::Truncate(u32 n) {
    RequireRecordFile();
    Header header(*this, true);
    if (n >= mPhysical && n != 0) return;
    mRecordFile->put_BitCount(n, false);
    if (n % 8 != 0) {
        // Bits above n in the last byte go too.
        const u64 last = 16 + u64(n / 8);
        const u8 byte = mRecordFile->Read_uchar(last);
        mRecordFile->Write_uchar(last, static_cast<u8>(byte & ((1u << (n % 8)) - 1)));
        mRecordFile->put_Length(mRecordFile->get_Length());
    }
    u32 count = 0;
    REC_ID last = 0;
    mRecordFile->SetPosition(0);
    for (REC_ID r = mRecordFile->FindNext(); r != 0; r = mRecordFile->FindNext()) {
        ++count;
        last = r;
    }
    mCount = count;
    mPhysical = last;
    if (BitmapBytes(last) != BitmapBytes(n)) mRecordFile->put_Length(16 + u64(BitmapBytes(last)));
    ForEachFieldStorage([&](I_FldStorage* s) { s->SetRecordCount(last); });
}

void TableStorage_Separate::FillAll(u32 n) {
    RequireRecordFile();
    Header header(*this, true);
    mRecordFile->put_Length(16);
    mRecordFile->put_BitCount(n, true);
    mCount = n;
    mPhysical = n;
}

void TableStorage_Separate::put_RecordCount(u32 n) {
    RequireRecordFile();
    Header header(*this, true);
    mCount = n;
}

bool TableStorage_Separate::Diagnose(I_OStream* stream) {
    u32 physical = 0;
    u64 actual = 0;
    {
        DiagnoseGuard diagnose;
        actual = mRecordFile ? mRecordFile->get_Length() : 0;
        if (!mHeaderKnown && actual >= 16) {
            // Straight from the file: a header the accessor refuses is reported here.
            physical = mRecordFile->Read_ulong(4);
        } else {
            Header header(*this, false);
            physical = mPhysical;
        }
    }
    const u64 expected = 16 + u64(BitmapBytes(physical));
    if (actual == expected) return true;
    if (stream) {
        const std::string text =
            "Error. BitMap should have bytes corresponding to TableHeader.physicalRecCount.\n"
            " We have TableHeader.physicalRecCount = " +
            std::to_string(physical) + "\n Bytes needed 16 + " + std::to_string(BitmapBytes(physical)) + " = " +
            std::to_string(expected) + "\n but we have " + std::to_string(actual) + "\n\n";
        stream->put(text.c_str(), static_cast<i32>(text.size()));
    }
    return false;
}

void TableStorage_Separate::CreateOwn() {
    mHeaderKnown = false;
    MakeRecordFileObject();
    if (!mRecordFile) return;
    mRecordFile->Create();
    mRecordFile->put_Length(16);
    mRecordFile->FillBy(0, 16, 0);
}

void TableStorage_Separate::OpenOwn() {
    mHeaderKnown = false;
    mLockFile = nullptr;
    MakeRecordFileObject();
    if (mRecordFile) mRecordFile->Open();
}

void TableStorage_Separate::CloseOwn() {
    mHeaderKnown = false;
    if (mRecordFile) {
        if (smart_ptr<I_FileIterator> it = mRecordFile->get_FileIterator()) {
            it->Flush();
            it->ReleasePage();
        }
        mRecordFile->Close();
        mRecordFile = nullptr;
    }
    mAppend = false;
    if (mLockFile) {
        // The lock words never outlive the table's close.
        if (smart_ptr<I_FileIterator> it = mLockFile->get_FileIterator()) {
            it->Flush();
            it->ReleasePage();
        }
        if (mLockFile->get_IsOpen()) mLockFile->Close();
        mLockFile->ThrowOut();
        mLockFile = nullptr;
    }
}

void TableStorage_Separate::FlushOwn() {
    if (mRecordFile && mRecordFile->get_IsOpen()) mRecordFile->get_FileIterator()->Flush();
}

void TableStorage_Separate::ThrowOutOwn() {
    mHeaderKnown = false;
    MakeRecordFileObject();
    if (!mRecordFile) return;
    if (smart_ptr<I_FileIterator> it = mRecordFile->get_FileIterator()) {
        it->Flush();
        it->ReleasePage();
    }
    if (mRecordFile->get_IsOpen()) mRecordFile->Close();
    mRecordFile->ThrowOut();
}

// ---------------------------------------------------------------- TableStorage_Solid

TableStorage_Solid::~TableStorage_Solid() {
    mExtra = nullptr;
    mInner = nullptr;
}

bool TableStorage_Solid::get_Exists() const {
    GlobalEngineLocker lock;
    return mInner && mInner->get_Exists();
}

bool TableStorage_Solid::get_IsOpen() const {
    GlobalEngineLocker lock;
    return mInner && mInner->get_IsOpen();
}

bool TableStorage_Solid::get_IsReadOnly() const {
    GlobalEngineLocker lock;
    return mInner && mInner->get_IsReadOnly();
}

void TableStorage_Solid::CreateOwn() {
    if (mInner) mInner->Create();
}
void TableStorage_Solid::OpenOwn() {
    if (mInner) mInner->Open();
}
void TableStorage_Solid::CloseOwn() {
    if (mInner) mInner->Close();
}
void TableStorage_Solid::FlushOwn() {
    if (mInner) mInner->Flush();
}
void TableStorage_Solid::ThrowOutOwn() {
    if (mInner) mInner->ThrowOut();
}

// ---------------------------------------------------------------- factory

I_TableStorage* CreateTableStorage(I_Table* table, u32 tableKind, u32 storageType, u32 storageKind) {
    switch (storageKind) {
        case 1: {
            auto* storage = new TableStorage_Separate(table, tableKind, storageType);
            try {
                storage->MakeRecordFileObject();
            } catch (...) {
                delete storage;
                throw;
            }
            return storage;
        }
        case 2:
            return new TableStorage_Solid(table);
        case 3:
            return new TableStorage_BitSet(table);
        case 4:
            return new TableStorage_ArraySet(table);
        default:
            return nullptr;
    }
}

}  // namespace brik
