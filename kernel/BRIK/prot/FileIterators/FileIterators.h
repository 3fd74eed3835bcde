// Iterators over files without a page cache: direct, buffered (not cached) and in-memory.
#pragma once

#include <cstring>

#include "FileIterators/I_FileIterator.h"
#include "Files/File.h"

namespace brik {

struct I_Encryptor;

// Shared body of the typed writes: each stores the value's bytes as they are in memory.
template <class Derived>
class FileIterator_TypedWrites : public I_FileIterator {
  public:
    void Write_uchar(u8 v) override { Put(&v, 1); }
    void Write_char(i8 v) override { Put(&v, 1); }
    void Write_ushort(u16 v) override { Put(&v, 2); }
    void Write_short(i16 v) override { Put(&v, 2); }
    void Write_ulong(u32 v) override { Put(&v, 4); }
    void Write_long(i32 v) override { Put(&v, 4); }
    void Write_ullong(u64 v) override { Put(&v, 8); }
    void Write_llong(i64 v) override { Put(&v, 8); }
    void Write_float(float v) override { Put(&v, 4); }
    void Write_double(double v) override { Put(&v, 8); }
    void Write24(const char* v) override { Put(v, 24); }

    bool IsAt(const I_FileIterator& o) const override { return get_Position() == o.get_Position(); }
    bool IsBefore(const I_FileIterator& o) const override { return get_Position() < o.get_Position(); }
    bool IsAtOrBefore(const I_FileIterator& o) const override {
        return get_Position() <= o.get_Position();
    }
    bool get_CanRead() const override { return true; }
    bool get_CanWrite() const override { return true; }

  private:
    void Put(const void* p, u32 n) { Write(static_cast<const char*>(p), n); }
};

// Reads and writes the file directly at the position.
class FileIterator_imp : public FileIterator_TypedWrites<FileIterator_imp> {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FileIterator_imp)
    BRIK_INTERFACE(I_FileIterator, iid::I_FileIterator)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit FileIterator_imp(smart_ptr<I_File> file) : mOwned(std::move(file)), mFile(mOwned.get()) {}
    struct Borrow {};
    // Without a reference: for a file that owns its own iterator.
    FileIterator_imp(I_File* file, Borrow) : mFile(file) {}

    smart_ptr<I_FileIterator> Clone() const override;
    void ReleasePage() override {}
    smart_ptr<I_File> get_File() const override { return smart_ptr<I_File>(mFile); }
    u64 get_Position() const override { return mPosition; }
    void put_Position(u64 position) override { mPosition = position; }
    bool get_IsAtEnd() const override { return mPosition == mFile->get_Length(); }
    void SeekToStart() override { put_Position(0); }
    void SeekToEnd() override { put_Position(mFile->get_Length()); }
    void MoveBackward(u64 n) override { put_Position(mPosition - n); }
    void MoveForward(u64 n) override { put_Position(mPosition + n); }
    void Flush() override { mFile->Flush(); }
    u32 Read(char* buffer, u32 count) override;
    u32 Write(const char* buffer, u32 count) override;
    LockedPage LockPage(u32 direction) override;
    void UnlockPage() override {}
    void put_Length(u64) override {}
    void ScanForward(ConstFormula* formula, I_SetIterator* records, I_Value* values) override;

  protected:
    smart_ptr<I_File> mOwned;
    I_File* mFile;
    u64 mPosition = 0;
};

// One private page buffer over direct reads and writes.
class FileIterator_NotCached : public FileIterator_imp {
  public:
    static constexpr u32 kPage = 4096;

    FileIterator_NotCached(smart_ptr<I_File> file, I_Encryptor* encryptor, I_Encryptor* decryptor);
    ~FileIterator_NotCached() override;

    smart_ptr<I_FileIterator> Clone() const override;
    void Flush() override;
    u32 Read(char* buffer, u32 count) override;
    u32 Write(const char* buffer, u32 count) override;
    LockedPage LockPage(u32 direction) override;
    void put_Length(u64 length) override;

  private:
    void Clip();
    void WriteBack();
    void LoadPageAt(u64 position);

    I_Encryptor* mEncryptor;
    I_Encryptor* mDecryptor;
    u8 mBuffer[kPage] = {};
    u64 mStart = 0;
    u64 mEnd = 0;
    u32 mValid = 0;
    bool mLoaded = false;
    bool mDirty = false;
};

// Direct access to an in-memory file.
class FileIterator_RAM : public FileIterator_TypedWrites<FileIterator_RAM> {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FileIterator_RAM)
    BRIK_INTERFACE(I_FileIterator, iid::I_FileIterator)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit FileIterator_RAM(File_RAM* file) : mFile(file) {}

    smart_ptr<I_FileIterator> Clone() const override;
    void ReleasePage() override {}
    smart_ptr<I_File> get_File() const override { return smart_ptr<I_File>(mFile.get()); }
    u64 get_Position() const override { return mPosition; }
    void put_Position(u64 position) override { mPosition = position; }
    bool get_IsAtEnd() const override { return mPosition == mFile->get_Length(); }
    void SeekToStart() override { mPosition = 0; }
    void SeekToEnd() override { mPosition = mFile->get_Length(); }
    void MoveBackward(u64 n) override { mPosition -= n; }
    void MoveForward(u64 n) override { mPosition += n; }
    void Flush() override { mFile->Flush(); }
    u32 Read(char* buffer, u32 count) override;
    u32 Write(const char* buffer, u32 count) override;
    LockedPage LockPage(u32 direction) override;
    void UnlockPage() override {}
    void put_Length(u64) override {}
    void ScanForward(ConstFormula* formula, I_SetIterator* records, I_Value* values) override;

  private:
    smart_ptr<File_RAM> mFile;
    u64 mPosition = 0;
};

}  // namespace brik
