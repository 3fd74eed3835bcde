#include "Structure/Fields/ZField_BinaryEx.h"
#include "Structure/Fields/FieldStorageMaker.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Codecs/HexText.h"
#include "Codecs/VarInt.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Streams/I_Stream.h"
#include "Structure/Fields/FieldSchemaRule.h"
#include "Structure/Fields/ZField_Blob.h"
#include "Structure_Storage/FieldStorage/FldStorageMaster.h"
#include "Structure_Storage/FieldStorage/LongValueStorages.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Binary/I_ValueBinary.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

std::vector<REC_ID> LiveBinaryRecords(I_TableStorage* ts) {
    std::vector<REC_ID> records;
    smart_ptr<I_RowSet> rows = ts ? ts->get_Selection() : nullptr;
    smart_ptr<I_SetIterator> it = rows ? rows->MakeNewIterator() : nullptr;
    if (!it) return records;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) records.push_back(r);
    return records;
}

// The chain an entry names, 0 when the entry holds the bytes themselves.
u32 DecodeReference(const std::vector<u8>& entry) {
    if (entry.size() < 2 || entry.size() > 10) return 0;
    u8 padded[20] = {};
    std::memcpy(padded, entry.data(), entry.size());
    u32 mark = 0;
    const u8 used = GetVarInt32_(padded, &mark);
    if (mark != kBinaryExChainMark || used >= entry.size()) return 0;
    u32 segment = 0;
    GetVarInt32_(padded + used, &segment);
    return segment;
}

I_ValueBinary* BinaryFace(I_Value* value) { return QueryInterfaceAs<I_ValueBinary>(value, iid::I_ValueBinary); }

String NumberText(u64 n) { return String(std::to_string(n).c_str()); }

void PutBinaryText(I_OStream* stream, const String& text) {
    if (stream) stream->put(text.c_str(), static_cast<i32>(text.length()));
}

class BinaryTableRecords : public VarCharTable {
  public:
    explicit BinaryTableRecords(I_TableStorage* storage) : mStorage(storage) {}
    u32 get_RecordCount() const override { return mStorage ? mStorage->get_PhysicalRecordCount() : 0; }
    bool HasRecord(REC_ID id) const override { return mStorage && mStorage->get_RecordExists(id); }

  private:
    I_TableStorage* mStorage;
};

}  // namespace

u32 GetEffectiveType(I_Value* value) {
    if (!value) return 0;
    if (auto* variant = QueryInterfaceAs<I_ValueVariant>(value, iid::I_ValueVariant))
        return value->get_IsNull() ? kTypeVariant : variant->get_VariantValueType();
    if (auto* array = QueryInterfaceAs<I_ValueArray>(value, iid::I_ValueArray)) return array->get_ItemsType();
    return value->get_Type();
}

// ---------------------------------------------------------------------------------------------
// FldBinaryEx_Imp: set-up

smart_ptr<I_PropertyContainer> FldBinaryEx_Imp::get_Properties() const {
    GlobalEngineLocker lock;
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(mSegmentSize)));
    return properties;
}

void FldBinaryEx_Imp::FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    const u16 computed = ComputeFlags(flags, properties.get());
    BindToTable(table);
    CreateValues(type, computed, properties.get());
    CreateFldStorage(computed);
    // The master keeps the null bits only; the bytes go through the var-char file here.
    CreateStorageMaster();
    if ((computed & kFldCompressed) && !mCompressor) {
        mCompressor = smart_ptr<ZipCompressor>(new ZipCompressor(9, 32768));
        if (TableStorage() && get_SegmentFile()) CompressAll();
    }
}

void FldBinaryEx_Imp::CreateFldStorage(u16 flags) { MakeFldStorage<BinaryExStorage>(flags, mSegmentSize); }

BinaryExStorage* FldBinaryEx_Imp::Storage() const { return dynamic_cast<BinaryExStorage*>(mStorage.get()); }

VarCharFile* FldBinaryEx_Imp::get_VarCharFile() const {
    BinaryExStorage* storage = Storage();
    return storage ? storage->get_VarCharFile() : nullptr;
}

SegmentFile* FldBinaryEx_Imp::get_SegmentFile() const {
    BinaryExStorage* storage = Storage();
    return storage ? storage->get_SegmentFile() : nullptr;
}

// The storage's table: for a clone, its source's, whose records the values belong to.
I_TableStorage* FldBinaryEx_Imp::TableStorage() const {
    if (mStorage) return mStorage->get_TableStorage();
    I_Table* table = get_Table();
    return table ? table->get_TableStorage() : nullptr;
}

void FldBinaryEx_Imp::InitCloned(Field_Imp* source, I_Table* table) {
    GlobalEngineLocker lock;
    Field_Imp::InitCloned(source, table);
    if (auto* ex = dynamic_cast<FldBinaryEx_Imp*>(source)) {
        mSegmentSize = ex->mSegmentSize;
        mCompressor = ex->mCompressor;
    }
}

void FldBinaryEx_Imp::SaveSchemaItem() {
    Field_Imp::SaveSchemaItem();
    StoreFieldIntAttribute(this, kFieldAttrSegment, static_cast<i32>(mSegmentSize));
    StoreFieldIntAttribute(this, kFieldAttrCompressed, get_Compressed() ? 1 : 0);
}

void FldBinaryEx_Imp::LoadSchemaItem() {
    Field_Imp::LoadSchemaItem();
    u32 number = 0;
    if (ReadFieldIntAttribute(this, kFieldAttrSegment, &number) && number != 0) mSegmentSize = number;
    if (ReadFieldIntAttribute(this, kFieldAttrCompressed, &number) && number != 0) {
        if (mStorage) mStorage->SetFlags(kFldCompressed);
        if (!mCompressor) mCompressor = smart_ptr<ZipCompressor>(new ZipCompressor(9, 32768));
    }
}

void ZArray::ReadSchemaFlags(u16& flags, I_PropertyContainer* properties) const {
    FldBinaryEx_Imp::ReadSchemaFlags(flags, properties);
    u32 number = 0;
    if (!properties) return;
    if (ReadFieldIntAttribute(this, kFieldAttrItemType, &number))
        properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(number)));
    if (ReadFieldIntAttribute(this, kFieldAttrItemCount, &number))
        properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(number)));
}

void ZArray::VerifySchemaAttributes() const {
    FldBinaryEx_Imp::VerifySchemaAttributes();
    u32 number = 0;
    if (ReadFieldIntAttribute(this, kFieldAttrItemType, &number) && number != mItemsType)
        throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.c_str(), u"ItemType");
    if (ReadFieldIntAttribute(this, kFieldAttrItemCount, &number) && number != mDimension)
        throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.c_str(), u"ItemCount");
}

void ZArray::SaveSchemaItem() {
    FldBinaryEx_Imp::SaveSchemaItem();
    StoreFieldIntAttribute(this, kFieldAttrItemType, static_cast<i32>(mItemsType));
    StoreFieldIntAttribute(this, kFieldAttrItemCount, static_cast<i32>(mDimension));
}

void ZArray::StoreDefaultValue() const {
    const SchemaStorageState state = FieldStorageState(this);
    if (!state.schema || get_IsTemporary()) return;
    String text;
    if (mDefaultValue) {
        const u32 bytes = mDefaultValue->get_ByteLength();
        text = bytes ? DataToHexString(reinterpret_cast<const u8*>(mDefaultValue->begin()), bytes, false, 0)
                     : String("NULL");
    }
    state.schema->PutStringProperty(FieldSchemaSide(this), kFieldAttrDefaultValue, text, true);
}

void ZArray::LoadDefaultValue() {
    String text;
    if (!ReadFieldStringAttribute(this, kFieldAttrDefaultValue, &text) || text.isEmpty() || !mValue) return;
    if (!mDefaultValue) mDefaultValue = mValue->Clone(false);
    if (text == String("NULL")) {
        mDefaultValue->put_IsNull(true);
        return;
    }
    u32 length = static_cast<u32>(text.length());
    std::unique_ptr<u8[]> bytes(DataFromHexString(text.c_str(), length));
    auto* binary = QueryInterfaceAs<I_ValueBinary>(mDefaultValue.get(), iid::I_ValueBinary);
    if (!bytes || !binary) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Array default value");
    binary->put_Data(bytes.get(), length);
}

void ZArray::InitCloned(Field_Imp* source, I_Table* table) {
    GlobalEngineLocker lock;
    FldBinaryEx_Imp::InitCloned(source, table);
    if (auto* array = dynamic_cast<ZArray*>(source)) {
        mItemsType = array->mItemsType;
        mDimension = array->mDimension;
    }
}

void FldBinaryEx_Imp::SetNullBit(REC_ID r, bool isNull) {
    if (get_IsMethod() || !get_Nullable() || !mStorage) return;
    if (FileOfBits* nulls = mStorage->get_NullsFile()) nulls->put_Bit(r, isNull);
}

bool FldBinaryEx_Imp::NullBit(REC_ID r) const {
    if (!get_Nullable() || !mStorage) return false;
    FileOfBits* nulls = mStorage->get_NullsFile();
    return nulls && nulls->get_Bit(r);
}

// ---------------------------------------------------------------------------------------------
// Entries and chains

std::vector<u8> FldBinaryEx_Imp::ReadEntry(REC_ID r) const {
    VarCharFile* file = get_VarCharFile();
    I_TableStorage* ts = TableStorage();
    if (!file || r == 0 || !ts || r > ts->get_PhysicalRecordCount()) return {};
    file->LoadPageFor(r);
    VarCharPage_2* page = file->get_CurrentPage();
    std::vector<u8> entry(VarCharFile::kMaxValueLength + 1);
    const u32 n = page ? page->Read(r, entry.data(), static_cast<u32>(entry.size())) : 0;
    entry.resize(n);
    return entry;
}

u32 FldBinaryEx_Imp::ReadSegmentRef(REC_ID r) const {
    I_TableStorage* ts = TableStorage();
    if (r == 0 || !ts || r > ts->get_PhysicalRecordCount()) return 0;
    return DecodeReference(ReadEntry(r));
}

void FldBinaryEx_Imp::WriteSegmentRef(REC_ID r, u32 segment) {
    VarCharFile* file = get_VarCharFile();
    if (!file) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Var-char file");
    u8 entry[12] = {kBinaryExChainMark};
    const int n = PutVarInt64(entry + 1, segment);
    file->WriteRecord(r, entry, static_cast<u32>(1 + n));
}

std::vector<char> FldBinaryEx_Imp::ReadChainBytes(u32 chain) const {
    SegmentFile* file = get_SegmentFile();
    if (!file || chain == 0) return {};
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

u32 FldBinaryEx_Imp::WriteChainBytes(const char* data, u32 length, bool deflate) {
    SegmentFile* file = get_SegmentFile();
    if (!file) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Segment file");
    if (deflate && mCompressor && length > 0) {
        u32 chain = 0;
        WriteCompressedData(*file, *mCompressor, data, length, chain);
        return chain;
    }
    const u32 chain = file->WriteRecord(data, length, 0);
    try {
        file->put_UncompressedLength(chain, 0);
        file->put_IsCompressed(chain, false);
    } catch (...) {
        file->DeleteRecord(chain);
        throw;
    }
    return chain;
}

// A rewrite writes the new form completely, names it, and only then frees the chain the entry
// named before (a long value replaced by a short one included).
u32 FldBinaryEx_Imp::WriteBinaryData(REC_ID r, I_Value* value) {
    CheckValueKind(value);
    VarCharFile* file = get_VarCharFile();
    if (!file) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Var-char file");
    const u32 length = value->get_IsNull() ? 0 : value->get_ByteLength();
    std::vector<char> bytes(length);
    if (length) {
        I_ValueBinary* binary = BinaryFace(value);
        if (!binary) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Writing BinaryEx-field with not BinaryEx-type value ");
        binary->get_Data(reinterpret_cast<u8*>(bytes.data()), length);
    }
    const u32 old = ReadSegmentRef(r);
    if (length <= kBinaryExInlineLimit) {
        file->WriteRecord(r, bytes.data(), length);
    } else {
        const bool deflate = GetEffectiveType(value) != kTypePicture;
        const u32 chain = WriteChainBytes(bytes.data(), length, deflate);
        try {
            WriteSegmentRef(r, chain);
        } catch (...) {
            get_SegmentFile()->DeleteRecord(chain);
            throw;
        }
    }
    if (old != 0) get_SegmentFile()->DeleteRecord(old);
    mStatistics.Increment(4);
    return length;
}

u32 FldBinaryEx_Imp::ReadBinary(REC_ID r, I_Value* value) const {
    if (get_IsMethod()) {
        if (I_Method* method = get_Method()) {
            (void)method;
            if (mMaster) return mMaster->Read(r, value);
        }
        return 0;
    }
    if (NullBit(r)) {
        value->put_IsNull(true);
        return 0;
    }
    I_ValueBinary* binary = BinaryFace(value);
    if (!binary) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Reading BinaryEx-field into not BinaryEx-type value ");
    if (r == 0) return 0;
    std::vector<u8> entry = ReadEntry(r);
    std::vector<char> bytes;
    if (const u32 chain = DecodeReference(entry)) {
        bytes = ReadChainBytes(chain);
    } else {
        bytes.assign(entry.begin(), entry.end());
    }
    binary->put_Data(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
    if (!bytes.empty()) value->put_IsNull(false);
    mStatistics.Increment(3);
    return static_cast<u32>(bytes.size());
}

// ---------------------------------------------------------------------------------------------
// Values at a record

u32 FldBinaryEx_Imp::LoadValue(REC_ID r) {
    mChangeState = 0;
    return ReadBinary(r, mValue.get());
}

void FldBinaryEx_Imp::WriteValue(REC_ID r, I_Value* value) {
    CheckEncryptionKey();
    if (get_IsMethod()) return;
    CheckValueKind(value);
    SetNullBit(r, value->get_IsNull());
    WriteBinaryData(r, value);
}

void FldBinaryEx_Imp::StoreValue(REC_ID r) {
    mChangeState = 0;
    WriteValue(r, mValue.get());
}

void FldBinaryEx_Imp::PrepareForNewRecord() {
    if (get_IsMethod()) return;
    I_TableStorage* ts = TableStorage();
    if (mStorage && ts) mStorage->SetRecordCount(ts->get_PhysicalRecordCount());
    mChangeState = 1;
}

void FldBinaryEx_Imp::StoreOldValue(REC_ID r) {
    WriteValue(r, mOldValue.get());
    mChangeState = 2;
}

smart_ptr<I_Value> FldBinaryEx_Imp::get_OldValue(REC_ID r) {
    I_TableStorage* ts = TableStorage();
    if (!mDirty && r != 0 && ts && ts->get_RecordExists(r)) ReadBinary(r, mOldValue.get());
    return mOldValue;
}

// A removed record keeps no chain and no bytes.
void FldBinaryEx_Imp::OnRecordRemoved(REC_ID r) {
    Field_Imp::OnRecordRemoved(r);
    VarCharFile* file = get_VarCharFile();
    if (!file || get_IsMethod()) return;
    const u32 chain = ReadSegmentRef(r);
    file->WriteRecord(r, nullptr, 0);
    if (chain != 0) get_SegmentFile()->DeleteRecord(chain);
}

// ---------------------------------------------------------------------------------------------
// Compression

void FldBinaryEx_Imp::WriteCompressedAttribute(bool on) {
    WriteFieldIntAttribute(this, kFieldAttrCompressed, on ? 1 : 0);
}

void FldBinaryEx_Imp::put_Compressed(bool compressed) {
    GlobalEngineLocker lock;
    CheckFieldSchemaWritable(this);
    if ((mCompressor != nullptr) == compressed) return;
    if (compressed) {
        mCompressor = smart_ptr<ZipCompressor>(new ZipCompressor(9, 32768));
        CompressAll();
        if (mStorage) mStorage->SetFlags(kFldCompressed);
    } else {
        DecompressAll();
        mCompressor = nullptr;
        if (mStorage) mStorage->ClearFlags(kFldCompressed);
    }
    WriteCompressedAttribute(compressed);
}

void FldBinaryEx_Imp::CompressRecord(REC_ID r) {
    SegmentFile* file = get_SegmentFile();
    const u32 chain = ReadSegmentRef(r);
    if (!file || !mCompressor || chain == 0 || file->get_IsCompressed(chain)) return;
    const std::vector<char> bytes = ReadChainBytes(chain);
    smart_ptr<I_Value> probe = mValue->Clone(false);
    if (I_ValueBinary* binary = BinaryFace(probe.get()))
        binary->put_Data(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
    if (GetEffectiveType(probe.get()) == kTypePicture) return;
    if (mFailAt == r) throw xInternalError(xInternalError::kDefaultCode, "compression stopped");
    const u32 fresh = WriteChainBytes(bytes.data(), static_cast<u32>(bytes.size()), true);
    try {
        WriteSegmentRef(r, fresh);
    } catch (...) {
        file->DeleteRecord(fresh);
        throw;
    }
    file->DeleteRecord(chain);
}

void FldBinaryEx_Imp::DecompressRecord(REC_ID r) {
    SegmentFile* file = get_SegmentFile();
    const u32 chain = ReadSegmentRef(r);
    if (!file || chain == 0 || !file->get_IsCompressed(chain)) return;
    const std::vector<char> bytes = ReadChainBytes(chain);
    if (mFailAt == r) throw xInternalError(xInternalError::kDefaultCode, "decompression stopped");
    const u32 fresh = WriteChainBytes(bytes.data(), static_cast<u32>(bytes.size()), false);
    try {
        WriteSegmentRef(r, fresh);
    } catch (...) {
        file->DeleteRecord(fresh);
        throw;
    }
    file->DeleteRecord(chain);
}

void FldBinaryEx_Imp::CompressAll() {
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
                if (ts) ts->Flush();
            } catch (...) {
                LogIgnored("writing a field's compression flag back");
            }
            throw;
        }
    }
    if (ts) ts->Flush();
}

void FldBinaryEx_Imp::DecompressAll() {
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
                if (ts) ts->Flush();
            } catch (...) {
                LogIgnored("writing a field's compression flag back");
            }
            throw;
        }
    }
    if (ts) ts->Flush();
}

// ---------------------------------------------------------------------------------------------
// Self-check

bool FldBinaryEx_Imp::DiagnoseToStream(I_OStream* stream, u32 level) {
    String title("Field: ");
    title.append(mName);
    title.append(" , type ");
    title.append(TypeCode2String(get_Type(), "en_US"));
    DiagnoseSection section(stream, static_cast<i32>(level), 3, title);
    if (RequiresEncryptionKey() && !get_IsEncrypted()) {
        String text("Warning! Impossible to diagnose! No valid key provided for root-encrypted field \"");
        text.append(mName);
        text.append("\".\n");
        PutBinaryText(stream, text);
        return true;
    }
    bool ok = true;
    VarCharFile* items = get_VarCharFile();
    SegmentFile* segments = get_SegmentFile();
    I_TableStorage* ts = TableStorage();
    if (items) {
        BinaryTableRecords records(ts);
        ok = items->Diagnose(stream, level, &records, static_cast<u16>(VarCharFile::kMaxValueLength)) && ok;
    }
    const std::vector<REC_ID> live = LiveBinaryRecords(ts);
    if (ok && items && segments && !live.empty()) {
        segments->LoadHeader();
        const u32 count = segments->get_SegmentCount();
        BitSet used(count);
        bool walked = true;
        for (REC_ID r : live) {
            const u32 c = ReadSegmentRef(r);
            if (c == 0) continue;
            if (c > count) {
                if (level >= 4) {
                    String text("First Segment ");
                    text.append(NumberText(c));
                    text.append(" of record with RecID = ");
                    text.append(NumberText(r));
                    text.append(" is bigger of the last segment ");
                    text.append(NumberText(count));
                    text.append("\n");
                    PutBinaryText(stream, text);
                }
                walked = false;
                ok = false;
                break;
            }
            if (used.Include(c)) {
                if (level >= 4) {
                    String text("\t.RecID: ");
                    text.append(NumberText(r));
                    text.append(". Segment: ");
                    text.append(NumberText(c));
                    text.append(". already in use.\n");
                    PutBinaryText(stream, text);
                }
                ok = false;
                continue;
            }
            used.Append(c);
        }
        if (walked) ok = segments->Diagnose(stream, level, used, nullptr) && ok;
    }
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// ZArray

smart_ptr<I_PropertyContainer> ZArray::get_Properties() const {
    GlobalEngineLocker lock;
    smart_ptr<I_PropertyContainer> properties = FldBinaryEx_Imp::get_Properties();
    properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(mItemsType)));
    properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(mDimension)));
    return properties;
}

void ZArray::CreateValues(u32, u16 flags, I_PropertyContainer* properties) {
    I_Table* table = get_Table();
    I_Database* db = table ? table->get_Database() : nullptr;
    I_Value* value = internal::CreateValue(kTypeArray, static_cast<u16>(flags & kFldNullable), db);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    if (properties) {
        if (smart_ptr<I_Property> p = properties->get_Property(u"arrayitemtype"))
            mItemsType = static_cast<u32>(p->get_Long());
        if (smart_ptr<I_Property> p = properties->get_Property(u"arrayitemcount"))
            mDimension = static_cast<u32>(p->get_Long());
    }
    auto* array = QueryInterfaceAs<I_ValueArray>(mValue.get(), iid::I_ValueArray);
    if (!array) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Array field value");
    array->put_DimSize(mDimension);
    array->put_ItemsType(mItemsType);
    mOldValue = mValue->Clone(false);
}

void ZArray::CheckValueKind(I_Value* value) const {
    if (!QueryInterfaceAs<I_ValueArray>(value, iid::I_ValueArray))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Writing Array-field with not Array-type value ");
}

namespace {

// A copy of source in the layout of target (items converted one by one, extra ones NULL).
smart_ptr<I_Value> InLayout(I_Value* target, I_Value* source) {
    smart_ptr<I_Value> result = target->Clone(false);
    auto* to = QueryInterfaceAs<I_ValueArray>(result.get(), iid::I_ValueArray);
    auto* from = QueryInterfaceAs<I_ValueArray>(source, iid::I_ValueArray);
    if (!to || !from || source->get_IsNull()) {
        result->put_IsNull(true);
        return result;
    }
    result->put_IsNull(false);
    const u32 n = std::min(to->get_DimSize(), from->get_DimSize());
    // Items are numbered from 1.
    for (u32 i = 1; i <= n; ++i) {
        smart_ptr<I_Value> item = from->get_ValueAt(i);
        if (item) to->put_ValueAt(i, item);
    }
    return result;
}

}  // namespace

void ZArray::put_DefaultValue(smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    auto* array = value ? QueryInterfaceAs<I_ValueArray>(value.get(), iid::I_ValueArray) : nullptr;
    if (!array || (array->get_DimSize() == mDimension && array->get_ItemsType() == mItemsType)) {
        Field_Imp::put_DefaultValue(value);
        return;
    }
    Field_Imp::put_DefaultValue(InLayout(mValue.get(), value.get()));
}

void ZArray::put_DimSize(u32 size) { ChangeLayout(mItemsType, size); }

void ZArray::put_ItemsType(u32 type) { ChangeLayout(type, mDimension); }

// Every record's value is converted before anything is written, so a failure leaves the field as
// it was; then the values are written in the new layout.
void ZArray::ChangeLayout(u32 itemsType, u32 dimension) {
    GlobalEngineLocker lock;
    CheckFieldSchemaWritable(this);
    if (itemsType == mItemsType && dimension == mDimension) return;
    // A value keeps the item type it was given: the new layout is a new value.
    I_Table* table = get_Table();
    I_Value* made = internal::CreateValue(kTypeArray, static_cast<u16>(get_Nullable() ? kFldNullable : 0),
                                          table ? table->get_Database() : nullptr);
    if (!made) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    smart_ptr<I_Value> layout(made);
    auto* array = QueryInterfaceAs<I_ValueArray>(layout.get(), iid::I_ValueArray);
    if (!array) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Array field value");
    array->put_DimSize(dimension);
    array->put_ItemsType(itemsType);
    std::vector<std::pair<REC_ID, smart_ptr<I_Value>>> converted;
    I_TableStorage* ts = TableStorage();
    for (REC_ID r : LiveBinaryRecords(ts)) {
        smart_ptr<I_Value> stored = mValue->Clone(false);
        ReadBinary(r, stored.get());
        converted.emplace_back(r, InLayout(layout.get(), stored.get()));
    }
    for (auto& [r, value] : converted) {
        SetNullBit(r, value->get_IsNull());
        WriteBinaryData(r, value.get());
    }
    mValue = layout;
    mValue->put_IsNull(true);
    mOldValue = mValue->Clone(false);
    mItemsType = itemsType;
    mDimension = dimension;
    WriteFieldIntAttribute(this, kFieldAttrItemType, static_cast<i32>(mItemsType));
    WriteFieldIntAttribute(this, kFieldAttrItemCount, static_cast<i32>(mDimension));
}

// ---------------------------------------------------------------------------------------------
// ZVariant

void ZVariant::CreateValues(u32, u16 flags, I_PropertyContainer*) {
    I_Table* table = get_Table();
    I_Database* db = table ? table->get_Database() : nullptr;
    I_Value* value = internal::CreateValue(kTypeVariant, static_cast<u16>(flags & kFldNullable), db);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    mOldValue = mValue->Clone(false);
}

void ZVariant::CheckValueKind(I_Value* value) const {
    if (!QueryInterfaceAs<I_ValueVariant>(value, iid::I_ValueVariant))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Writing Variant-field with not Variant-type value ");
}

}  // namespace brik
