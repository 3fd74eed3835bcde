// The var-char field (type 20): a string field whose values are items of their own length in a
// var-char file; the item helpers it shares with the var-binary field; and the conversion of the
// var-char and var-binary files an older format wrote.
#pragma once

#include "Structure/Fields/ZField_String.h"

namespace brik {

class FldStorage;
class LogicalFile_Imp;
class VarCharFile;
struct I_OStream;

inline constexpr u32 kMaxVarCharLength = 2044;

// ---- items of a var-char storage (the field's own value transfer)

// The var-char file of the field's storage, or null.
VarCharFile* VarCharFileOf(const Field_Imp& field);
// Record r's item into buffer (at most room bytes); 0 for r = 0 or a record past the file.
u32 ReadVarCharItem(const Field_Imp& field, REC_ID r, char* buffer, u32 room);
u32 WriteVarCharItem(Field_Imp& field, REC_ID r, const char* data, u32 length);
// The self-check of the field's index and var-char file; an encryption root without its key is
// not checked (a warning is written).
bool DiagnoseVarCharField(Field_Imp& field, const char* typeText, u32 itemBytes, I_OStream* stream, u32 level);
// The repair hook of the var-char and var-binary fields: when forced or due, the var-char file repairs
// itself against the owning table and the table is flushed.
void RepairVarCharField(Field_Imp& field, u32 itemBytes, bool forced);
// A new var-char file with its reference file under field id 0xFFFF, created, for a rebuild.
smart_ptr<VarCharFile> MakeRebuiltVarCharFile(Field_Imp& field);

// ---- the older formats

// Older var-char file: a 4096-byte header, the catalog of data-page numbers (u32, ended by 0) from
// byte 4096, data page p the 8192 bytes at (p - 1) x 8192 + 4096; in a page the item count at 8190
// and n + 1 ascending u16 boundaries from 8188 down. Every item goes to target as the next record
// from 1; counts and boundaries are byte-swapped when swap is set. Page numbers, counts,
// boundaries and item lengths (at most maxItemBytes) are checked: a damaged file fails with
// ERR_INTERNAL_VARCHAR_CORRUPTED naming the field, before anything is read past a page. Answers
// the number of records written.
u32 ConvertLegacyVarCharPages(LogicalFile_Imp& old, bool swap, VarCharFile& target, u32 maxItemBytes,
                              const String& fieldName);
// Older var-binary value file: record k's slot at (k - 1) x (maxLength + 2), a u16 byte count then
// the bytes; slots run while at least three bytes remain after a slot's start. A count above the
// maximum length fails as above.
u32 ConvertLegacyVarBinarySlots(LogicalFile_Imp& old, bool swap, VarCharFile& target, u32 maxLength,
                                const String& fieldName);

class ZVarChar : public ZString {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ZVarChar)
    BRIK_FIELD_BASE_INTERFACES()
    BRIK_INTERFACE(I_FldString, ::brik::iid::I_FldString)
    BRIK_INTERFACE(I_Localizable, ::brik::iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()
  public:
    // A var-char field is born with the longest length.
    explicit ZVarChar(String name) : ZString(std::move(name)) { mMaxLength = kMaxVarCharLength; }

    // Its value is a string value: the field answers its own type, which the schema stores.
    u32 get_Type() const override { return kTypeVarChar; }
    // At most 2044 (0x80511); the current length changes nothing.
    bool put_MaxLength(u32 maxLength) override;
    void CreateStorageMaster() override;
    void SetValueNull() override;
    // A removed record keeps no bytes: its item is emptied (the self-check demands it).
    void OnRecordRemoved(REC_ID r) override;

    bool Diagnose(I_OStream* stream, u32 level);
    void RepairData(bool forced) override { RepairVarCharField(*this, get_ItemBytes(), forced); }
    // Item bytes of the self-check: the maximum length, twice it for two-byte text.
    u32 get_ItemBytes() const;
    // The format upgrade: the storage's value file in the older layout becomes a var-char file.
    void ConvertLegacyVarCharFile();

  protected:
    void CreateFldStorage(u16 flags) override;
    u32 ReadStored(REC_ID r, I_Value* value) const override;
    u32 WriteStored(REC_ID r, I_Value* value) override;
    void ConvertToMaxLength(u32 maxLength) override;
};

}  // namespace brik
