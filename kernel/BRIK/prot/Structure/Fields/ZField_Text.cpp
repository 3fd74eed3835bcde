#include "Structure/Fields/ZField_Text.h"

#include <cstring>

#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Table.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Localization/I_Converter.h"
#include "Locks/GlobalEngineLocker.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Value_Registry.h"
#include "Values/Value_string.h"

namespace brik {

ZText::ZText(String name, u32 type) : ZBlob(std::move(name), type), FldString_Imp(this), Localizable_Imp(false, true, false) {}

void ZText::FinishConvert(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    TakeTableLanguage(*this, table, properties.get());
    ZBlob::FinishConvert(table, type, flags, properties);
}

void ZText::InitCloned(Field_Imp* source, I_Table* table) {
    GlobalEngineLocker lock;
    if (auto* settings = dynamic_cast<const I_Localizable*>(source)) CopySettingsFrom(*settings);
    ZBlob::InitCloned(source, table);
    MakeTextValues();
}

void ZText::CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) {
    ZBlob::CreateValues(type, flags, properties);
    MakeTextValues();
}

void ZText::MakeTextValues() {
    smart_ptr<I_Localizable> self(static_cast<I_Localizable*>(this));
    I_Value* text = mType == kTypeJSON ? internal::CreateValue_JSON(1, self, false)
                                       : internal::CreateValue_Text(1, self, false);
    if (!text) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mText = smart_ptr<I_Value>(text);
    mText->put_IsNull(true);
    mOldText = mText->Clone(false);
}

// ---- the text

std::vector<char> ZText::EncodeText(const I_Value& text) const {
    const auto* value = dynamic_cast<const Value_string*>(&text);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Text field value");
    const char16_t* units = reinterpret_cast<const char16_t*>(value->begin());
    const i32 count = static_cast<i32>(value->get_ByteLength() / 2);
    I_Converter* converter = get_StorageConverter();
    if (value->get_IsSingleByte() || !converter) {
        return std::vector<char>(value->begin(), value->begin() + value->get_ByteLength());
    }
    std::vector<char> bytes(static_cast<size_t>(count) * std::max<u8>(converter->get_MaxBytesPerUnit(), 2) + 4);
    i32 error = 0;
    const i32 n = converter->FromUTF16(bytes.data(), static_cast<i32>(bytes.size()), units, count, error);
    if (error > 0 || n < 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Text storage encoding");
    bytes.resize(static_cast<size_t>(n));
    return bytes;
}

u32 ZText::ReadTextOfChain(u32 chain, I_Value* target) const {
    if (chain == 0) {
        target->put_IsNull(true);
        return 0;
    }
    const std::vector<char> bytes = ReadChain(chain);
    const u32 n = static_cast<u32>(bytes.size());
    if (auto* text = dynamic_cast<Value_string*>(target)) {
        if (I_Converter* converter = get_StorageConverter()) {
            text->put_String(bytes.data(), bytes.data() + n, converter);
        } else {
            const char16_t* units = reinterpret_cast<const char16_t*>(bytes.data());
            std::vector<char16_t> aligned(n / 2 + 1, 0);
            if (n >= 2) std::memcpy(aligned.data(), units, n / 2 * 2);
            text->put_String(aligned.data(), aligned.data() + n / 2);
        }
        text->put_IsNull(false);
        return n;
    }
    target->put_Allocated(n);
    const u32 room = std::min(n, target->get_Allocated());
    if (room) std::memcpy(const_cast<char*>(target->begin()), bytes.data(), room);
    target->put_ByteLength(room);
    target->put_IsNull(false);
    return room;
}

// ---- values of the current record

I_Value* ZText::PrepareValueForChange(EValueAccess access) {
    if (access == kForUpdate && !mDirty) RememberOldData();
    mChangeState = access == kForUpdate ? 2 : 1;
    // A new chain is written from the text when the record is stored.
    FreeNewData();
    SetChain(mValue.get(), 0);
    mDirty = 1;
    return mText.get();
}

smart_ptr<I_Value> ZText::get_Value(EValueAccess access) {
    GlobalEngineLocker lock;
    if (access == kUndefined) return nullptr;
    return smart_ptr<I_Value>(PrepareValueForChange(access));
}

void ZText::put_Value(smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    if (get_IsMethod()) return;
    I_Value* text = PrepareValueForChange(kForUpdate);
    if (value) text->Assign(*value);
    else text->put_IsNull(true);
}

void ZText::put_IsNull(bool isNull, EValueAccess access) {
    GlobalEngineLocker lock;
    ZBlob::put_IsNull(isNull, access);
    if (isNull) mText->put_IsNull(true);
    else mText->put_IsNull(mValue->get_IsNull() && mText->get_IsNull());
}

void ZText::CopyValueFrom(I_Field* other) {
    GlobalEngineLocker lock;
    if (get_IsMethod()) return;
    put_Value(other ? other->get_Value() : nullptr);
}

bool ZText::get_IsValueChanged() const {
    const u32 chain = ChainNumber(mValue.get());
    const u32 old = ChainNumber(mOldValue.get());
    if (chain != old) return true;
    if (chain != 0) return false;
    return !mText->get_IsNull();
}

// ---- values at a record

void ZText::ReadValue(REC_ID r, I_Value* value) const {
    if (value->get_Type() == kTypeULong) {
        ZBlob::ReadValue(r, value);
        return;
    }
    smart_ptr<I_Value> chain = mValue->Clone(false);
    ZBlob::ReadValue(r, chain.get());
    ReadTextOfChain(ChainNumber(chain.get()), value);
}

void ZText::OnRecordRemoved(REC_ID r) {
    if (I_Index* index = mStorage ? mStorage->get_Index() : nullptr) {
        smart_ptr<I_Value> text = mText->Clone(false);
        ReadValue(r, text.get());
        index->DeleteRecord(text.get(), r);
    }
    ZBlob::OnRecordRemoved(r);
}

u32 ZText::LoadValue(REC_ID r) {
    ZBlob::LoadValue(r);
    return ReadTextOfChain(ChainNumber(mValue.get()), mText.get());
}

void ZText::LoadOldValue(REC_ID r) { ReadValue(r, mOldText.get()); }

smart_ptr<I_Value> ZText::get_OldValue(REC_ID r) {
    I_Table* table = get_Table();
    I_TableStorage* ts = table ? table->get_TableStorage() : nullptr;
    if (r != 0 && ts && ts->get_RecordExists(r)) ReadValue(r, mOldText.get());
    return mOldText;
}

void ZText::StoreValue(REC_ID r) {
    if (get_IsMethod()) return;
    const u32 chain = ChainNumber(mValue.get());
    // A clean text still naming the record's own chain is stored as it is.
    const bool unchanged = !mDirty && chain != 0 && StoredReference(r) == chain;
    if (!get_RawCopyMode() && !unchanged) {
        if (mText->get_IsNull()) {
            ZBlob::put_IsNull(true, kForUpdate);
        } else {
            const std::vector<char> bytes = EncodeText(*mText);
            ZBlob::WriteData(bytes.data(), static_cast<u32>(bytes.size()));
        }
    }
    ZBlob::StoreValue(r);
}

// The value goes to record r straight away; the record's former chain is freed once it is replaced.
void ZText::WriteValue(REC_ID r, I_Value* value) {
    CheckEncryptionKey();
    SegmentFile* file = get_SegmentFile();
    if (!file || !value) return;
    const u32 stored = StoredReference(r);
    u32 fresh = 0;
    if (!value->get_IsNull()) {
        smart_ptr<I_Value> text = mText->Clone(false);
        text->Assign(*value);
        const std::vector<char> bytes = EncodeText(*text);
        fresh = WriteChain(bytes.data(), static_cast<u32>(bytes.size()));
    }
    try {
        WriteReference(r, fresh);
    } catch (...) {
        if (fresh) file->DeleteRecord(fresh);
        throw;
    }
    if (stored != 0 && stored != fresh && stored != ChainNumber(mValue.get())) file->DeleteRecord(stored);
}

void ZText::StoreOldValue(REC_ID r) {
    smart_ptr<I_Value> old = mText->Clone(false);
    ReadTextOfChain(ChainNumber(mOldValue.get()), old.get());
    mText->Assign(*old);
    mDirty = 1;
    FreeNewData();
    SetChain(mValue.get(), 0);
    StoreValue(r);
}

// ---- I_FldBlob

void ZText::DeleteData() {
    GlobalEngineLocker lock;
    if (get_IsMethod()) return;
    ZBlob::DeleteData();
    mText->put_IsNull(true);
}

u32 ZText::ReadData(char* buffer, u32 length) const {
    GlobalEngineLocker lock;
    if (!buffer || length == 0 || mText->get_IsNull()) return 0;
    const u32 n = mText->get_ByteLength() + 2;
    if (buffer == mText->begin()) return n;
    const u32 count = std::min(n, length);
    const u32 fromText = std::min(count, mText->get_ByteLength());
    std::memcpy(buffer, mText->begin(), fromText);
    if (count > fromText) std::memset(buffer + fromText, 0, count - fromText);
    return count;
}

void ZText::WriteData(const char* buffer, u32 length) {
    GlobalEngineLocker lock;
    if (!buffer && length != 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
    CheckEncryptionKey();
    if (get_IsMethod()) return;
    mText->put_Allocated(length + 2);
    if (length) std::memcpy(const_cast<char*>(mText->begin()), buffer, length);
    mText->put_ByteLength(length);
    mText->put_IsNull(false);
    if (!mDirty) RememberOldData();
    FreeNewData();
    SetChain(mValue.get(), 0);
    mDirty = 1;
}

smart_ptr<I_RowSet> ZText::FindStartsWithText(const String& prefix, smart_ptr<I_RowSet> selection) {
    smart_ptr<I_Value> value = get_ValuePtr()->Clone(false);
    value->put_String(prefix);
    return FindStartsWith(value.get(), selection.get());
}

}  // namespace brik
