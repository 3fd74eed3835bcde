// The store engine: files, value records, record ids, the pair operations and compression.
#include "Structure/KeyValues/KeyValue_OnIndex.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Base/Invariant.h"
#include "Codecs/VarInt.h"
#include "Compression/Compressor.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/File.h"
#include "IndexFactory/CreateIndex.h"
#include "Interfaces/I_IndexIterator.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Schema.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Streams/Streams.h"
#include "Structure/Fields/ZField_Blob.h"
#include "Structure/KeyValues/KeyValue_WithKey.h"
#include "Structure_Storage/DbStorage/I_DatabaseStorage.h"
#include "Structure_Storage/FieldStorage/LongValueStorages.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

smart_ptr<I_Localizable> IndexLocalizableOf(I_Database* database) {
    auto* localizable = database ? QueryInterfaceAs<I_Localizable>(database, iid::I_Localizable) : nullptr;
    return smart_ptr<I_Localizable>(localizable);
}

}  // namespace

KeyValue_OnIndex_imp* AsKeyValueImp(I_KeyValue* keyValue) { return dynamic_cast<KeyValue_OnIndex_imp*>(keyValue); }

KeyValue_OnIndex_imp::KeyValue_OnIndex_imp(smart_ptr<I_Database> database, u32 id, String name, bool inMemory)
    : I_SchemaStorable_Impl(nullptr, kKeyValueSchemaKind),
      mDatabase(database.get()),
      mName(std::move(name)),
      mID(id),
      mInMemory(inMemory),
      // The variant gets no database: a counted one would keep the database alive through its own store.
      mVariant(new Value_Variant_null()) {}

KeyValue_OnIndex_imp::~KeyValue_OnIndex_imp() {
    mCompressor = nullptr;
    mSegments = nullptr;
    mVarChar = nullptr;
    mRefFile = nullptr;
    mVariant = nullptr;
    mIndex = nullptr;
    mIndexFile = nullptr;
    mBits = nullptr;
    mKeyStructure = nullptr;
}

// ---------------------------------------------------------------- files

smart_ptr<I_File> KeyValue_OnIndex_imp::MakePartFile(u16 part) {
    if (mInMemory) return smart_ptr<I_File>(new File_RAM());
    auto* ex = mDatabase ? QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx) : nullptr;
    I_DatabaseStorage* storage = ex ? ex->get_Storage() : nullptr;
    if (!storage) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue without database storage");
    smart_ptr<I_Volume> volume = storage->get_Volume(get_IsTemporary() ? kSlotTemporary : kSlotData);
    if (!volume) volume = storage->get_Volume(kSlotData);
    if (!volume) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue without data volume");
    return volume->CreateEmbeddedFile(MakeStorageFileName(mID, mStorageKind, part));
}

void KeyValue_OnIndex_imp::BuildFiles() {
    if (mBits) return;
    smart_ptr<FileOfBits> bits(new FileOfBits(MakePartFile(kKeyValuePart_Bits), kKeyValueBitHeader));
    smart_ptr<LogicalFile_Imp> refs(MakeLogicalFileOnRAM(MakePartFile(kKeyValuePart_Reference)));
    smart_ptr<VarCharFile> values(new VarCharFile(MakePartFile(kKeyValuePart_VarChar)));
    AttachVarCharSwapper(values.get());
    values->put_RefFile(refs.get());
    values->put_FieldName(mName);
    smart_ptr<SegmentFile> segments(new SegmentFile(MakePartFile(kKeyValuePart_Segments), kKeyValueSegmentSize, mName));
    mBits = bits;
    mRefFile = refs;
    mVarChar = values;
    mSegments = segments;
    try {
        CreateIndex();
    } catch (...) {
        ReleaseFiles();
        throw;
    }
}

void KeyValue_OnIndex_imp::ReleaseFiles() {
    mSegments = nullptr;
    mVarChar = nullptr;
    mRefFile = nullptr;
    mIndex = nullptr;
    mIndexFile = nullptr;
    mBits = nullptr;
}

void KeyValue_OnIndex_imp::CreateIndex() {
    mIndexFile = MakePartFile(kKeyValuePart_Index);
    auto* ex = mDatabase ? QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx) : nullptr;
    const u32 indexID = ex ? ex->GetNextFileID(false) : 0;
    smart_ptr<I_Value> prototype(
        new Value_string(static_cast<int>(kKeyValueIndexKeyChars), IndexLocalizableOf(mDatabase), BinaryCompare));
    mIndex = smart_ptr<I_Index>(brik::CreateIndex(kIndexKind_StringUnique, nullptr, prototype, mIndexFile, indexID,
                                                  String("KeyValue_UniqueIndex"), nullptr, nullptr));
    ZINVARIANT(mIndex, "7: the index factory makes unique string indexes");
}

void KeyValue_OnIndex_imp::WriteCounters() {
    mBits->Write_ulong(0, mPairCount);
    mBits->Write_ulong(4, mLastRecID);
}

void KeyValue_OnIndex_imp::ReadCounters() {
    mPairCount = mBits->Read_ulong(0);
    mLastRecID = mBits->Read_ulong(4);
}

void KeyValue_OnIndex_imp::EnsureOpen() const {
    if (!mIndex || !mIndex->get_IsOpen()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue is not open");
}

bool KeyValue_OnIndex_imp::get_Exists() const {
    GlobalEngineLocker lock;
    return mIndexFile && mIndexFile->get_Exists();
}

bool KeyValue_OnIndex_imp::get_IsOpen() const {
    GlobalEngineLocker lock;
    return mIndex && mIndex->get_IsOpen();
}

bool KeyValue_OnIndex_imp::get_IsReadOnly() const {
    GlobalEngineLocker lock;
    if (!mDatabase) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited KeyValue");
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx);
    I_DatabaseStorage* storage = ex ? ex->get_Storage() : nullptr;
    return storage && storage->get_IsOpen() && storage->get_IsReadOnly();
}

void KeyValue_OnIndex_imp::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular KeyVaule");
}

u64 KeyValue_OnIndex_imp::get_Size() const {
    GlobalEngineLocker lock;
    u64 size = 0;
    if (mBits) size += mBits->get_Size();
    if (mIndex) size += mIndex->get_Size();
    if (mVarChar) size += mVarChar->get_Size();
    if (mRefFile) size += mRefFile->get_Size();
    if (mSegments) size += mSegments->get_Size();
    return size;
}

void KeyValue_OnIndex_imp::Create() {
    GlobalEngineLocker lock;
    BuildFiles();
    mBits->Create();
    mIndex->Create();
    mRefFile->Create();
    mVarChar->Create();
    mSegments->Create();
    mPairCount = 0;
    mLastRecID = 0;
    WriteCounters();
}

void KeyValue_OnIndex_imp::Open() {
    GlobalEngineLocker lock;
    BuildFiles();
    mBits->Open();
    mIndex->Open();
    mRefFile->Open();
    mVarChar->Open();
    mSegments->Open();
    ReadCounters();
}

void KeyValue_OnIndex_imp::Flush() {
    GlobalEngineLocker lock;
    if (mInMemory || !mBits || !mBits->get_IsOpen()) return;
    WriteCounters();
    mBits->Flush();
    mIndex->Flush();
    mVarChar->Flush();
    mRefFile->Flush();
    mSegments->Flush();
}

void KeyValue_OnIndex_imp::Close() {
    GlobalEngineLocker lock;
    if (!mBits) return;
    bool readOnly = false;
    try {
        readOnly = mDatabase && get_IsReadOnly();
    } catch (xFeatureError&) {
        LogIgnored("asking whether a key-value store is read-only");
    }
    if (!readOnly && mBits->get_IsOpen()) WriteCounters();
    // The var-char file writes its page list into the reference file while it closes.
    I_Storage* files[] = {mBits.get(), mIndex.get(), mVarChar.get(), mRefFile.get(), mSegments.get()};
    for (I_Storage* f : files)
        if (f && f->get_IsOpen()) f->Close();
    ReleaseFiles();
}

void KeyValue_OnIndex_imp::ThrowOut() {
    GlobalEngineLocker lock;
    BuildFiles();
    mPairCount = 0;
    mLastRecID = 0;
    if (mBits->get_IsOpen()) WriteCounters();
    I_Storage* files[] = {mBits.get(), mIndex.get(), mRefFile.get(), mVarChar.get(), mSegments.get()};
    for (I_Storage* f : files) {
        if (f->get_IsOpen()) f->Close();
        f->ThrowOut();
    }
    ReleaseFiles();
}

void KeyValue_OnIndex_imp::Compact() {
    GlobalEngineLocker lock;
    EnsureOpen();
    mSegments->CutDeletedTail();
}

// ---------------------------------------------------------------- schema face

bool KeyValue_OnIndex_imp::get_IsTemporary() const { return static_cast<i32>(mID) < 0 || mInMemory; }

void KeyValue_OnIndex_imp::SaveSchemaItem() {
    if (get_IsTemporary()) return;
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    schema->PutIntProperty(this, kv_prop::kID, mID);
    schema->PutStringProperty(this, kv_prop::kName, mName);
    schema->PutIntProperty(this, kv_prop::kKind, get_Kind());
    if (mKeyStructure && mKeyStructure->get_Count() > 0) {
        String text;
        for (u32 i = 0; i < mKeyStructure->get_Count(); ++i) {
            if (i > 0) text.append(u',');
            text.addUInt((*mKeyStructure)[i]);
        }
        schema->PutStringProperty(this, kv_prop::kKeyStructure, text);
    }
    schema->PutIntProperty(this, kv_prop::kCompressed, mCompressor ? 1u : 0u);
}

void KeyValue_OnIndex_imp::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    bool found = false;
    const u32 id = schema->GetIntProperty(this, kv_prop::kID, &found);
    if (found) mID = id;
    const String name = schema->GetStringProperty(this, kv_prop::kName, &found);
    if (found) mName = name;
    const String structure = schema->GetStringProperty(this, kv_prop::kKeyStructure, &found);
    if (found && !structure.isEmpty()) mKeyStructure = ParseKeyStructure(structure, false, false);
    if (schema->GetIntProperty(this, kv_prop::kCompressed, &found) != 0 && found) mCompressor = MakeCompressor();
}

void KeyValue_OnIndex_imp::OpenStorage() {
    GlobalEngineLocker lock;
    BuildFiles();
    if (mIndexFile->get_Exists())
        Open();
    else
        Create();
}

bool KeyValue_OnIndex_imp::IsRegisteredPersistent() const {
    return !get_IsTemporary() && get_Schema() && get_ItemID() != 0;
}

// ---------------------------------------------------------------- keys

void KeyValue_OnIndex_imp::InitKeyStructure(smart_ptr<KeyStructure> structure) {
    GlobalEngineLocker lock;
    if (structure)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Default KeyValue cannot be inited by Key with structure. Use KeyValue WithKey.");
    InitDefaultKeyStructure();
}

void KeyValue_OnIndex_imp::InitDefaultKeyStructure() {
    smart_ptr<KeyStructure> structure(new KeyStructure());
    structure->AddItem(kTypeVarChar);
    mKeyStructure = structure;
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::MakeNewKeyByStructure() {
    return smart_ptr<I_Value>(new Value_string(0, nullptr, BinaryCompare));
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::MakeNewIndexKey() {
    return smart_ptr<I_Value>(new Value_string(static_cast<int>(kKeyValueIndexKeyChars), nullptr, BinaryCompare));
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::MakeKey(const String& text) {
    smart_ptr<I_Value> key = MakeNewKeyByStructure();
    key->put_Allocated(static_cast<u32>(text.length()) * 2 + 2);
    key->put_String(text);
    return key;
}

String KeyValue_OnIndex_imp::KeyToString(smart_ptr<I_Value> key) { return KeyText(key.get()); }

String KeyValue_OnIndex_imp::KeyText(const I_Value* key) { return key ? key->get_String() : String(); }

char16_t KeyValue_OnIndex_imp::KeyDelimiter() const {
    return mDatabase ? mDatabase->get_KeyDelimiter() : u'.';
}

void KeyValue_OnIndex_imp::ThrowBadKey(const String& keyText, const String& reason) {
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, mName.c_str(), keyText.c_str(), reason.c_str());
}

void KeyValue_OnIndex_imp::ThrowBadKey(const I_Value* key, const char* reason) {
    ThrowBadKey(key ? KeyText(key) : String(u""), String(reason));
}

void KeyValue_OnIndex_imp::CheckKey(const I_Value* key) {
    if (!key || key->get_IsNull()) ThrowBadKey(nullptr, "Key must not be NULL.");
    if (key->get_Type() != kTypeString) ThrowBadKey(key, "Key must be a varchar value.");
    const String text = key->get_String();
    if (text.isEmpty()) ThrowBadKey(key, "Key must not be empty.");
    if (static_cast<u32>(text.length()) > kKeyValueMaxKeyChars) {
        String reason("Key length must be less than ");
        reason.addUInt(kKeyValueMaxKeyChars);
        reason.append(" chars.");
        ThrowBadKey(KeyText(key), reason);
    }
}

u32 KeyValue_OnIndex_imp::FindRecID(const I_Value* key) {
    if (!key || key->get_IsNull() || !mIndex) return 0;
    return mIndex->FindSingleValue(key);
}

u32 KeyValue_OnIndex_imp::GetRecID(smart_ptr<I_Value> key) { return FindRecID(key.get()); }

u32 KeyValue_OnIndex_imp::GetRecIDForInsert(const I_Value* key, bool* isNew) {
    if (const u32 id = FindRecID(key)) {
        *isNew = false;
        return id;
    }
    *isNew = true;
    return FreeRecID();
}

u32 KeyValue_OnIndex_imp::FreeRecID() {
    if (mPairCount >= mLastRecID) return mLastRecID + 1;
    const u32 free = mBits->FindFirstClear();
    // A header whose last id runs above the ids in use leaves no clear bit below it: append, never 0.
    return free != 0 && free <= mLastRecID ? free : mLastRecID + 1;
}

// ---------------------------------------------------------------- value records

u32 KeyValue_OnIndex_imp::SegmentOf(const std::vector<u8>& record) {
    if (record.size() < 2 || record.size() > 10) return 0;
    u32 marker = 0;
    const u8 used = GetVarInt32_(record.data(), &marker);
    if (marker != kKeyValueSegmentMarker || used >= record.size()) return 0;
    u32 first = 0;
    const u8 more = GetVarInt32_(record.data() + used, &first);
    return used + more == record.size() ? first : 0;
}

std::vector<u8> KeyValue_OnIndex_imp::ReadRawRecord(u32 id) {
    // Records above the last id are not in the var-char file.
    if (id == 0 || id > mLastRecID || !mVarChar) return {};
    mRawScratch.resize(VarCharFile::kMaxValueLength + 1);
    mVarChar->LoadPageFor(id);
    VarCharPage_2* page = mVarChar->get_CurrentPage();
    const u32 n = page && page->Contains(id) ? page->Read(id, mRawScratch.data(), static_cast<u32>(mRawScratch.size())) : 0;
    return std::vector<u8>(mRawScratch.begin(), mRawScratch.begin() + n);
}

void KeyValue_OnIndex_imp::ReadValueRecord(u32 id, Value_Variant* variant) {
    if (id == 0) return;
    const std::vector<u8> record = ReadRawRecord(id);
    if (record.empty()) {
        variant->put_IsNull(true);
        return;
    }
    const u32 first = SegmentOf(record);
    if (first == 0) {
        variant->put_Data(record.data(), static_cast<u32>(record.size()));
        return;
    }
    std::vector<char> bytes;
    if (mCompressor && mSegments->get_IsCompressed(first)) {
        bytes.resize(mSegments->get_UncompressedLength(first));
        ReadCompressedData(*mSegments, *mCompressor, first, bytes.data(), static_cast<u32>(bytes.size()));
    } else {
        bytes.resize(mSegments->get_RecordLength(first));
        if (!bytes.empty()) mSegments->ReadRecord(bytes.data(), static_cast<u32>(bytes.size()), first);
    }
    variant->put_Data(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
}

namespace {

std::vector<u8> PointerRecord(u32 first) {
    u8 buffer[18];
    int n = PutVarInt64(buffer, kKeyValueSegmentMarker);
    n += PutVarInt64(buffer + n, first);
    return std::vector<u8>(buffer, buffer + n);
}

bool HoldsPicture(const Value_Variant* variant) {
    return const_cast<Value_Variant*>(variant)->get_VariantValueType() == kTypePicture;
}

}  // namespace

void KeyValue_OnIndex_imp::WriteValueRecord(u32 id, const Value_Variant* variant) {
    const std::vector<u8> old = ReadRawRecord(id);
    const u32 oldChain = SegmentOf(old);
    const u32 length = variant && !variant->get_IsNull() ? variant->get_ByteLength() : 0;
    if (length <= kKeyValueMaxInlineValue) {
        if (length == 0)
            mVarChar->WriteRecord(id, nullptr, 0);
        else
            mVarChar->WriteRecord(id, variant->begin(), length);
        // The record names the chain no more: free it only now, so a failed write keeps the old value.
        if (oldChain) mSegments->DeleteRecord(oldChain);
        return;
    }
    // The segment file writes a new chain and frees the old one only when the new one is whole.
    u32 first = oldChain;
    const bool compress = mCompressor && !HoldsPicture(variant);
    if (compress) {
        WriteCompressedData(*mSegments, *mCompressor, variant->begin(), length, first);
    } else {
        first = mSegments->WriteRecord(variant->begin(), length, oldChain);
        mSegments->put_UncompressedLength(first, 0);
        mSegments->put_IsCompressed(first, false);
    }
    const std::vector<u8> pointer = PointerRecord(first);
    mVarChar->WriteRecord(id, pointer.data(), static_cast<u32>(pointer.size()));
}

void KeyValue_OnIndex_imp::ReleaseRecID(u32 id) {
    mBits->put_Bit(id, false);
    if (id == mLastRecID) {
        u32 last = 0;
        for (u32 n = id - 1; n > 0; --n)
            if (mBits->get_Bit(n)) {
                last = n;
                break;
            }
        mLastRecID = last;
        mVarChar->SetRecordCount(last);
        mBits->put_Length(kKeyValueBitHeader + (u64(last) + 7) / 8);
    }
    --mPairCount;
    WriteCounters();
}

// ---------------------------------------------------------------- pair operations

void KeyValue_OnIndex_imp::InsertVariant(smart_ptr<I_Value> key, smart_ptr<Value_Variant_null> variant) {
    if (!key || key->get_IsNull()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "NULL as key");
    EnsureOpen();
    // A present key is refused by the unique index itself: one search instead of two.
    const u32 id = FreeRecID();
    try {
        mIndex->AddRecord(key.get(), id);
    } catch (xException& e) {
        if (e.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION)
            throw xKeyValueError(ERR_KEYVALUE_NOT_UNIQUE_KEY, mName.c_str(), KeyText(key.get()).c_str());
        throw;
    }
    try {
        WriteValueRecord(id, variant.get());
        mBits->put_Bit(id, true);
    } catch (...) {
        // A key without its value would hand its record id out again: the entry goes with the failure.
        try {
            mIndex->DeleteRecord(key.get(), id);
            if (id > mLastRecID) mVarChar->SetRecordCount(mLastRecID);
        } catch (...) {
            LogIgnored("taking out the key of a value that could not be written");
        }
        throw;
    }
    ++mPairCount;
    if (id > mLastRecID) mLastRecID = id;
    WriteCounters();
}

void KeyValue_OnIndex_imp::UpdateVariant(smart_ptr<I_Value> key, smart_ptr<Value_Variant_null> variant) {
    EnsureOpen();
    const u32 id = FindRecID(key.get());
    if (id == 0) throw xKeyValueError(ERR_KEYVALUE_KEY_NOT_FOUND, mName.c_str(), KeyText(key.get()).c_str());
    WriteValueRecord(id, variant.get());
}

void KeyValue_OnIndex_imp::UpsertVariant(smart_ptr<I_Value> key, smart_ptr<Value_Variant_null> variant) {
    EnsureOpen();
    if (const u32 id = FindRecID(key.get()))
        WriteValueRecord(id, variant.get());
    else
        InsertVariant(std::move(key), std::move(variant));
}

smart_ptr<Value_Variant_null> KeyValue_OnIndex_imp::GetVariant(smart_ptr<I_Value> key) {
    EnsureOpen();
    const u32 id = FindRecID(key.get());
    if (id == 0) return nullptr;
    ReadValueRecord(id, mVariant.get());
    return mVariant;
}

smart_ptr<Value_Variant_null> KeyValue_OnIndex_imp::GetVariantByRecID(u32 id) {
    if (id == 0) return nullptr;
    EnsureOpen();
    ReadValueRecord(id, mVariant.get());
    return mVariant;
}

namespace {

smart_ptr<I_Value> Unwrap(const smart_ptr<Value_Variant_null>& variant) {
    if (!variant) return nullptr;
    if (variant->get_IsNull()) {
        smart_ptr<I_Value> nullValue(new Value_Variant_null());
        nullValue->put_IsNull(true);
        return nullValue;
    }
    return variant->get_VariantValue();
}

}  // namespace

smart_ptr<I_Value> KeyValue_OnIndex_imp::Get(smart_ptr<I_Value> key) {
    GlobalEngineLocker lock;
    return Unwrap(GetVariant(std::move(key)));
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::Get(const String& key) {
    GlobalEngineLocker lock;
    return Get(MakeKey(key));
}

void KeyValue_OnIndex_imp::Insert(smart_ptr<I_Value> key, smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    EnsureOpen();
    CheckKey(key.get());
    mVariant->put_VariantValue(smart_ptr<const I_Value>(value.get()));
    InsertVariant(std::move(key), mVariant);
}

void KeyValue_OnIndex_imp::Insert(const String& key, smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    Insert(MakeKey(key), std::move(value));
}

void KeyValue_OnIndex_imp::Update(smart_ptr<I_Value> key, smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    EnsureOpen();
    CheckKey(key.get());
    mVariant->put_VariantValue(smart_ptr<const I_Value>(value.get()));
    UpdateVariant(std::move(key), mVariant);
}

void KeyValue_OnIndex_imp::Update(const String& key, smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    Update(MakeKey(key), std::move(value));
}

void KeyValue_OnIndex_imp::Upsert(smart_ptr<I_Value> key, smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    EnsureOpen();
    CheckKey(key.get());
    mVariant->put_VariantValue(smart_ptr<const I_Value>(value.get()));
    UpsertVariant(std::move(key), mVariant);
}

void KeyValue_OnIndex_imp::Upsert(const String& key, smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    Upsert(MakeKey(key), std::move(value));
}

bool KeyValue_OnIndex_imp::Delete(smart_ptr<I_Value> key) {
    GlobalEngineLocker lock;
    EnsureOpen();
    const u32 id = FindRecID(key.get());
    if (id == 0) return false;
    mIndex->DeleteRecord(key.get(), id);
    mVariant->put_IsNull(true);
    WriteValueRecord(id, mVariant.get());
    ReleaseRecID(id);
    return true;
}

bool KeyValue_OnIndex_imp::Delete(const String& key) {
    GlobalEngineLocker lock;
    return Delete(MakeKey(key));
}

u64 KeyValue_OnIndex_imp::get_PairCount() const {
    GlobalEngineLocker lock;
    return mPairCount;
}

u32 KeyValue_OnIndex_imp::DeleteAll() {
    const u32 count = mPairCount;
    if (count == 0) return 0;
    ThrowOut();
    Create();
    return count;
}

u32 KeyValue_OnIndex_imp::DeleteByMask(const String&) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delete set of keyValues"); }

u32 KeyValue_OnIndex_imp::DeleteByMask(smart_ptr<I_Value>) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delete set of keyValues"); }

void KeyValue_OnIndex_imp::DeleteByMask(const I_Value* keyMask, const I_Value*) {
    GlobalEngineLocker lock;
    if (!keyMask) {
        DeleteByMask(smart_ptr<I_Value>());
        return;
    }
    DeleteByMask(keyMask->Clone(true));
}

smart_ptr<ArrayOfSmartPtrs<smart_ptr<Value_Variant_null>>> KeyValue_OnIndex_imp::GetByMask(smart_ptr<I_Value>) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Get set of keyValues");
}

KeyValuePairs KeyValue_OnIndex_imp::GetByMask(const String&, u32, u32) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Get set of keyValues");
}

// ---------------------------------------------------------------- compression

smart_ptr<I_Compressor> KeyValue_OnIndex_imp::MakeCompressor() {
    return smart_ptr<I_Compressor>(new ZipCompressor(9, 32768));
}

void KeyValue_OnIndex_imp::CheckWritableForCompression() const {
    if (!IsRegisteredPersistent()) return;
    if (get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

void KeyValue_OnIndex_imp::WriteCompressedFlag(bool value) {
    if (!IsRegisteredPersistent()) return;
    smart_ptr<I_Schema> schema = get_Schema();
    if (schema && schema->get_IsOpen() && !schema->get_IsReadOnly())
        schema->PutIntProperty(this, kv_prop::kCompressed, value ? 1u : 0u);
}

std::vector<u32> KeyValue_OnIndex_imp::RecIDsInKeyOrder() {
    std::vector<u32> ids;
    if (!mIndex || mPairCount == 0) return ids;
    smart_ptr<I_IndexIterator> it = mIndex->CreateIterator();
    for (REC_ID r = it->First(); r != 0; r = it->Next(nullptr)) ids.push_back(r);
    return ids;
}

bool KeyValue_OnIndex_imp::RecompressRecord(u32 id, bool compress) {
    const std::vector<u8> record = ReadRawRecord(id);
    const u32 first = SegmentOf(record);
    if (first == 0) return false;
    const bool compressed = mSegments->get_IsCompressed(first);
    if (compressed == compress) return false;
    // The value's bytes as they are now.
    std::vector<char> bytes;
    if (compressed) {
        bytes.resize(mSegments->get_UncompressedLength(first));
        ReadCompressedData(*mSegments, *mCompressor, first, bytes.data(), static_cast<u32>(bytes.size()));
    } else {
        bytes.resize(mSegments->get_RecordLength(first));
        if (!bytes.empty()) mSegments->ReadRecord(bytes.data(), static_cast<u32>(bytes.size()), first);
        if (compress) {
            Value_Variant probe;
            probe.put_Data(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
            if (probe.get_VariantValueType() == kTypePicture) return false;
        }
    }
    u32 chain = 0;
    if (compress) {
        WriteCompressedData(*mSegments, *mCompressor, bytes.data(), static_cast<u32>(bytes.size()), chain);
    } else {
        chain = mSegments->WriteRecord(bytes.data(), static_cast<u32>(bytes.size()), 0);
        mSegments->put_UncompressedLength(chain, 0);
        mSegments->put_IsCompressed(chain, false);
    }
    try {
        const std::vector<u8> pointer = PointerRecord(chain);
        mVarChar->WriteRecord(id, pointer.data(), static_cast<u32>(pointer.size()));
    } catch (...) {
        IgnoreErrors("freeing a half-written value chain", [&] { mSegments->DeleteRecord(chain); });
        throw;
    }
    mSegments->DeleteRecord(first);
    return true;
}

void KeyValue_OnIndex_imp::put_Compressed(bool compressed) {
    GlobalEngineLocker lock;
    CheckWritableForCompression();
    if (compressed == get_Compressed()) return;
    const bool open = mIndex && mIndex->get_IsOpen();
    if (!compressed && !open) {
        mCompressor = nullptr;
        WriteCompressedFlag(false);
        return;
    }
    if (compressed) mCompressor = MakeCompressor();
    if (open) {
        const std::vector<u32> ids = RecIDsInKeyOrder();
        std::vector<u32> done;
        try {
            for (u32 id : ids)
                if (RecompressRecord(id, compressed)) done.push_back(id);
        } catch (...) {
            // Every value goes back to the form it had; the failing one never left it (a chain is
            // freed only once its replacement is named).
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                IgnoreErrors("recompressing a value back", [&] { RecompressRecord(*it, !compressed); });
            }
            if (compressed) mCompressor = nullptr;
            WriteCompressedFlag(!compressed);
            throw;
        }
    }
    if (!compressed) mCompressor = nullptr;
    WriteCompressedFlag(compressed);
}

}  // namespace brik
