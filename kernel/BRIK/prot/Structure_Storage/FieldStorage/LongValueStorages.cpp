#include "Structure_Storage/FieldStorage/LongValueStorages.h"

#include <vector>

#include "Aspects/I_AspectHost.h"
#include "Base/InterfaceIds.h"
#include "Cache/File_Aspect_ByteSwapped.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_FldBlob.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "Sets/RowSet.h"
#include "Structure_Storage/VarCharFile/VarChar_ByteSwapper.h"

namespace brik {

namespace {

// The table's existing records above n, ascending.
std::vector<REC_ID> ExistingRecordsAfter(I_TableStorage* tableStorage, u32 n) {
    std::vector<REC_ID> records;
    smart_ptr<I_RowSet> rows = tableStorage ? tableStorage->get_Selection() : nullptr;
    smart_ptr<I_SetIterator> it = rows ? rows->MakeNewIterator() : nullptr;
    if (!it) return records;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem())
        if (r > n) records.push_back(r);
    return records;
}

// The nulls file of a BLOB-like field sized to n bits by hand: new bits clear (not NULL).
void SizeNullsFile(FileOfBits* nulls, u32 n) {
    const u64 want = u64(nulls->get_HeaderSize()) + n / 8 + (n % 8 ? 1 : 0);
    const u64 length = nulls->get_Length();
    if (length < want) nulls->FillBy(length, want - length, 0);
    else if (length > want) nulls->put_Length(want, true);
}

}  // namespace

String SegmentOwnerName(I_Field* field, I_TableStorage* tableStorage) {
    I_Table* table = tableStorage ? tableStorage->get_Table() : nullptr;
    String name;
    if (table) name = table->get_Name();
    name += String(".");
    if (field) name += field->get_Name();
    return name;
}

namespace {

// The field's segment file, or none when the table makes no file for it.
smart_ptr<SegmentFile> MakeSegmentFile(I_Field* field, I_TableStorage* tableStorage, bool temporary,
                                       u32 segmentSize) {
    smart_ptr<I_File> segments = tableStorage->MakeFile(kFileKindSegments, field->get_ID(), 0, false, temporary);
    if (!segments) return nullptr;
    field->PrepareFile(segments.get());
    return smart_ptr<SegmentFile>(new SegmentFile(segments, segmentSize, SegmentOwnerName(field, tableStorage)));
}

}  // namespace

void AttachVarCharSwapper(VarCharFile* file) {
    smart_ptr<I_File> storage = file ? file->get_FileStorage() : nullptr;
    auto* host = QueryInterfaceAs<I_AspectHost>(storage.get(), iid::I_AspectHost);
    if (!host || host->get_KnownAspectCount() <= kAspectSlot_ByteSwapped) return;
    if (host->get_Aspect(kAspectSlot_ByteSwapped)) host->RemoveAspect(kAspectSlot_ByteSwapped);
    // The host keeps the aspect.
    new File_Aspect_ByteSwapped(host, smart_ptr<I_Page_ByteSwapper>(new VarChar_ByteSwapper(file)));
}

VarCharFile* MakeVarCharFiles(I_Field* field, I_TableStorage* tableStorage, bool temporary,
                              smart_ptr<LogicalFile_Imp>& valueFile, smart_ptr<LogicalFile_Imp>& refFile) {
    smart_ptr<VarCharFile> items(new VarCharFile(valueFile->get_FileStorage()));
    valueFile = smart_ptr<LogicalFile_Imp>(items.get());
    // Its pages follow the volume's byte order like every other var-char file's.
    AttachVarCharSwapper(items.get());
    smart_ptr<I_File> refs =
        tableStorage ? tableStorage->MakeFile(kFileKindVarCharRefs, field->get_ID(), 0, false, temporary) : nullptr;
    if (refs) {
        refFile = smart_ptr<LogicalFile_Imp>(MakeLogicalFileOnRAM(refs));
        items->put_RefFile(refFile.get());
    }
    return items.get();
}

// ---------------------------------------------------------------------------------------------
// BLOBStorage

bool BLOBStorage::get_Exists() const {
    GlobalEngineLocker lock;
    return mDataFile && mDataFile->get_Exists() && mDataFile->get_IsOpen() && FldStorage::get_Exists();
}

u32 BLOBStorage::FieldSegmentSize() const {
    const auto* blob = QueryInterfaceAs<I_FldBlob>(mField, iid::I_FldBlob);
    if (!blob) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "BLOBStorage: a field without segments");
    return blob->get_SegmentSize();
}

void BLOBStorage::CreateFiles() {
    if ((mFlags & kFldMethod) || mValueFile || !mTableStorage) return;
    smart_ptr<I_File> file = mTableStorage->MakeFile(kFileKindValues, mField->get_ID(), 0, false, get_IsTemporary());
    if (!file) return;
    // References only: the value file is not encrypted.
    mValueFile = smart_ptr<LogicalFile_Imp>(MakeLogicalFileOnRAM(file));
    if (mDataFile) return;
    smart_ptr<SegmentFile> segments = MakeSegmentFile(mField, mTableStorage, get_IsTemporary(), FieldSegmentSize());
    if (segments) mDataFile = smart_ptr<LogicalFile_Imp>(segments.get());
}

void BLOBStorage::RenameFiles() {
    FldStorage::RenameFiles();
    if ((mFlags & kFldMethod) || !mDataFile || !mTableStorage) return;
    RenameOne(mDataFile.get(), kFileKindSegments);
}

void BLOBStorage::SetRecordCount(u32 n) {
    if (mValueFile && mDataFile) {
        const u64 length = mValueFile->get_Length();
        const u64 want = u64(n) * 4;
        if (want == length) return;
        if (want < length) {
            if (mTableStorage) {
                SegmentFile* segments = get_SegmentFile();
                if (n == 0) {
                    segments->MakeEmpty();
                } else {
                    for (REC_ID r : ExistingRecordsAfter(mTableStorage, n)) {
                        const u64 at = u64(r - 1) * 4;
                        if (at + 4 > length) break;
                        if (const u32 first = mValueFile->Read_ulong(at)) segments->DeleteRecord(first);
                    }
                }
            }
            mValueFile->put_Length(want, true);
        } else {
            mValueFile->FillBy(length, want - length, 0);
        }
    }
    if (mNullsFile) SizeNullsFile(mNullsFile.get(), n);
}

// ---------------------------------------------------------------------------------------------
// BinaryExStorage

BinaryExStorage::BinaryExStorage(smart_ptr<I_Field> field, smart_ptr<I_TableStorage> tableStorage, u16 flags,
                                 u32 segmentSize)
    : FldStorage(std::move(field), std::move(tableStorage), flags), mSegmentSize(segmentSize) {}

bool BinaryExStorage::get_Exists() const {
    GlobalEngineLocker lock;
    for (const LogicalFile_Imp* f : {mDataFile.get(), mExtraFile.get()})
        if (!f || !f->get_Exists() || !f->get_IsOpen()) return false;
    return FldStorage::get_Exists();
}

void BinaryExStorage::Close() {
    GlobalEngineLocker lock;
    mVarCharFile = nullptr;
    mSegmentFile = nullptr;
    FldStorage::Close();
}

void BinaryExStorage::CreateFiles() {
    FldStorage::CreateFiles();
    if (mFlags & kFldMethod) return;
    if (mValueFile && !mVarCharFile)
        mVarCharFile = MakeVarCharFiles(mField, mTableStorage, get_IsTemporary(), mValueFile, mDataFile);
    if (!mExtraFile && mTableStorage) {
        smart_ptr<SegmentFile> file = MakeSegmentFile(mField, mTableStorage, get_IsTemporary(), mSegmentSize);
        if (!file) return;
        mSegmentFile = file.get();
        mExtraFile = smart_ptr<LogicalFile_Imp>(file.get());
    }
}

void BinaryExStorage::RenameFiles() {
    FldStorage::RenameFiles();
    if ((mFlags & kFldMethod) || !mTableStorage) return;
    if (mDataFile) RenameOne(mDataFile.get(), kFileKindVarCharRefs);
    if (mExtraFile) RenameOne(mExtraFile.get(), kFileKindSegments);
}

void BinaryExStorage::SetRecordCount(u32 n) {
    // The items name the long values: read them before they are cut, or the chains stay taken.
    if (mSegmentFile && mTableStorage) {
        if (n == 0) {
            mSegmentFile->MakeEmpty();
        } else {
            std::vector<u32> chains;
            for (REC_ID r : ExistingRecordsAfter(mTableStorage, n))
                if (const u32 first = mField->get_ItemSegmentRecord(r)) chains.push_back(first);
            for (u32 first : chains) mSegmentFile->DeleteRecord(first);
        }
    }
    if (mVarCharFile) mVarCharFile->SetRecordCount(n);
    if (mNullsFile) mNullsFile->put_BitCount(n, true);
}

}  // namespace brik
