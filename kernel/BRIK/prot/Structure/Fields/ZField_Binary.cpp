#include "Structure/Fields/ZField_Binary.h"
#include "Structure/Fields/FieldStorageMaker.h"

#include <cstring>
#include <string>
#include <vector>

#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_Table.h"
#include "LogicalFile/LogicalFile.h"
#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Structure/Fields/FieldSchemaRule.h"
#include "Structure/Fields/ZField_String.h"
#include "Structure/Fields/ZField_VarChar.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Structure_Storage/FieldStorage/FldStorageMaster.h"
#include "Structure_Storage/FieldStorage/VarCharStorage.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

void Put(I_OStream* stream, const String& text) {
    if (stream) stream->put(text.c_str(), static_cast<i32>(text.length()));
}

i32 MaxLenProperty(I_PropertyContainer* properties, i32 fallback) {
    smart_ptr<I_Property> p = properties ? properties->get_Property(u"maxLen") : nullptr;
    return p ? p->get_Long() : fallback;
}

}  // namespace

// ---- shared

u32 FldBinary_Imp::GetIndexKind(bool forceNotUnique) const {
    const bool unique = get_Unique() && !forceNotUnique;
    if (get_IndexHashed()) return unique ? 7 : 6;
    return unique ? 2 : 3;
}

smart_ptr<I_PropertyContainer> FldBinary_Imp::get_Properties() const {
    GlobalEngineLocker lock;
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    if (!properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(get_MaxLength())));
    return properties;
}

void FldBinary_Imp::ReadSchemaFlags(u16& flags, I_PropertyContainer* properties) const {
    Field_Imp::ReadSchemaFlags(flags, properties);
    u32 number = 0;
    if (properties && ReadFieldIntAttribute(this, kFieldAttrMaxLength, &number))
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(number)));
}

void FldBinary_Imp::VerifySchemaAttributes() const {
    Field_Imp::VerifySchemaAttributes();
    u32 number = 0;
    if (ReadFieldIntAttribute(this, kFieldAttrMaxLength, &number) && number != get_MaxLength())
        throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.c_str(), u"MaxLength");
}

void FldBinary_Imp::SaveSchemaItem() {
    Field_Imp::SaveSchemaItem();
    StoreFieldIntAttribute(this, kFieldAttrMaxLength, static_cast<i32>(get_MaxLength()));
}

void FldBinary_Imp::StoreSchemaAttributes() const {
    const SchemaStorageState state = FieldStorageState(this);
    if (!state.schema) return;
    if (get_IsTemporary()) {
        state.schema->AddChange();
        return;
    }
    state.schema->PutIntProperty(FieldSchemaSide(this), kFieldAttrMaxLength, static_cast<i32>(get_MaxLength()), true);
}

// ---- ZFixedBinary

void ZFixedBinary::CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) {
    // Values made again (a change of nullability) keep the length the field has.
    const i32 current = mValue ? static_cast<i32>(mValue->get_Allocated()) : static_cast<i32>(kDefaultFixedBinaryLength);
    int length = static_cast<u16>(MaxLenProperty(properties, current));
    I_Value* value = internal::CreateValue(type, static_cast<u16>(flags & kFldNullable), &length);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    mOldValue = mValue->Clone(false);
}

bool ZFixedBinary::Diagnose(I_OStream* stream, u32 level) {
    String title("Field: ");
    title.append(mName);
    title.append(" , type ");
    title.append(mValue->get_TypeString("en_US"));
    DiagnoseSection section(stream, static_cast<i32>(level), 3, title);
    if (RequiresEncryptionKey() && !get_IsEncrypted()) {
        String text("Warning! Impossible to diagnose! No valid key provided for root-encrypted field \"");
        text.append(mName);
        text.append("\".\n");
        Put(stream, text);
        return true;
    }
    bool ok = true;
    if (I_Index* index = mStorage ? mStorage->get_Index() : nullptr) ok = index->Diagnose(stream, level);
    LogicalFile_Imp* file = mStorage ? mStorage->get_ValueFile() : nullptr;
    if (file) {
        DiagnoseSection sub(stream, static_cast<i32>(level), 4, String("FixedBinaryFile"));
        bool fileOk = true;
        const u64 slot = mValue->get_StorageSize();
        const u64 length = file->get_Length();
        I_Table* table = get_Table();
        I_TableStorage* ts = table ? table->get_TableStorage() : nullptr;
        const u32 count = ts ? ts->get_RecordCount() : 0;
        if (slot == 0 || length % slot != 0) {
            fileOk = false;
            if (sub.get_IsShown()) {
                String text("The file length is ");
                text.addULLong(length);
                text.append(". Must be ");
                text.addULLong(u64(count) * slot);
                text.append("\n");
                Put(stream, text);
            }
        }
        for (REC_ID r = 1; r <= count; ++r) {
            try {
                LoadValue(r);
            } catch (xException& e) {
                fileOk = false;
                if (sub.get_IsShown()) {
                    String text = e.get_ErrorString();
                    text.append(" Must be ");
                    text.addUInt(get_MaxLength());
                    text.append(".\n");
                    Put(stream, text);
                }
            }
        }
        sub.put_Verdict(fileOk ? 1 : 0);
        ok = ok && fileOk;
    }
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

// ---- ZVarBinary

void ZVarBinary::CreateFldStorage(u16 flags) { MakeFldStorage<VarCharStorage>(flags); }

void ZVarBinary::InitCloned(Field_Imp* source, I_Table* table) {
    GlobalEngineLocker lock;
    FldBinary_Imp::InitCloned(source, table);
    mMaxLength = source->get_MaxLength();
}

void ZVarBinary::CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) {
    const i32 asked = MaxLenProperty(properties, static_cast<i32>(mMaxLength));
    mMaxLength = asked < 0 ? 0 : std::min<u32>(static_cast<u32>(asked), kMaxVarCharLength);
    int length = static_cast<int>(mMaxLength);
    I_Value* value = internal::CreateValue(type, static_cast<u16>(flags & kFldNullable), &length);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    mOldValue = mValue->Clone(false);
}

void ZVarBinary::CreateStorageMaster() {
    mMaster = nullptr;
    if (get_IsMethod()) Field_Imp::CreateStorageMaster();
}

u32 ZVarBinary::ReadStored(REC_ID r, I_Value* value) const {
    if (get_IsMethod()) {
        if (!mMaster) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field storage master");
        mMaster->Read(r, value);
        return value->get_Length();
    }
    if (get_Nullable()) {
        FileOfBits* nulls = mStorage ? mStorage->get_NullsFile() : nullptr;
        if (nulls && r != 0 && nulls->get_Bit(r)) {
            value->put_IsNull(true);
            return 0;
        }
    }
    value->put_IsNull(false);
    char* room = const_cast<char*>(value->begin());
    const u32 bytes = room ? ReadVarCharItem(*this, r, room, value->get_Allocated()) : 0;
    value->put_ByteLength(bytes);
    return bytes;
}

u32 ZVarBinary::WriteStored(REC_ID r, I_Value* value) {
    if (get_Nullable()) {
        if (FileOfBits* nulls = mStorage ? mStorage->get_NullsFile() : nullptr) nulls->put_Bit(r, value->get_IsNull());
    }
    if (get_IsMethod()) return 0;
    const u32 bytes = value->get_IsNull() ? 0 : std::min(value->get_ByteLength(), mMaxLength);
    return WriteVarCharItem(*this, r, value->begin(), bytes);
}

void ZVarBinary::ReadValue(REC_ID r, I_Value* value) const {
    ReadStored(r, value);
    mStatistics.Increment(3);
}

u32 ZVarBinary::LoadValue(REC_ID r) {
    const u32 bytes = ReadStored(r, mValue.get());
    mStatistics.Increment(3);
    mChangeState = 0;
    return bytes;
}

void ZVarBinary::WriteValue(REC_ID r, I_Value* value) {
    CheckEncryptionKey();
    WriteStored(r, value);
    mStatistics.Increment(4);
}

void ZVarBinary::StoreValue(REC_ID r) {
    WriteValue(r, mValue.get());
    mChangeState = 0;
}

void ZVarBinary::SetValueNull() {
    mValue->put_IsNull(true);
    const REC_ID r = get_RecID();
    if (!get_IsMethod() && r != 0) WriteStored(r, mValue.get());
}

void ZVarBinary::OnRecordRemoved(REC_ID r) {
    Field_Imp::OnRecordRemoved(r);
    if (get_IsMethod() || r == 0 || !VarCharFileOf(*this)) return;
    smart_ptr<I_Value> none = mValue->Clone(false);
    none->put_IsNull(true);
    WriteStored(r, none.get());
}

bool ZVarBinary::put_MaxLength(u32 maxLength) {
    GlobalEngineLocker lock;
    CheckFieldSchemaWritable(this);
    if (maxLength > kMaxVarCharLength) throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, mName.c_str());
    // Items keep their own length: values longer than the new maximum are cut.
    I_Table* table = get_Table();
    I_TableStorage* ts = table ? table->get_TableStorage() : nullptr;
    const u32 n = ts && !get_IsMethod() ? ts->get_PhysicalRecordCount() : 0;
    smart_ptr<I_Value> probe = mValue->Clone(false);
    for (REC_ID r = 1; r <= n && maxLength < mMaxLength; ++r) {
        ReadStored(r, probe.get());
        if (!probe->get_IsNull() && probe->get_ByteLength() > maxLength) {
            probe->put_ByteLength(maxLength);
            WriteVarCharItem(*this, r, probe->begin(), maxLength);
        }
    }
    mValue->put_Allocated(maxLength);
    mOldValue = mValue->Clone(false);
    mMaxLength = maxLength;
    if (mStorage) mStorage->Reindex();
    WriteFieldIntAttribute(this, kFieldAttrMaxLength, static_cast<i32>(mMaxLength));
    return true;
}

bool ZVarBinary::Diagnose(I_OStream* stream, u32 level) {
    return DiagnoseVarCharField(*this, "VarBinary", mMaxLength, stream, level);
}

void ZVarBinary::RepairData(bool forced) { RepairVarCharField(*this, mMaxLength, forced); }

void ZVarBinary::ConvertLegacyVarBinaryFile() {
    auto* storage = dynamic_cast<VarCharStorage*>(mStorage.get());
    LogicalFile_Imp* old = storage ? storage->get_ValueFile() : nullptr;
    if (!storage || !old) return;
    smart_ptr<VarCharFile> fresh = MakeRebuiltVarCharFile(*this);
    ConvertLegacyVarBinarySlots(*old, old->get_NeedByteSwap(), *fresh, mMaxLength, mName);
    storage->ReplaceVarCharFile(fresh);
}

}  // namespace brik
