#include "Structure/Fields/ZField_Blob.h"
#include "Structure/Fields/FieldStorageMaker.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Exceptions/IgnoredErrors.h"
#include "Files/File.h"
#include "Interfaces/I_File_Embedded.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Services/Logs/KernelLogs.h"
#include "Sets/RowSet.h"
#include "Streams/I_Stream.h"
#include "Structure/Fields/FieldSchemaRule.h"
#include "Structure_Storage/FieldStorage/FldStorageMaster.h"
#include "Structure_Storage/FieldStorage/LongValueStorages.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

void PutText(I_OStream* stream, const String& text) {
    if (stream) stream->put(text.c_str(), static_cast<i32>(text.length()));
}

String Number(u64 n) { return String(std::to_string(n).c_str()); }

// Every live record of the table, ascending.
std::vector<REC_ID> LiveRecords(I_TableStorage* ts) {
    std::vector<REC_ID> records;
    smart_ptr<I_RowSet> rows = ts ? ts->get_Selection() : nullptr;
    smart_ptr<I_SetIterator> it = rows ? rows->MakeNewIterator() : nullptr;
    if (!it) return records;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) records.push_back(r);
    return records;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Compressed chains

void ReadCompressedData(SegmentFile& file, I_Compressor& compressor, u32 first, char* buffer, u32 uncompressedLength) {
    file.LoadHeader();
    u32 rest = file.get_RecordLength(first);
    if (rest == 0) return;
    // Finalised on every way out; an exception already on its way is not replaced.
    CleanupGuard scope("finishing a compressor", [&] { compressor.FinalizeUncompress(); });
    compressor.PrepareUncompress(buffer, uncompressedLength);
    char* window = static_cast<char*>(compressor.get_Buffer());
    const u32 windowSize = compressor.get_BufferSize();
    u32 n = std::min(windowSize, rest);
    if (uncompressedLength >= kStreamingThreshold) {
        const u32 stored = rest;
        SegmentCursor cursor{first, 0};
        u32 offset = 0;
        while (n > 0) {
            if (u64(offset) + n > stored) {
                ThrowInternalError(ERR_INTERNAL_EMBFILE_EOF, "sources\\ZKernel\\BRIK\\prot\\Structure\\Fields\\BRIK_ZBLOB",
                                   "brik::ReadCompressedData", __LINE__, file.get_OwnerName().c_str());
            }
            file.ReadRecord_SerialAccess(window, n, offset, cursor);
            compressor.Uncompress(n);
            compressor.ResetBuffer(false);
            rest -= n;
            offset += n;
            n = std::min(windowSize, rest);
        }
    } else {
        std::vector<char> stored(rest);
        file.ReadRecord(stored.data(), rest, first);
        u32 at = 0;
        while (n > 0) {
            std::memcpy(window, stored.data() + at, n);
            compressor.Uncompress(n);
            compressor.ResetBuffer(false);
            at += n;
            rest -= n;
            n = std::min(windowSize, rest);
        }
    }
    scope.Finish();
}

u32 WriteCompressedData(SegmentFile& file, I_Compressor& compressor, const char* buffer, u32 length, u32& first) {
    if (length == 0) return 0;
    file.LoadHeader();
    CleanupGuard scope("finishing a compressor", [&] { compressor.FinalizeCompress(); });
    compressor.PrepareCompress(buffer, length);
    const char* window = static_cast<const char*>(compressor.get_Buffer());
    u32 written = 0;
    u32 chain = 0;
    if (length >= kStreamingThreshold) {
        // Always into a new chain: the old value stays readable until the new one is whole.
        SegmentCursor cursor;
        try {
            for (u32 c = compressor.Compress(); c > 0; c = compressor.Compress()) {
                file.WriteRecord_SerialAccess(window, c, written, cursor);
                if (chain == 0) chain = file.get_FirstSegment(cursor.segment);
                compressor.ResetBuffer(true);
                written += c;
            }
        } catch (...) {
            if (chain != 0) {
                IgnoreErrors("deleting a half-written compressed value", [&] { file.DeleteRecord(chain); });
            }
            throw;
        }
        if (first != 0) file.DeleteRecord(first);
    } else {
        std::vector<char> out;
        out.reserve(compressor.EstimateMaxCompressedBytesFor(length));
        for (u32 d = compressor.Compress(); d > 0; d = compressor.Compress()) {
            out.insert(out.end(), window, window + d);
            compressor.ResetBuffer(true);
        }
        written = static_cast<u32>(out.size());
        chain = file.WriteRecord(out.data(), written, first);
    }
    first = chain;
    file.put_UncompressedLength(first, length);
    file.put_IsCompressed(first, true);
    scope.Finish();
    return written;
}

// ---------------------------------------------------------------------------------------------
// ZBlob: set-up

ZBlob::~ZBlob() {
    if (get_Table() && mOwnsCurrent) {
        try {
            WarnOrphanData();
            FreeNewData();
        } catch (...) {
            LogIgnored("freeing a BLOB's unsaved data");
        }
    }
}

String ZBlob::get_TypeString(const char* locale) const { return TypeCode2String(mType, locale); }

smart_ptr<I_PropertyContainer> ZBlob::get_Properties() const {
    GlobalEngineLocker lock;
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(mSegmentSize)));
    return properties;
}

void ZBlob::CreateValues(u32, u16, I_PropertyContainer*) {
    I_Value* value = internal::CreateValue(kTypeBLOB, 1);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    mValue->put_IsNull(true);
    mOldValue = mValue->Clone(false);
    mOldValue->put_IsNull(true);
}

// Every class of the family keeps a u32 reference per record: the master of the BLOB type.
void ZBlob::CreateStorageMaster() {
    if (mMaster || !mStorage) return;
    mMaster = smart_ptr<I_FldStorageMaster>(MakeFldStorageMaster(kTypeBLOB, get_Nullable(), get_IsMethod(),
                                                                 smart_ptr<I_FldStorage>(mStorage.get())));
}

void ZBlob::FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    const bool hadCompressor = mCompressor != nullptr;
    FinishConvert(table, type, flags, properties);
    // A table whose files are open already has records to compress.
    if (!hadCompressor && mCompressor && TableStorage() && get_SegmentFile()) CompressAll();
}

// Every class of the family makes its compressor here when the flags ask for one, so data
// written after a conversion are read back the way they were written.
void ZBlob::FinishConvert(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    (void)type;
    if (properties) {
        if (smart_ptr<I_Property> size = properties->get_Property(u"segmentSize"))
            put_SegmentSize(static_cast<u32>(size->get_Long()));
    }
    const u16 computed = ComputeFlags(flags, properties.get());
    BindToTable(table);
    CreateValues(mType, computed, properties.get());
    CreateFldStorage(computed);
    CreateStorageMaster();
    if ((computed & kFldCompressed) && !mCompressor) MakeCompressor();
}

void ZBlob::InitCloned(Field_Imp* source, I_Table* table) {
    GlobalEngineLocker lock;
    Field_Imp::InitCloned(source, table);
    if (auto* blob = dynamic_cast<ZBlob*>(source)) {
        mSegmentSize = blob->mSegmentSize;
        mCompressor = blob->mCompressor;
        mRawCopyMode = blob->mRawCopyMode;
    }
}

void ZBlob::InitClonedValues(Field_Imp*, I_Table*) {
    I_Value* value = internal::CreateValue(kTypeBLOB, 1);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    mValue->put_IsNull(true);
    mOldValue = mValue->Clone(true);
}

void ZBlob::Compact() {
    GlobalEngineLocker lock;
    CompactData();
    Field_Imp::Compact();
}

smart_ptr<I_RowSet> ZBlob::DoFindNulls(smart_ptr<I_RowSet> selection, u32) { return ScanReferences(selection, true); }

smart_ptr<I_RowSet> ZBlob::DoFindNotNulls(smart_ptr<I_RowSet> selection, u32) {
    return ScanReferences(selection, false);
}

// A record is NULL exactly when it names no chain.
smart_ptr<I_RowSet> ZBlob::ScanReferences(const smart_ptr<I_RowSet>& selection, bool nulls) {
    smart_ptr<BitSet> result = NoneRecords();
    smart_ptr<I_Set> records = SelectionOrAll(selection);
    if (records && !records->get_IsEmpty()) {
        smart_ptr<I_SetIterator> it = records->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem())
            if ((StoredReference(r) == 0) == nulls) result->Append(r);
    }
    mStatistics.Increment(1);
    if (result->get_IsEmpty()) return nullptr;
    return MakeNewRowSet(smart_ptr<I_Set>(result.get()));
}

void ZBlob::CreateFldStorage(u16 flags) { MakeFldStorage<BLOBStorage>(flags); }

void ZBlob::MakeCompressor() { mCompressor = smart_ptr<ZipCompressor>(new ZipCompressor(9, 32768)); }

SegmentFile* ZBlob::get_SegmentFile() const {
    auto* storage = dynamic_cast<BLOBStorage*>(mStorage.get());
    return storage ? storage->get_SegmentFile() : nullptr;
}

// The storage's table: for a clone, its source's, whose records the chains belong to.
I_TableStorage* ZBlob::TableStorage() const {
    if (mStorage) return mStorage->get_TableStorage();
    I_Table* table = get_Table();
    return table ? table->get_TableStorage() : nullptr;
}

void ZBlob::SaveSchemaItem() {
    Field_Imp::SaveSchemaItem();
    StoreFieldIntAttribute(this, kFieldAttrSegment, static_cast<i32>(mSegmentSize));
    StoreFieldIntAttribute(this, kFieldAttrCompressed, get_Compressed() ? 1 : 0);
}

void ZBlob::LoadSchemaItem() {
    Field_Imp::LoadSchemaItem();
    LoadBlobSchema();
}

void ZBlob::LoadBlobSchema() {
    u32 number = 0;
    if (ReadFieldIntAttribute(this, kFieldAttrSegment, &number)) mSegmentSize = number;
    if (ReadFieldIntAttribute(this, kFieldAttrCompressed, &number) && number != 0) {
        if (mStorage) mStorage->SetFlags(kFldCompressed);
        if (!mCompressor) MakeCompressor();
    }
}

// ---------------------------------------------------------------------------------------------
// Values and chains

u32 ZBlob::ChainNumber(const I_Value* value) const {
    return value && !value->get_IsNull() ? value->get_ULong() : 0;
}

void ZBlob::SetChain(I_Value* value, u32 chain) const {
    value->put_ULong(chain);
    value->put_IsNull(chain == 0);
}

u32 ZBlob::StoredReference(REC_ID r) const {
    if (!mMaster || r == 0) return 0;
    smart_ptr<I_Value> scratch = mValue->Clone(false);
    mMaster->Read(r, scratch.get());
    return scratch->get_ULong();
}

void ZBlob::WriteReference(REC_ID r, u32 chain) {
    if (!mMaster) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field storage master");
    smart_ptr<I_Value> scratch = mValue->Clone(false);
    SetChain(scratch.get(), chain);
    mMaster->Write(r, scratch.get());
}

void ZBlob::RememberOldData() {
    if (mDirty) return;
    mKeptRecID = get_RecID();
    if (mKeptRecID != 0) mOldValue->Assign(*mValue);
}

// Only a chain this field wrote and no record names yet is new data.
void ZBlob::FreeNewData() {
    const u32 chain = ChainNumber(mValue.get());
    SegmentFile* file = get_SegmentFile();
    if (mOwnsCurrent && chain != 0 && file) file->DeleteRecord(chain);
    mOwnsCurrent = 0;
}

// The old chain goes only when it still is the one stored for the kept record: a value taken
// over from another record never frees that record's data.
u32 ZBlob::FreeOldData(u32 storedAtKept) {
    const u32 old = ChainNumber(mOldValue.get());
    if (old == 0) return 0;
    u32 freed = 0;
    if (get_RecID() == mKeptRecID && mKeptRecID != 0 && storedAtKept == old) {
        if (SegmentFile* file = get_SegmentFile()) file->DeleteRecord(old);
        freed = old;
    }
    SetChain(mOldValue.get(), 0);
    mKeptRecID = 0;
    return freed;
}

void ZBlob::NewDataRule() {
    if (mDirty && mChangeState == 2) FreeNewData();
    else RememberOldData();
}

void ZBlob::WarnOrphanData() {
    const u32 chain = ChainNumber(mValue.get());
    if (!WarningsOn() || chain == 0 || !mOwnsCurrent) return;
    String text(mName);
    text.append(" First segment in chain: ");
    text.append(Number(chain));
    LogWarning("Delete orphan BLOB data ", text.c_str());
}

I_Value* ZBlob::PrepareValueForChange(EValueAccess access) {
    mChangeState = access == kForAdd ? 1 : 2;
    mDirty = 1;
    return mValue.get();
}

void ZBlob::TakeNewChain(u32 chain) {
    SetChain(mValue.get(), chain);
    mOwnsCurrent = chain != 0 ? 1 : 0;
    mChangeState = 2;
    mDirty = 1;
}

u32 ZBlob::WriteChain(const char* data, u32 length) {
    SegmentFile* file = get_SegmentFile();
    if (!file) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "BLOB segment file");
    if (length > 0 && mCompressor) {
        u32 chain = 0;
        WriteCompressedData(*file, *mCompressor, data, length, chain);
        return chain;
    }
    const u32 chain = file->WriteRecord(data, length, 0);
    try {
        file->put_UncompressedLength(chain, 0);
    } catch (...) {
        file->DeleteRecord(chain);
        throw;
    }
    return chain;
}

std::vector<char> ZBlob::ReadChain(u32 chain) const {
    SegmentFile* file = get_SegmentFile();
    if (chain == 0 || !file) return {};
    if (file->get_IsCompressed(chain)) {
        std::vector<char> bytes(file->get_UncompressedLength(chain));
        ZipCompressor compressor(9, 32768);
        ReadCompressedData(*file, mCompressor ? *mCompressor : compressor, chain, bytes.data(),
                           static_cast<u32>(bytes.size()));
        return bytes;
    }
    std::vector<char> bytes(file->get_RecordLength(chain));
    file->ReadRecord(bytes.data(), static_cast<u32>(bytes.size()), chain);
    return bytes;
}

std::vector<char> ZBlob::ReadAll() const {
    std::vector<char> bytes(get_DataSize());
    if (!bytes.empty()) ReadData(bytes.data(), static_cast<u32>(bytes.size()));
    return bytes;
}

void ZBlob::put_IsNull(bool isNull, EValueAccess access) {
    GlobalEngineLocker lock;
    if (mValue->get_IsNull() == isNull) {
        mChangeState = static_cast<u8>(access);
        return;
    }
    // A value becomes non-NULL only by writing data.
    if (!isNull) return;
    if (mDirty && mChangeState == 2) FreeNewData();
    else if (access == kForUpdate) RememberOldData();
    SetChain(mValue.get(), 0);
    mDirty = 1;
    mChangeState = static_cast<u8>(access);
}

void ZBlob::CopyValueFrom(I_Field* other) {
    GlobalEngineLocker lock;
    auto* blob = QueryInterfaceAs<I_FldBlob>(other, iid::I_FldBlob);
    if (!blob) {
        Field_Imp::CopyValueFrom(other);
        return;
    }
    std::vector<char> bytes(blob->get_DataSize());
    if (!bytes.empty()) blob->ReadData(bytes.data(), static_cast<u32>(bytes.size()));
    WriteData(bytes.data(), static_cast<u32>(bytes.size()));
}

void ZBlob::AssignDefault() { put_IsNull(true, kForUpdate); }

void ZBlob::put_Value(smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    if (!value || value->get_IsNull()) {
        put_IsNull(true, kForUpdate);
        return;
    }
    WriteData(value->begin(), value->get_ByteLength());
}

// ---------------------------------------------------------------------------------------------
// Values at a record

void ZBlob::ReadValue(REC_ID r, I_Value* value) const {
    ReadValueCounted(r, value);
    value->put_IsNull(value->get_ULong() == 0);
}

u32 ZBlob::LoadValue(REC_ID r) {
    if (mDirty) {
        WarnOrphanData();
        FreeNewData();
        mDirty = 0;
    }
    mOwnsCurrent = 0;
    ReadValueCounted(r, mValue.get());
    mValue->put_IsNull(mValue->get_ULong() == 0);
    mChangeState = 0;
    mOldValue->Assign(*mValue);
    mKeptRecID = 0;
    return 4;
}

void ZBlob::LoadOldValue(REC_ID r) { ReadValue(r, mOldValue.get()); }

void ZBlob::WriteValue(REC_ID, I_Value*) { CheckEncryptionKey(); }

void ZBlob::StoreValue(REC_ID r) {
    CheckEncryptionKey();
    SegmentFile* file = get_SegmentFile();
    const u32 current = ChainNumber(mValue.get());
    const u32 storedBefore = StoredReference(r);
    // Copy on add: a clean value still names the chain of the record it came from.
    if (!mDirty && current != 0 && file && storedBefore != current) {
        const u32 length = file->get_RecordLength(current);
        const u32 word6 = file->get_UncompressedLength(current);
        const bool compressed = file->get_IsCompressed(current);
        std::vector<char> buffer(std::max<u32>(file->get_SegmentSize(), 1));
        SegmentCursor from{current, 0};
        SegmentCursor to;
        u32 copy = 0;
        try {
            u32 done = 0;
            if (length == 0) {
                copy = file->WriteRecord(nullptr, 0, 0);
            }
            while (done < length) {
                const u32 n = std::min<u32>(static_cast<u32>(buffer.size()), length - done);
                file->ReadRecord_SerialAccess(buffer.data(), n, done, from);
                file->WriteRecord_SerialAccess(buffer.data(), n, done, to);
                if (copy == 0) copy = file->get_FirstSegment(to.segment);
                done += n;
            }
            file->put_UncompressedLength(copy, word6);
            if (compressed) file->put_IsCompressed(copy, true);
        } catch (...) {
            if (copy != 0) file->DeleteRecord(copy);
            throw;
        }
        SetChain(mValue.get(), copy);
    }
    WriteReference(r, ChainNumber(mValue.get()));
    mOwnsCurrent = 0;
    FreeOldData(mKeptRecID == r ? storedBefore : StoredReference(mKeptRecID));
    mChangeState = 0;
    mStatistics.Increment(4);
}

void ZBlob::PrepareForNewRecord() {
    I_TableStorage* ts = TableStorage();
    if (mStorage && ts) mStorage->SetRecordCount(ts->get_PhysicalRecordCount());
    const REC_ID r = get_RecID();
    if (r != 0 && mMaster && StoredReference(r) == 0) WriteReference(r, 0);
    mChangeState = 2;
}

// After a failed deletion the record is blanked: NULL is always written (the chain it named, if
// any, was freed by the deletion or is still named by the record and freed when it goes).
void ZBlob::StoreNullValue(REC_ID r) {
    I_TableStorage* ts = TableStorage();
    if (mStorage && ts) mStorage->SetRecordCount(ts->get_PhysicalRecordCount());
    FreeNewData();
    SetChain(mValue.get(), 0);
    WriteReference(r, 0);
    mChangeState = 2;
}

// A removed record's chain is freed once: the stored reference is the truth; unsaved new data of
// the current record goes too.
void ZBlob::OnRecordRemoved(REC_ID r) {
    SegmentFile* file = get_SegmentFile();
    const u32 stored = StoredReference(r);
    if (file && stored != 0) file->DeleteRecord(stored);
    if (r == get_RecID()) {
        if (ChainNumber(mValue.get()) != stored) FreeNewData();
        mOwnsCurrent = 0;
        SetChain(mValue.get(), 0);
        SetChain(mOldValue.get(), 0);
        mKeptRecID = 0;
        mDirty = 0;
        mChangeState = 0;
    }
    if (stored != 0) WriteReference(r, 0);
}

// ---------------------------------------------------------------------------------------------
// I_FldBlob

u32 ZBlob::get_FirstSegment() const {
    GlobalEngineLocker lock;
    return ChainNumber(mValue.get());
}

u32 ZBlob::get_DataSize() const {
    GlobalEngineLocker lock;
    const u32 chain = ChainNumber(mValue.get());
    SegmentFile* file = get_SegmentFile();
    if (chain == 0 || !file) return 0;
    return file->get_IsCompressed(chain) ? file->get_UncompressedLength(chain) : file->get_RecordLength(chain);
}

u32 ZBlob::get_StoredDataSize() const {
    const u32 chain = ChainNumber(mValue.get());
    SegmentFile* file = get_SegmentFile();
    return chain != 0 && file ? file->get_RecordLength(chain) : 0;
}

u32 ZBlob::ReadData(char* buffer, u32 length) const {
    GlobalEngineLocker lock;
    const u32 chain = ChainNumber(mValue.get());
    SegmentFile* file = get_SegmentFile();
    if (chain == 0 || !file) return 0;
    if (length > 0 && !buffer) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
    if (file->get_IsCompressed(chain)) {
        // The chain is inflated whole; a caller's buffer of another size gets its share.
        const u32 plain = file->get_UncompressedLength(chain);
        if (!mCompressor || length != plain) {
            ZipCompressor compressor(9, 32768);
            std::vector<char> all(plain);
            ReadCompressedData(*file, compressor, chain, all.data(), plain);
            if (length > plain) ThrowInternalError(ERR_INTERNAL_EMBFILE_EOF, __FILE__, "brik::ZBlob::ReadData", __LINE__, file->get_OwnerName().c_str());
            std::memcpy(buffer, all.data(), length);
        } else {
            ReadCompressedData(*file, *mCompressor, chain, buffer, length);
        }
        return length;
    }
    file->ReadRecord(buffer, length, chain);
    return length;
}

u32 ZBlob::ReadStoredData(char* buffer, u32 length) const {
    const u32 chain = ChainNumber(mValue.get());
    SegmentFile* file = get_SegmentFile();
    if (chain == 0 || !file) return 0;
    file->ReadRecord(buffer, length, chain);
    return length;
}

void ZBlob::WriteData(const char* buffer, u32 length) {
    GlobalEngineLocker lock;
    if (!buffer && length != 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
    CheckEncryptionKey();
    if (ChainNumber(mValue.get()) != 0) NewDataRule();
    const u32 chain = WriteChain(buffer, length);
    TakeNewChain(chain);
}

void ZBlob::WriteStoredData(const char* buffer, u32 length, u32 uncompressedLength) {
    CheckEncryptionKey();
    if (ChainNumber(mValue.get()) != 0) NewDataRule();
    SegmentFile* file = get_SegmentFile();
    if (!file) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "BLOB segment file");
    const u32 chain = file->WriteRecord(buffer, length, 0);
    try {
        file->put_UncompressedLength(chain, uncompressedLength);
        if (uncompressedLength != 0) file->put_IsCompressed(chain, true);
    } catch (...) {
        file->DeleteRecord(chain);
        throw;
    }
    TakeNewChain(chain);
}

u32 ZBlob::LoadFirstSegment(REC_ID r) {
    LoadValue(r);
    return ChainNumber(mValue.get());
}

void ZBlob::DeleteData() {
    GlobalEngineLocker lock;
    if (mDirty) {
        FreeNewData();
    } else {
        mKeptRecID = get_RecID();
        if (mKeptRecID != 0) mOldValue->Assign(*mValue);
        mDirty = 1;
    }
    SetChain(mValue.get(), 0);
    mChangeState = 2;
}

void ZBlob::FromFile(I_Location* location) {
    GlobalEngineLocker lock;
    if (!location) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
    smart_ptr<FileWin> file(new FileWin());
    file->put_Location(location->Clone());
    file->Open();
    if (file->get_IsReadOnly()) {
        file->Close();
        throw xOSFileError(ERR_OS_FILE_BUSY, location->get_Path().c_str());
    }
    std::vector<char> bytes;
    try {
        const u64 length = file->get_Length();
        // A file the value's u32 length cannot hold is refused, never stored cut.
        if (length > 0xFFFFFFFFu) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
        bytes.resize(static_cast<size_t>(length));
        u64 done = 0;
        while (done < length) {
            const u32 n = static_cast<u32>(std::min<u64>(length - done, 1u << 30));
            const u32 got = file->Read(bytes.data() + done, done, n);
            if (got == 0) break;
            done += got;
        }
        bytes.resize(static_cast<size_t>(done));
    } catch (...) {
        file->Close();
        throw;
    }
    file->Close();
    CheckEncryptionKey();
    if (ChainNumber(mValue.get()) != 0) NewDataRule();
    TakeNewChain(WriteChain(bytes.data(), static_cast<u32>(bytes.size())));
}

void ZBlob::ToFile(I_Location* location) const {
    GlobalEngineLocker lock;
    if (!location) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
    const std::vector<char> bytes = ReadAll();
    smart_ptr<FileWin> file(new FileWin());
    file->put_Location(location->Clone());
    file->Create();
    try {
        if (!bytes.empty()) file->Write(bytes.data(), 0, static_cast<u32>(bytes.size()));
    } catch (...) {
        file->Close();
        throw;
    }
    file->Close();
}

// Works on the uncompressed bytes: a compressed value is inflated, cut or zero-extended and
// deflated again, so the stored bytes always inflate to the asked length.
void ZBlob::put_DataSize(u32 size) {
    GlobalEngineLocker lock;
    const u32 chain = ChainNumber(mValue.get());
    SegmentFile* file = get_SegmentFile();
    if (chain == 0 || !file) return;
    if (get_DataSize() == size) return;
    std::vector<char> bytes = ReadAll();
    bytes.resize(size, 0);
    const bool compressed = file->get_IsCompressed(chain);
    u32 fresh = 0;
    if (compressed && size > 0) {
        ZipCompressor compressor(9, 32768);
        WriteCompressedData(*file, mCompressor ? *mCompressor : compressor, bytes.data(), size, fresh);
    } else {
        fresh = file->WriteRecord(bytes.data(), size, 0);
        file->put_UncompressedLength(fresh, 0);
        file->put_IsCompressed(fresh, false);
    }
    // The record (or the unsaved new data) now names the new chain; the old one goes after. A
    // chain of another record (a value taken over for an add) stays as it is.
    const REC_ID r = get_RecID();
    if (mOwnsCurrent) {
        SetChain(mValue.get(), fresh);
        file->DeleteRecord(chain);
    } else if (r != 0 && StoredReference(r) == chain) {
        WriteReference(r, fresh);
        if (ChainNumber(mOldValue.get()) == chain) SetChain(mOldValue.get(), fresh);
        SetChain(mValue.get(), fresh);
        file->DeleteRecord(chain);
    } else {
        TakeNewChain(fresh);
    }
}

void ZBlob::put_SegmentSize(u32 size) {
    GlobalEngineLocker lock;
    CheckFieldSchemaWritable(this);
    if (get_SegmentFile()) {
        if (WarningsOn()) {
            String text;
            if (I_Table* table = get_Table()) {
                text.append(table->get_Name());
                text.append(".");
            }
            text.append(mName);
            text.append(". Do not have affect because SegmentFile already exists.");
            LogWarning("ZBlob::put_SegmentSize", text.c_str());
        }
        return;
    }
    mSegmentSize = std::max(size, kSmallestSegmentSize);
    WriteFieldIntAttribute(this, kFieldAttrSegment, static_cast<i32>(mSegmentSize));
}

// Without a segment file nothing is kept, so nothing is to be given back.
bool ZBlob::Compact(u32) {
    GlobalEngineLocker lock;
    SegmentFile* file = get_SegmentFile();
    if (!file) return true;
    file->LoadHeader();
    return file->get_DeletedHead() == 0;
}

void ZBlob::Defragment() { GlobalEngineLocker lock; }

// ---------------------------------------------------------------------------------------------
// Compression

void ZBlob::WriteCompressedAttribute(bool on) {
    WriteFieldIntAttribute(this, kFieldAttrCompressed, on ? 1 : 0);
}

// The passes leave the field's values naming the last record handled: the current record (or
// NULL) is loaded again so later reads and copies see its own data.
void ZBlob::ReloadCurrent() {
    if (mOwnsCurrent) {
        WarnOrphanData();
        FreeNewData();
    }
    const REC_ID r = get_RecID();
    I_TableStorage* ts = TableStorage();
    mDirty = 0;
    mKeptRecID = 0;
    if (r != 0 && ts && ts->get_RecordExists(r)) {
        LoadValue(r);
    } else {
        SetChain(mValue.get(), 0);
        SetChain(mOldValue.get(), 0);
        mChangeState = 0;
    }
}

void ZBlob::put_Compressed(bool compressed) {
    GlobalEngineLocker lock;
    CheckFieldSchemaWritable(this);
    if ((mCompressor != nullptr) == compressed) return;
    if (compressed) {
        MakeCompressor();
        CompressAll();
        if (mStorage) mStorage->SetFlags(kFldCompressed);
    } else {
        DecompressAll();
        mCompressor = nullptr;
        if (mStorage) mStorage->ClearFlags(kFldCompressed);
    }
    WriteCompressedAttribute(compressed);
}

void ZBlob::CompressRecord(REC_ID r) {
    SegmentFile* file = get_SegmentFile();
    if (!file || !mCompressor) return;
    ReadValue(r, mOldValue.get());
    const u32 old = ChainNumber(mOldValue.get());
    if (old == 0 || file->get_IsCompressed(old)) return;
    const u32 length = file->get_RecordLength(old);
    if (length == 0) return;
    std::vector<char> bytes(length);
    file->ReadRecord(bytes.data(), length, old);
    if (mFailAt == r) throw xInternalError(xInternalError::kDefaultCode, "compression stopped");
    // The new chain is complete and named by the record before the old one goes.
    u32 fresh = 0;
    WriteCompressedData(*file, *mCompressor, bytes.data(), length, fresh);
    try {
        SetChain(mValue.get(), fresh);
        WriteReference(r, fresh);
    } catch (...) {
        file->DeleteRecord(fresh);
        throw;
    }
    file->DeleteRecord(old);
}

void ZBlob::DecompressRecord(REC_ID r) {
    SegmentFile* file = get_SegmentFile();
    if (!file) return;
    ReadValue(r, mOldValue.get());
    const u32 old = ChainNumber(mOldValue.get());
    if (old == 0 || !file->get_IsCompressed(old)) return;
    const u32 length = file->get_UncompressedLength(old);
    std::vector<char> bytes(length);
    ZipCompressor compressor(9, 32768);
    ReadCompressedData(*file, mCompressor ? *mCompressor : compressor, old, bytes.data(), length);
    if (mFailAt == r) throw xInternalError(xInternalError::kDefaultCode, "decompression stopped");
    const u32 fresh = file->WriteRecord(bytes.data(), length, 0);
    try {
        file->put_UncompressedLength(fresh, 0);
        SetChain(mValue.get(), fresh);
        WriteReference(r, fresh);
    } catch (...) {
        file->DeleteRecord(fresh);
        throw;
    }
    file->DeleteRecord(old);
}

void ZBlob::CompressAll() {
    I_TableStorage* ts = TableStorage();
    const u32 n = ts ? ts->get_PhysicalRecordCount() : 0;
    for (REC_ID r = 1; r <= n; ++r) {
        try {
            CompressRecord(r);
        } catch (...) {
            for (REC_ID back = r; back-- > 1;) {
                IgnoreErrors("decompressing a record back after a failed compression", [&] { DecompressRecord(back); });
            }
            mCompressor = nullptr;
            if (mStorage) mStorage->ClearFlags(kFldCompressed);
            try {
                WriteCompressedAttribute(false);
                ReloadCurrent();
                if (I_TableStorage* flushed = TableStorage()) flushed->Flush();
            } catch (...) {
                LogIgnored("writing a field's compression flag back");
            }
            throw;
        }
    }
    ReloadCurrent();
    if (I_TableStorage* flushed = TableStorage()) flushed->Flush();
}

void ZBlob::DecompressAll() {
    I_TableStorage* ts = TableStorage();
    const u32 n = ts ? ts->get_PhysicalRecordCount() : 0;
    for (REC_ID r = 1; r <= n; ++r) {
        try {
            DecompressRecord(r);
        } catch (...) {
            for (REC_ID back = r; back-- > 1;) {
                IgnoreErrors("compressing a record back after a failed decompression", [&] { CompressRecord(back); });
            }
            if (mStorage) mStorage->SetFlags(kFldCompressed);
            try {
                WriteCompressedAttribute(true);
                ReloadCurrent();
                if (I_TableStorage* flushed = TableStorage()) flushed->Flush();
            } catch (...) {
                LogIgnored("writing a field's compression flag back");
            }
            throw;
        }
    }
    ReloadCurrent();
    if (I_TableStorage* flushed = TableStorage()) flushed->Flush();
}

// ---------------------------------------------------------------------------------------------
// Maintenance

smart_ptr<BitSet> ZBlob::CollectUsedFirstSegments() {
    SegmentFile* file = get_SegmentFile();
    if (!file) return nullptr;
    file->LoadHeader();
    const u32 count = file->get_SegmentCount();
    if (count == 0) return nullptr;
    smart_ptr<BitSet> used(new BitSet(count));
    for (REC_ID r : LiveRecords(TableStorage())) {
        const u32 w = StoredReference(r);
        if (w != 0 && w <= count && !used->Include(w)) used->Append(w);
    }
    return used;
}

void ZBlob::CompactData() {
    GlobalEngineLocker lock;
    SegmentFile* file = get_SegmentFile();
    if (mDirty || !file) return;
    file->LoadHeader();
    const u32 count = file->get_SegmentCount();
    if (count != 0) {
        smart_ptr<BitSet> used = CollectUsedFirstSegments();
        smart_ptr<BitSet> chains = file->CollectRecordSegments(*used);
        smart_ptr<BitSet> deleted = file->get_DeletedSegments();
        for (u32 i = 1; i <= count; ++i) {
            if (used->Include(i) || chains->Include(i) || deleted->Include(i)) continue;
            SegmentHeader h;
            file->ReadSegmentHeader(i, h);
            if (h.previous == 0) file->FreeChain(i, deleted.get());
        }
    }
    file->CutDeletedTail();
}

void ZBlob::RepairData(bool forced) {
    SegmentFile* file = get_SegmentFile();
    if (!file || (!forced && !IsRepairDue())) return;
    file->LoadHeader();
    const u32 count = file->get_SegmentCount();
    for (REC_ID r : LiveRecords(TableStorage()))
        if (StoredReference(r) > count) WriteReference(r, 0);
    // A deleted list whose head lies past the end cannot be followed; the segment file keeps the
    // means to drop it (its header) to itself, so it is left for the file's own check to report.
    if (I_TableStorage* flushed = TableStorage()) flushed->Flush();
}

namespace {

class BlobRecordFinder : public SegmentRecordFinder {
  public:
    explicit BlobRecordFinder(const std::vector<std::pair<REC_ID, u32>>& refs) : mRefs(refs) {}
    REC_ID FindRecordNaming(u32 id) const override {
        for (const auto& [r, w] : mRefs)
            if (w == id) return r;
        return 0;
    }

  private:
    const std::vector<std::pair<REC_ID, u32>>& mRefs;
};

}  // namespace

bool ZBlob::DiagnoseToStream(I_OStream* stream, u32 level) {
    String title("Field: ");
    title.append(mName);
    title.append(" , type ");
    title.append(get_TypeString("en_US"));
    DiagnoseSection section(stream, static_cast<i32>(level), 3, title);
    if (RequiresEncryptionKey() && !get_IsEncrypted()) {
        String text("Warning! Impossible to diagnose! No valid key provided for root-encrypted field \"");
        text.append(mName);
        text.append("\".\n");
        PutText(stream, text);
        return true;
    }
    bool ok = true;
    SegmentFile* file = get_SegmentFile();
    const std::vector<REC_ID> records = LiveRecords(TableStorage());
    if (file && !records.empty()) {
        file->LoadHeader();
        const u32 count = file->get_SegmentCount();
        BitSet used(count);
        std::vector<std::pair<REC_ID, u32>> refs;
        bool walked = true;
        for (REC_ID r : records) {
            const u32 w = StoredReference(r);
            if (w == 0) continue;
            if (w > count) {
                if (level >= 4) {
                    String text("First Segment ");
                    text.append(Number(w));
                    text.append(" of RecID = ");
                    text.append(Number(r));
                    text.append(" is bigger of the last segment ");
                    text.append(Number(count));
                    text.append("\n");
                    PutText(stream, text);
                }
                walked = false;
                break;
            }
            if (used.Include(w)) {
                if (level >= 4) {
                    String text("\t.RecID: ");
                    text.append(Number(r));
                    text.append(". Segment: ");
                    text.append(Number(w));
                    text.append(". already used in record(s): ");
                    text.append(Number(BlobRecordFinder(refs).FindRecordNaming(w)));
                    text.append(".\n");
                    PutText(stream, text);
                }
                walked = false;
                break;
            }
            used.Append(w);
            refs.emplace_back(r, w);
        }
        ok = walked;
        if (walked) {
            BlobRecordFinder finder(refs);
            ok = file->Diagnose(stream, level, used, &finder);
        }
    }
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

namespace {

I_File_Embedded* BlobEmbeddedOf(LogicalFile_Imp* file) {
    smart_ptr<I_File> storage = file ? file->get_FileStorage() : nullptr;
    return QueryInterfaceAs<I_File_Embedded>(storage.get(), iid::I_File_Embedded);
}

}  // namespace

void ZBlob::PrepareFile(I_File* file) {
    I_File_Embedded* embedded = QueryInterfaceAs<I_File_Embedded>(file, iid::I_File_Embedded);
    if (!embedded) return;
    const u64 kind = (embedded->get_InternalName() >> 32) & 0xFFFF;
    if (kind == kFileKindSegments || kind == kFileKindIndex) ApplyEncryptionToFile(file);
}

void ZBlob::CollectEncryptedFiles(std::vector<smart_ptr<I_File>>& files, bool makeIndex) {
    if (SegmentFile* segments = get_SegmentFile()) files.push_back(segments->get_FileStorage());
    if (!mStorage) return;
    I_Index* index = makeIndex ? mStorage->EnsureIndex(true) : mStorage->get_Index();
    if (auto* logical = dynamic_cast<LogicalFile_Imp*>(index)) files.push_back(logical->get_FileStorage());
}

// Pages still stored under the pair a file had read with it while they are rewritten with the new
// one. Files of a table in memory are never encrypted: nothing to do for them.
void ZBlob::ReencryptSegmentFile() {
    if (I_File_Embedded* values = BlobEmbeddedOf(mStorage ? mStorage->get_ValueFile() : nullptr)) {
        values->put_Encryptor(nullptr, 0);
        values->put_Encryptor(nullptr, 1);
        values->put_EncryptionRequired(false);
        values->RewriteAllPages();
    }
    SegmentFile* segments = get_SegmentFile();
    if (I_File_Embedded* chains = BlobEmbeddedOf(segments)) {
        chains->put_Encryptor(mEncryptor.get(), 0);
        chains->put_Encryptor(mDecryptor.get(), 1);
        chains->put_EncryptionRequired(mEncryptor != nullptr);
        chains->RewriteAllPages();
    }
    if (segments) segments->Flush();
    if (LogicalFile_Imp* values = mStorage ? mStorage->get_ValueFile() : nullptr) values->Flush();
}

}  // namespace brik
