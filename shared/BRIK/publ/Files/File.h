// File: logic shared by all files; FileWin: operating-system files; File_RAM: files in memory pages.
#pragma once

#include <atomic>
#include <vector>

#include "Aspects/AspectHost_imp.h"
#include "Files/I_File.h"

namespace brik {

class File : public I_File, public AspectHost_imp, public noncopyable {
  public:
    // Flag values: 1 read-only on disk (or could only be opened for reading), 2 asked for.
    static constexpr u16 kReadOnlyOnDisk = 1;
    static constexpr u16 kReadOnlyAsked = 2;

    bool get_Exists() const override;
    bool get_IsReadOnly() const override { return mFlags != 0; }
    void put_IsReadOnly(bool readOnly) override;
    u64 get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void ThrowOut() override;

    smart_ptr<I_Location> get_Location() const override;
    void put_Location(smart_ptr<I_Location> location) override;
    u64 get_Length() const override;
    void put_Length(u64 length, bool physically = true) override;
    bool get_IsEmpty() const override { return get_Length() == 0; }
    u32 Read(char* buffer, u64 position, u32 count) override;
    u32 Write(const char* buffer, u64 position, u32 count) override;
    void EnsureLength(u64 length, bool physically = true) override;

  protected:
    File();
    ~File() override;

    virtual const String& get_Name() const;
    virtual const String& get_Path() const;
    virtual void DoClose() = 0;
    virtual void DoCreate() = 0;
    virtual void DoOpen() = 0;
    virtual void DoPutLength(u64 length) = 0;
    virtual u64 DoGetLengthOfClosed() const = 0;
    virtual u64 DoGetLengthOfOpened() const = 0;
    virtual void DoThrowOut() = 0;
    virtual u32 DoRead(char* buffer, u64 position, u32 count) = 0;
    virtual u32 DoWrite(const char* buffer, u64 position, u32 count) = 0;

    void SetLength(u64 length) { mLength = static_cast<i64>(length); }
    void ClearDataMembers() {
        mLength = -1;
        mFlags = 0;
    }
    [[noreturn]] void ThrowFileException(u32 code, const char16_t* text) const;
    [[noreturn]] void ThrowFileException(u32 code) const;

    i64 get_CachedLength() const { return mLength; }

    u16 mFlags = 0;
    smart_ptr<I_Disk_Location> mLocation;
    i64 mLength = -1;  // -1: unset
};

class FileWin : public File {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FileWin)
    BRIK_INTERFACE(I_File, iid::I_File)
    BRIK_INTERFACE(I_AspectHost, iid::I_AspectHost)
    BRIK_INTERFACE_TABLE_END()

  public:
    FileWin();
    // Closes a handle its owner left open.
    ~FileWin() override;

    bool get_IsOpen() const override { return mHandle >= 0; }
    void Flush() override;
    bool get_IsOpenExternally() const override;

  protected:
    void DoClose() override;
    void DoCreate() override;
    void DoOpen() override;
    void DoPutLength(u64 length) override;
    u64 DoGetLengthOfClosed() const override;
    u64 DoGetLengthOfOpened() const override;
    void DoThrowOut() override;
    u32 DoRead(char* buffer, u64 position, u32 count) override;
    u32 DoWrite(const char* buffer, u64 position, u32 count) override;

    // method: 0 from the start, 1 from the current position, 2 from the end.
    virtual u64 Seek(u64 distance, u16 method);

    [[noreturn]] void ThrowWinException(u32 code, const char* source) const;

  private:
    // Takes the sharing locks of an open handle; answers the errno of a conflict, else 0.
    int TakeShareLocks(int fd, bool forWrite) const;

    int mHandle = -1;
    bool mDirty = false;
    u32 mSyncError = 0;  // the error of a failed fsync, kept until the handle is closed
};

class File_RAM : public File {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(File_RAM)
    BRIK_INTERFACE(I_File, iid::I_File)
    BRIK_INTERFACE(I_AspectHost, iid::I_AspectHost)
    BRIK_INTERFACE_TABLE_END()

  public:
    static constexpr u32 kPageSize = 4096;
    // Code of a read beyond the last page.
    static constexpr u32 kErrReadBeyondPages = 0xFFFFFFD9;

    struct Page {
        u8 bytes[kPageSize] = {};
    };

    File_RAM();
    ~File_RAM() override;

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool readOnly) override;
    bool get_IsOpenExternally() const override { return false; }
    void Flush() override {}

    bool ExistsOnDisk() const { return get_Exists(); }
    u8* GetPageDataFromPos(u32 position) const;
    static u32 get_TotalSize() { return sTotalSize.load(); }

  protected:
    void DoClose() override { mOpen.store(false, std::memory_order_release); }
    void DoCreate() override;
    void DoOpen() override { mOpen.store(true, std::memory_order_release); }
    void DoPutLength(u64 length) override;
    u64 DoGetLengthOfClosed() const override { return 0; }
    u64 DoGetLengthOfOpened() const override { return u64(mPages.size()) * kPageSize; }
    void DoThrowOut() override { Deallocate(static_cast<u32>(mPages.size())); }
    u32 DoRead(char* buffer, u64 position, u32 count) override;
    u32 DoWrite(const char* buffer, u64 position, u32 count) override;

  private:
    void Allocate(u32 count);
    void Deallocate(u32 count);
    void ResizeTo(u64 pages);

    static std::atomic<u32> sTotalSize;

    std::vector<Page*> mPages;
    std::atomic<size_t> mPageCount{0};
    std::atomic<bool> mOpen{false};
};

}  // namespace brik
