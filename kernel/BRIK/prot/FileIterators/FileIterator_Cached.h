// Iterators over files that carry a cached aspect: every access goes through the page cache.
#pragma once

#include "Cache/Cache.h"
#include "Cache/File_Aspect_Cached.h"
#include "FileIterators/FileIterators.h"

namespace brik {

struct Policy_Read_OnePage {
    static constexpr bool kCanRead = true;
};
struct Policy_Read_Disabled {
    static constexpr bool kCanRead = false;
};
struct Policy_Write_OnePage {
    static constexpr bool kCanWrite = true;
};
struct Policy_Write_Disabled {
    static constexpr bool kCanWrite = false;
};
struct Policy_PageLimit_No {
    static constexpr bool kLimited = false;
};
struct Policy_PageLimit_N {
    static constexpr bool kLimited = true;
};

class FileIterator_Cached_Base : public FileIterator_TypedWrites<FileIterator_Cached_Base> {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FileIterator_Cached_Base)
    BRIK_INTERFACE(I_FileIterator, iid::I_FileIterator)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Flushes the file and lets go of the current page.
    ~FileIterator_Cached_Base() override;

    void ReleasePage() override { LetGo(); }
    smart_ptr<I_File> get_File() const override { return smart_ptr<I_File>(mFile); }
    u64 get_Position() const override { return mPosition; }
    void put_Position(u64 position) override;
    bool get_IsAtEnd() const override { return mPosition == mFile->get_Length(); }
    void SeekToStart() override { put_Position(0); }
    void SeekToEnd() override { put_Position(mFile->get_Length()); }
    void MoveBackward(u64 n) override { put_Position(mPosition - n); }
    void MoveForward(u64 n) override { put_Position(mPosition + n); }
    void Flush() override;
    u32 Read(char* buffer, u32 count) override;
    u32 Write(const char* buffer, u32 count) override;
    LockedPage LockPage(u32 direction) override;
    void UnlockPage() override { mCache->OnUnlockPage(); }
    bool get_CanRead() const override { return mCanRead; }
    bool get_CanWrite() const override { return mCanWrite; }
    void put_Length(u64 length) override;
    void ScanForward(ConstFormula* formula, I_SetIterator* records, I_Value* values) override;

    // The page under the position (direction 1 read, 0 write), which becomes the current page.
    virtual PageHeader_Ptr GetPageAtPosition(u32 direction);
    // The page after current, which becomes the current page.
    virtual PageHeader_Ptr GetNextPage(PageHeader* current, u32 direction);

    File_Aspect_Cached* get_Aspect() const { return mAspect.get(); }
    Cache* get_Cache() const { return mCache; }
    u32 get_PageLimit() const { return mPageLimit; }
    void put_PageLimit(u32 limit) { mPageLimit = limit; }

  protected:
    struct Borrow {};
    FileIterator_Cached_Base(smart_ptr<I_File> file, bool canRead, bool canWrite, bool limited);
    // Without a reference: for a file that owns its own iterator.
    FileIterator_Cached_Base(I_File* file, Borrow, bool canRead, bool canWrite, bool limited);

    // The current page with a pin of the caller's own, or null.
    PageHeader_Ptr CurrentPage();
    void LetGo();
    void Join(const PageHeader_Ptr& page);
    // The page holding position for reading or writing: the current one when it fits.
    PageHeader_Ptr PageFor(u64 position, u32 direction);
    PageHeader_Ptr Take(u64 offset, u32 direction);
    void CopyState(FileIterator_Cached_Base& clone) const;

    smart_ptr<I_File> mOwned;
    I_File* mFile;
    u64 mPosition = 0;
    smart_ptr<File_Aspect_Cached> mAspect;
    Cache* mCache = nullptr;
    PageSlot mSlot{nullptr};
    bool mCanRead;
    bool mCanWrite;
    bool mLimited;
    u32 mPageLimit = 0;
};

template <class ReadPolicy, class WritePolicy, class PageLimitPolicy>
class FileIterator_Cached : public FileIterator_Cached_Base {
  public:
    explicit FileIterator_Cached(smart_ptr<I_File> file)
        : FileIterator_Cached_Base(std::move(file), ReadPolicy::kCanRead, WritePolicy::kCanWrite,
                                   PageLimitPolicy::kLimited) {}
    FileIterator_Cached(I_File* file, Borrow b)
        : FileIterator_Cached_Base(file, b, ReadPolicy::kCanRead, WritePolicy::kCanWrite, PageLimitPolicy::kLimited) {}

    smart_ptr<I_FileIterator> Clone() const override {
        auto* copy = new FileIterator_Cached(smart_ptr<I_File>(mFile));
        smart_ptr<I_FileIterator> result(copy);
        CopyState(*copy);
        return result;
    }
    using FileIterator_Cached_Base::Borrow;
};

using FileIterator_Cached_Kind1 = FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_No>;
using FileIterator_Cached_Kind2 = FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_N>;
using FileIterator_Cached_Kind3 = FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_No>;
using FileIterator_Cached_Kind4 = FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_N>;
using FileIterator_Cached_Kind5 = FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_No>;
using FileIterator_Cached_Kind6 = FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_N>;

}  // namespace brik
