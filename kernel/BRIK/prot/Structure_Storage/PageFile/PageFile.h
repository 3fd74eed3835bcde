// Page files: fixed-size pages behind a 4096-byte header, placed by an inventory map so that
// pages can be inserted and deleted at any logical position while the file only changes at its end.
#pragma once

#include <vector>

#include "FileIterators/I_FileIterator.h"
#include "LogicalFile/LogicalFile.h"
#include "Resources/Singleton.h"
#include "Structure_Storage/PageFile/I_PageFile.h"

namespace brik {

class PageFile;

// One page of a page file pinned in the page cache (or in the in-memory file), read in place.
class Page : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Page)

  public:
    Page(PageFile* owner, u16 kind);
    ~Page() override;

    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    virtual void Reserved1() {}
    virtual void Reserved2() {}
    // Unpins and forgets the logical number.
    virtual void Reset();
    virtual bool ReservedQuery() const { return false; }
    // Pins the page at the stored offset; access 0 write (marks it dirty), 1 read.
    virtual void Load(u32 access);
    // Drops one pin; the last one gives the page back and unplaces the object.
    virtual void Unload();
    // Marks the pinned page changed; nothing without a pinned page.
    virtual void SetDirty();
    virtual bool Diagnose(I_OStream* stream, u32 level);
    virtual bool DiagnoseSelf(I_OStream* stream, u32 level);
    virtual void OnLoad();
    virtual void OnUnload();
    // False for 0 or a number past the last physical page.
    virtual bool GoToPhysicalPage(u32 physical);
    // False for 0 or a number past the last logical page.
    virtual bool GoToLogicalPage(u32 logical);

    PageFile* get_Owner() const { return mOwner; }
    u16 get_Kind() const { return mKind; }
    u32 get_PinCount() const { return mPins; }
    // The page's bytes while pinned, else null.
    u8* get_Body() const { return mBody; }
    u64 get_Offset() const { return mOffset; }
    u32 get_PhysicalPageNumber() const { return mPhysical; }
    u32 get_LogicalPageNumber() const { return mLogical; }

  protected:
    // Drops every pin.
    void UnloadAll();

    PageFile* mOwner;
    u16 mKind;
    I_LogicalFile* mLogicalFile;
    smart_ptr<I_FileIterator> mIterator;
    u32 mPins = 0;
    LockedPage mLocked;
    u8* mBody = nullptr;
    u64 mOffset = 0;
    u32 mPhysical = 0;
    u32 mLogical = 0;

  private:
    // A file that is neither cached nor in memory has no page to pin that the logical file's
    // reads and writes also see: such pages are read into a copy and written back when changed.
    bool mOwnCopy = false;
    bool mCopyDirty = false;
    std::vector<char> mCopy;
};

// The page object that owns the inventory map: entry i (1-based) at file offset 4096 + 4 (i - 1)
// holds the physical page of logical page i.
class InventoryPage : public Page {
  public:
    InventoryPage(PageFile* owner, u16 kind);

    bool DiagnoseSelf(I_OStream* stream, u32 level) override;

    virtual u8 get_Fragmentation();
    // 0 outside 1..L.
    virtual u32 get_PhysicalPage(u32 logical);
    // The first logical page living on physical, else 0.
    virtual u32 FindLogicalPage(u32 physical);
    virtual void RemoveEntry(u32 logical, u32 physical);
    virtual void InsertEntry(u32 logical, u32 physical);
    virtual void put_PhysicalPage(u32 logical, u32 physical);
    virtual void RemoveLastInventoryPage();
    // The physical page an entry stands for.
    virtual u32 EntryToPhysical(u32 entry) const { return entry; }
    virtual void OnRemoveEntry(u32 logical) { (void)logical; }

    u32 get_EntriesPerPage() const { return mEntriesPerPage; }
    // Set again when the header names another page size than the one the file was made with.
    void put_EntriesPerPage(u32 entries);
    // Forgets the cached copy; the next use reads it again.
    void DropMap();

  protected:
    void LoadMap();
    // Writes count entries of the cached map from index first (0-based) in one write.
    void WriteEntries(u64 first, u64 count);

    I_LogicalFile* mOwnerFile;
    u32 mEntriesPerPage;
    std::vector<u32> mMap;
    bool mMapLoaded = false;
    u64 mMapSize = 0;
};

// One process-wide block of zero bytes that zero-filling writes from.
class ZeroBuffer_Singleton : public SingletonEternal<ZeroBuffer_Singleton> {
    friend class Singleton<ZeroBuffer_Singleton>;

  public:
    static constexpr u32 kSize = 8192;
    static const char* Get() { return GetInstance().mZeros; }

  private:
    ZeroBuffer_Singleton() = default;
    char mZeros[kSize] = {};
};

class PageFile : public I_PageFile, public LogicalFile_Imp {
    BRIK_INTERFACE_TABLE_BEGIN(PageFile)
    BRIK_INTERFACE(I_PageFile, iid::I_PageFile)
    BRIK_INTERFACE(I_LogicalFile, iid::I_LogicalFile)
    BRIK_INTERFACE(I_Storage, iid::I_Storage)
    BRIK_INTERFACE_TABLE_END()

  public:
    static constexpr u32 kHeaderSize = 4096;
    static constexpr u32 sZerosSize = ZeroBuffer_Singleton::kSize;

    PageFile(smart_ptr<I_File> file, u32 pageSize);
    ~PageFile() override;

    // The count is the logical file's.
    u32 AddRef() const override { return LogicalFile_Imp::AddRef(); }
    u32 Release() const override { return LogicalFile_Imp::Release(); }
    u32 get_RefsCount() const override { return LogicalFile_Imp::get_RefsCount(); }

    // I_PageFile
    u32 get_HeaderSize() const override { return kHeaderSize; }
    u32 get_PageSize() const override { return mPageSize; }
    u32 get_MinPhysicalPageCount() const override { return 1; }
    u32 get_PhysicalPageCount() const override { return mPhysicalCount; }
    u32 get_LogicalPageCount() const override;
    u8 get_Fragmentation() override;
    Page* get_Page(u32 kind) override;
    u64 ReadHeader() override;
    u64 WriteHeader() override;
    u64 get_PageOffset(u32 physical) const override;
    u32 AppendPage() override;
    void DeleteLastPhysicalPage() override;
    void MakeNewPages() override;
    void MovePhysicalPage(u32 from, u32 to, bool clearSource) override;
    u32 MakeNewLogicalPage(u32 index) override;
    void DeleteLogicalPage(u32 index) override;
    void OnMakeNewLogicalPage(u32 logical, u32 physical) override;
    void OnDeleteLogicalPage(u32 logical, u32 physical) override;
    u32 get_InventoryPageCount() const override { return mInventoryCount; }
    void put_InventoryPageCount(u32 count) override { mInventoryCount = count; }
    InventoryPage* get_InventoryPage() const override { return mInventoryPage.get(); }
    void ReleasePlaceForInvPage() override;
    bool Diagnose(I_OStream* stream, u32 level) override;

    virtual void InitOnOpen();
    virtual void DestroyPages();
    virtual bool Diagnose_CatalogPages(I_OStream* stream, u32 level);
    virtual bool Diagnose_Pages(I_OStream* stream, u32 level);

    // I_Storage, in the logical-file part
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;

    // The shared zero block (sZerosSize bytes); the size asked for is not looked at.
    static const char* GetZeroBufferFor(u32 size);

  protected:
    void put_InventoryPage(InventoryPage* page);
    void put_FilePage(Page* page);
    void put_HeaderChanged() { mHeaderChanged = true; }
    bool get_HeaderChanged() const { return mHeaderChanged; }
    // Each writes or re-reads the header only when it is marked changed; both unpin the file page.
    void StoreHeader();
    void RestoreHeader();
    void Invariant() const {}

    // Writes count zero bytes from offset through the logical file.
    void WriteZeros(u64 offset, u64 count);
    void UnpinFilePage();
    // Refuses (0x9952E) an inventory count that does not fit the file or its logical pages.
    void CheckInventoryCount(const char* function, u32 line) const;

    bool mHeaderChanged = false;
    u32 mPageSize;
    u32 mInventoryCount = 0;
    smart_ptr<InventoryPage> mInventoryPage;
    u32 mPhysicalCount = 0;
    smart_ptr<Page> mFilePage;
};

}  // namespace brik
