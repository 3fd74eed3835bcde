// Var-char files: one variable-length value per record, record ids 1..N stored in order in
// slotted pages; a small reference file names the first record id of every logical page.
#pragma once

#include "Strings/String.h"
#include "Structure_Storage/PageFile/PageFile.h"
#include "Structure_Storage/VarCharFile/VarCharPage_T.h"

namespace brik {

class VarCharFile;
class VarChar_ByteSwapper;

// The operations of a var-char page, whatever the widths of its count and offsets.
class VarCharPage {
  public:
    VarCharPage() = default;
    VarCharPage(const VarCharPage&) = delete;
    VarCharPage& operator=(const VarCharPage&) = delete;
    virtual ~VarCharPage() = default;

    virtual bool Check(I_OStream* stream, u32 level, const VarCharTable* table, u16 maxLength) = 0;
    virtual u32 get_ItemCount() const = 0;
    virtual void put_ItemCount(u32 count) = 0;
    virtual u32 get_MaxItemCount() const = 0;
    virtual REC_ID get_FirstRecID() const = 0;
    virtual REC_ID get_LastRecID() const = 0;
    // Answers whether a value was emptied.
    virtual bool ClearDeletedValues(const VarCharTable& table, u16 maxLength) = 0;
    virtual void SwapToNative(u8* bytes) = 0;
    virtual void SwapFromNative(u8* bytes) = 0;
    // Answers how many items did not fit.
    virtual u32 AppendEmptyItems(u32 count) = 0;
    virtual void Append(const void* data, u32 length) = 0;
    virtual bool CanAppend(u32 length) const = 0;
    // 0 when r is not on the page, else the bytes copied (at most bufferLength).
    virtual u32 Read(REC_ID r, void* buffer, u32 bufferLength) const = 0;
    virtual bool CanResize(REC_ID r, u32 length) = 0;
    virtual bool Contains(REC_ID r) const = 0;
    virtual void Update(REC_ID r, const void* data, u32 length) = 0;
    // Moves the upper part of a full page to a new logical page after it and places this
    // object there.
    virtual void Split(REC_ID r, u32 length) = 0;
};

// The page object of a var-char file: 16-bit item count and offsets in a 4096-byte page.
class VarCharPage_2 : public VarCharPage_T<u16, u16>, public VarCharPage, public Page {
  public:
    VarCharPage_2(VarCharFile* owner, u16 kind);

    void OnLoad() override;
    void OnUnload() override;

    bool Check(I_OStream* stream, u32 level, const VarCharTable* table, u16 maxLength) override;
    u32 get_ItemCount() const override;
    void put_ItemCount(u32 count) override;
    u32 get_MaxItemCount() const override { return kMaxItemCount; }
    REC_ID get_FirstRecID() const override { return mFirstRecID; }
    REC_ID get_LastRecID() const override;
    bool ClearDeletedValues(const VarCharTable& table, u16 maxLength) override;
    void SwapToNative(u8* bytes) override { VarCharPage_T::SwapToNative(bytes); }
    void SwapFromNative(u8* bytes) override { VarCharPage_T::SwapFromNative(bytes); }
    u32 AppendEmptyItems(u32 count) override;
    void Append(const void* data, u32 length) override;
    bool CanAppend(u32 length) const override;
    u32 Read(REC_ID r, void* buffer, u32 bufferLength) const override;
    bool CanResize(REC_ID r, u32 length) override;
    bool Contains(REC_ID r) const override;
    void Update(REC_ID r, const void* data, u32 length) override;
    void Split(REC_ID r, u32 length) override;

    void put_FirstRecID(REC_ID id) { SetFirstRecID(id); }
    // Pinned on a logical page.
    bool get_IsPlaced() const { return get_PhysicalPageNumber() != 0 && get_LogicalPageNumber() != 0 && get_IsAttached(); }

  protected:
    void OnBeforeChange() override { SetDirty(); }

  private:
    void RequireBody(const char* function, u32 line) const;

    VarCharFile* mVarCharOwner;
};

class VarCharFile : public PageFile {
  public:
    static constexpr u32 kPageSize = 4096;
    // Longest value a page can take (one byte under the limit).
    static constexpr u32 kMaxValueLength = VarCharPage_2::kValueLimit - 1;

    explicit VarCharFile(smart_ptr<I_File> file);
    ~VarCharFile() override;

    void put_RefFile(LogicalFile_Imp* refFile) { mRefFile = refFile; }
    LogicalFile_Imp* get_RefFile() const { return mRefFile.get(); }
    void put_FieldID(u16 id) { mFieldID = id; }
    u16 get_FieldID() const { return mFieldID; }
    void put_FieldName(const String& name) { mFieldName = name; }
    const String& get_FieldName() const { return mFieldName; }

    // The one page object, shared by every operation; null before the file is created or opened.
    VarCharPage_2* get_CurrentPage() const { return mCurrentPage.get(); }

    // Places the current page on logical page i; its first record id comes from the reference file.
    bool LoadPage(u32 logical);
    // Makes current the page that holds r, or that takes r as its next value.
    void LoadPageFor(REC_ID r);
    u32 BinarySearch(u32 low, u32 high, REC_ID r);
    // Stores r's value; answers length (0 for r = 0). Longer values than kMaxValueLength are refused.
    u32 WriteRecord(REC_ID r, const void* data, u32 length);
    void AppendLogicalPage(u32 logical, REC_ID first);
    void SetRecordCount(u32 count);
    void ClearDeletedRecords(const VarCharTable& table, u16 maxLength);
    // The repair the var-char fields ask for: deleted records' values emptied, as the self-check
    // demands; the pages and references themselves are left to the self-check to report.
    void Repair(const VarCharTable& table, u16 maxLength) { ClearDeletedRecords(table, maxLength); }
    bool Diagnose(I_OStream* stream, u32 level, const VarCharTable* table, u16 maxLength);
    using PageFile::Diagnose;

    void MakeNewPages() override;
    void DestroyPages() override;
    // Also refuses a header whose page size is not the var-char page's.
    void InitOnOpen() override;

    // Reference entry i (0-based): the first record id of logical page i + 1.
    u32 get_RefEntryCount() const;
    REC_ID get_RefEntry(u32 index) const;

  private:
    friend class VarCharPage_2;
    friend class VarChar_ByteSwapper;

    // The swapper on the file's pages outlives it at times; it must not reach a gone file.
    void AttachSwapper(VarChar_ByteSwapper* swapper) { mSwapper = swapper; }
    void DetachSwapper(VarChar_ByteSwapper* swapper) {
        if (mSwapper == swapper) mSwapper = nullptr;
    }

    void EnsureOpen();
    // LoadPage for the walks that must get past a damaged page: false when it cannot be read.
    bool TryLoadPage(u32 logical);
    LogicalFile_Imp& RefFile(const char* function, u32 line) const;
    void InsertRefEntry(u32 index, REC_ID value);
    void RemoveRefEntry(u32 index);
    // Adds count empty values after the last one.
    void GrowBy(u32 count);
    void ShrinkBy(u32 count);
    String FieldPart() const;
    [[noreturn]] void ThrowNoProgress(const char* function, u32 line, REC_ID r) const;

    smart_ptr<VarCharPage_2> mCurrentPage;
    smart_ptr<LogicalFile_Imp> mRefFile;
    u16 mFieldID = 0;
    String mFieldName;
    VarChar_ByteSwapper* mSwapper = nullptr;
};

}  // namespace brik
