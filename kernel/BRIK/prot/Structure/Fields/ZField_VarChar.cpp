#include "Structure/Fields/ZField_VarChar.h"
#include "Structure/Fields/FieldStorageMaker.h"

#include <cstring>
#include <vector>

#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Table.h"
#include "LogicalFile/LogicalFile.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Structure/Fields/FieldSchemaRule.h"
#include "Structure_Storage/FieldStorage/FldStorageMaster.h"
#include "Structure_Storage/FieldStorage/LongValueStorages.h"
#include "Structure_Storage/FieldStorage/VarCharStorage.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

// The records the items belong to: those of the storage's table, which for a clone is its source's.
I_TableStorage* StorageOf(const Field_Imp& field) {
    if (auto* storage = dynamic_cast<FldStorage*>(field.get_FldStorage())) return storage->get_TableStorage();
    I_Table* table = field.get_Table();
    return table ? table->get_TableStorage() : nullptr;
}

// The records of the owning table as the var-char self-check sees them.
class TableRecords : public VarCharTable {
  public:
    explicit TableRecords(I_TableStorage* storage) : mStorage(storage) {}
    u32 get_RecordCount() const override { return mStorage ? mStorage->get_PhysicalRecordCount() : 0; }
    bool HasRecord(REC_ID id) const override { return mStorage && mStorage->get_RecordExists(id); }

  private:
    I_TableStorage* mStorage;
};

u16 Swap16(u16 v) { return static_cast<u16>((v >> 8) | (v << 8)); }
u32 Swap32(u32 v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

[[noreturn]] void Damaged(const String& fieldName, const char* what) {
    String text("Field \"");
    text.append(fieldName);
    text.append("\": ");
    text.append(what);
    throw xInternalError(ERR_INTERNAL_VARCHAR_CORRUPTED, text.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Items

VarCharFile* VarCharFileOf(const Field_Imp& field) {
    auto* storage = dynamic_cast<VarCharStorage*>(field.get_FldStorage());
    return storage ? storage->get_VarCharFile() : nullptr;
}

u32 ReadVarCharItem(const Field_Imp& field, REC_ID r, char* buffer, u32 room) {
    VarCharFile* file = VarCharFileOf(field);
    I_TableStorage* ts = StorageOf(field);
    if (!file || r == 0 || !ts || r > ts->get_PhysicalRecordCount()) return 0;
    file->LoadPageFor(r);
    VarCharPage_2* page = file->get_CurrentPage();
    return page ? page->Read(r, buffer, room) : 0;
}

u32 WriteVarCharItem(Field_Imp& field, REC_ID r, const char* data, u32 length) {
    VarCharFile* file = VarCharFileOf(field);
    if (!file) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Var-char file");
    return file->WriteRecord(r, data, length);
}

bool DiagnoseVarCharField(Field_Imp& field, const char* typeText, u32 itemBytes, I_OStream* stream, u32 level) {
    String title("Field: ");
    title.append(field.get_Name());
    title.append(" , type ");
    title.append(typeText);
    DiagnoseSection section(stream, static_cast<i32>(level), 3, title);
    if (field.RequiresEncryptionKey() && !field.get_IsEncrypted()) {
        if (stream) {
            String text("Warning! Impossible to diagnose! No valid key provided for root-encrypted field \"");
            text.append(field.get_Name());
            text.append("\".\n");
            stream->put(text.c_str(), static_cast<i32>(text.length()));
        }
        return true;
    }
    bool ok = true;
    auto* storage = dynamic_cast<FldStorage*>(field.get_FldStorage());
    if (I_Index* index = storage ? storage->get_Index() : nullptr) ok = index->Diagnose(stream, level) && ok;
    if (VarCharFile* file = VarCharFileOf(field)) {
        TableRecords records(StorageOf(field));
        ok = file->Diagnose(stream, level, &records, static_cast<u16>(std::min<u32>(itemBytes, 0xFFFF))) && ok;
    }
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

void RepairVarCharField(Field_Imp& field, u32 itemBytes, bool forced) {
    VarCharFile* file = VarCharFileOf(field);
    if (!file || (!forced && !field.IsRepairDue())) return;
    I_TableStorage* ts = StorageOf(field);
    TableRecords records(ts);
    file->Repair(records, static_cast<u16>(std::min<u32>(itemBytes, 0xFFFF)));
    if (ts) ts->Flush();
}

smart_ptr<VarCharFile> MakeRebuiltVarCharFile(Field_Imp& field) {
    I_TableStorage* ts = StorageOf(field);
    auto* storage = dynamic_cast<FldStorage*>(field.get_FldStorage());
    if (!ts || !storage) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Var-char file rebuild");
    const bool temporary = storage->get_IsTemporary();
    smart_ptr<I_File> items = ts->MakeFile(kFileKindValues, 0xFFFF, 0, false, temporary);
    smart_ptr<I_File> refs = ts->MakeFile(kFileKindVarCharRefs, 0xFFFF, 0, false, temporary);
    if (!items || !refs) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Var-char file rebuild");
    smart_ptr<VarCharFile> file(new VarCharFile(items));
    smart_ptr<LogicalFile_Imp> refFile(MakeLogicalFileOnRAM(refs));
    file->put_RefFile(refFile.get());
    AttachVarCharSwapper(file.get());
    file->Create();
    refFile->Create();
    return file;
}

// ---------------------------------------------------------------------------------------------
// Older formats

u32 ConvertLegacyVarCharPages(LogicalFile_Imp& old, bool swap, VarCharFile& target, u32 maxItemBytes,
                              const String& fieldName) {
    constexpr u64 kHeader = 4096;
    constexpr u32 kPage = 8192;
    const u64 length = old.get_Length();
    auto u16At = [&](const std::vector<u8>& page, u32 at) {
        u16 v = 0;
        std::memcpy(&v, page.data() + at, 2);
        return swap ? Swap16(v) : v;
    };
    std::vector<u8> page(kPage);
    REC_ID next = 1;
    // The catalog is the first page: at most a page of numbers, ended by 0.
    for (u32 slot = 0; slot < kPage / 4; ++slot) {
        const u64 at = kHeader + u64(slot) * 4;
        if (at + 4 > length) Damaged(fieldName, "page catalog without its end");
        u32 number = 0;
        old.Read(reinterpret_cast<char*>(&number), at, 4);
        if (swap) number = Swap32(number);
        if (number == 0) return next - 1;
        const u64 start = u64(number - 1) * kPage + kHeader;
        if (number < 2 || start + kPage > length) Damaged(fieldName, "page number past the file");
        if (old.Read(reinterpret_cast<char*>(page.data()), start, kPage) != kPage)
            Damaged(fieldName, "page cannot be read");
        const u32 count = u16At(page, kPage - 2);
        // The boundaries (count + 1 of them) lie below the count, above the items.
        if (2u * (count + 1) + 2 > kPage) Damaged(fieldName, "item count too large for a page");
        const u32 tableStart = kPage - 2 - 2 * (count + 1);
        u32 previous = u16At(page, kPage - 4);
        if (previous != 0) Damaged(fieldName, "first boundary not at the page start");
        for (u32 k = 1; k <= count; ++k) {
            const u32 boundary = u16At(page, kPage - 4 - 2 * k);
            if (boundary < previous || boundary > tableStart) Damaged(fieldName, "item boundaries out of order");
            const u32 itemLength = boundary - previous;
            if (itemLength > maxItemBytes) Damaged(fieldName, "item longer than the maximum length");
            target.WriteRecord(next++, page.data() + previous, itemLength);
            previous = boundary;
        }
    }
    Damaged(fieldName, "page catalog without its end");
}

u32 ConvertLegacyVarBinarySlots(LogicalFile_Imp& old, bool swap, VarCharFile& target, u32 maxLength,
                                const String& fieldName) {
    const u64 length = old.get_Length();
    const u64 slot = u64(maxLength) + 2;
    std::vector<char> buffer(maxLength + 2);
    REC_ID next = 1;
    for (u64 at = 0; at + 3 <= length; at += slot) {
        u16 count = 0;
        old.Read(reinterpret_cast<char*>(&count), at, 2);
        if (swap) count = Swap16(count);
        if (count > maxLength) Damaged(fieldName, "slot longer than the maximum length");
        if (at + 2 + count > length) Damaged(fieldName, "slot past the end of the file");
        if (count) old.Read(buffer.data(), at + 2, count);
        target.WriteRecord(next++, buffer.data(), count);
    }
    return next - 1;
}

// ---------------------------------------------------------------------------------------------
// ZVarChar

void ZVarChar::CreateFldStorage(u16 flags) { MakeFldStorage<VarCharStorage>(flags); }

void ZVarChar::CreateStorageMaster() {
    mMaster = nullptr;
    if (get_IsMethod()) Field_Imp::CreateStorageMaster();
}

u32 ZVarChar::get_ItemBytes() const {
    const Value_string* single = mStorageValue ? mStorageValue.get() : dynamic_cast<Value_string*>(mValue.get());
    return single && single->get_IsSingleByte() ? get_MaxLength() : 2 * get_MaxLength();
}

u32 ZVarChar::ReadStored(REC_ID r, I_Value* value) const {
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
    auto* text = dynamic_cast<Value_string*>(value);
    if (!text) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "VarChar field value");
    if (mStorageValue) {
        Value_string& stored = *mStorageValue;
        char* room = const_cast<char*>(stored.begin());
        std::memset(room, 0, stored.get_Allocated());
        const u32 bytes = ReadVarCharItem(*this, r, room, stored.get_StorageSize());
        stored.put_IsNull(false);
        stored.put_ByteLength(bytes);
        text->put_String(stored.begin(), stored.begin() + bytes, get_StorageConverter());
        return bytes;
    }
    char* room = const_cast<char*>(text->begin());
    const u32 bytes = ReadVarCharItem(*this, r, room, text->get_StorageSize());
    text->put_ByteLength(bytes);
    return bytes;
}

u32 ZVarChar::WriteStored(REC_ID r, I_Value* value) {
    if (get_Nullable()) {
        if (FileOfBits* nulls = mStorage ? mStorage->get_NullsFile() : nullptr) nulls->put_Bit(r, value->get_IsNull());
    }
    if (get_IsMethod()) return 0;
    auto* text = dynamic_cast<Value_string*>(value);
    if (!text) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "VarChar field value");
    if (mStorageValue) {
        EncodeForStorage(*text, *mStorageValue, get_StorageConverter());
        return WriteVarCharItem(*this, r, mStorageValue->begin(),
                                mStorageValue->get_IsNull() ? 0 : mStorageValue->get_ByteLength());
    }
    return WriteVarCharItem(*this, r, text->begin(), text->get_IsNull() ? 0 : text->get_ByteLength());
}

void ZVarChar::SetValueNull() {
    mValue->put_IsNull(true);
    const REC_ID r = get_RecID();
    if (!get_IsMethod() && r != 0) WriteStored(r, mValue.get());
}

void ZVarChar::OnRecordRemoved(REC_ID r) {
    Field_Imp::OnRecordRemoved(r);
    if (get_IsMethod() || r == 0 || !VarCharFileOf(*this)) return;
    smart_ptr<I_Value> none = mValue->Clone(false);
    none->put_IsNull(true);
    WriteStored(r, none.get());
}

void ZVarChar::ConvertToMaxLength(u32 maxLength) {
    // Items keep their own length: only values longer than the new maximum are written again, cut.
    I_TableStorage* ts = StorageOf(*this);
    const u32 n = ts && !get_IsMethod() ? ts->get_PhysicalRecordCount() : 0;
    std::vector<std::pair<REC_ID, smart_ptr<I_Value>>> longer;
    smart_ptr<I_Value> probe = mValue->Clone(false);
    for (REC_ID r = 1; r <= n; ++r) {
        ReadStored(r, probe.get());
        if (!probe->get_IsNull() && probe->get_Length() > maxLength) {
            longer.emplace_back(r, probe);
            probe = mValue->Clone(false);
        }
    }
    ResizeValues(maxLength);
    smart_ptr<I_Value> cut = mValue->Clone(false);
    for (auto& [r, value] : longer) {
        cut->Assign(*value);
        WriteStored(r, cut.get());
    }
}

bool ZVarChar::put_MaxLength(u32 maxLength) {
    GlobalEngineLocker lock;
    CheckFieldSchemaWritable(this);
    if (maxLength == get_MaxLength()) return true;
    if (maxLength > kMaxVarCharLength) throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, mName.c_str());
    ConvertToMaxLength(maxLength);
    if (mStorage) mStorage->Reindex();
    WriteFieldIntAttribute(this, kFieldAttrMaxLength, static_cast<i32>(get_MaxLength()));
    return true;
}

bool ZVarChar::Diagnose(I_OStream* stream, u32 level) {
    return DiagnoseVarCharField(*this, "VarChar", get_ItemBytes(), stream, level);
}

void ZVarChar::ConvertLegacyVarCharFile() {
    if (get_MaxLength() > kMaxVarCharLength) throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, mName.c_str());
    auto* storage = dynamic_cast<VarCharStorage*>(mStorage.get());
    LogicalFile_Imp* old = storage ? storage->get_ValueFile() : nullptr;
    if (!storage || !old) return;
    smart_ptr<VarCharFile> fresh = MakeRebuiltVarCharFile(*this);
    ConvertLegacyVarCharPages(*old, old->get_NeedByteSwap(), *fresh, get_ItemBytes(), mName);
    storage->ReplaceVarCharFile(fresh);
}

}  // namespace brik
