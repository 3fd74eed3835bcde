// A database storage that lost a write stops: after a failed write, length change or fsync of a
// volume or journal file nothing more is written or flushed until the storage is opened again
// (and that open plays the journal back).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "Base/smart_ptr.h"
#include "Files/I_File.h"
#include "Strings/String.h"

namespace brik {

// The error state shared by the volume files and the journal file of one database.
class StorageErrorState {
  public:
    bool get_Failed() const { return mFailed.load(std::memory_order_acquire); }
    // Enters the error state; the first failing file is the one reported.
    void Fail(const String& path);
    // ERR_OS_FILE (0x59000) naming the file whose failure stopped the storage.
    [[noreturn]] void Throw() const;
    void Check() const {
        if (get_Failed()) Throw();
    }
    // Only a new open of the storage leaves the state.
    void Clear();

  private:
    std::atomic<bool> mFailed{false};
    mutable std::mutex mMutex;
    String mPath;
};

// A volume's or journal's file: its writes, length changes and fsyncs are refused once the
// storage is in its error state, and any of them failing puts it there. Reads, making, opening
// and closing pass through (a storage in its error state can still be closed).
class GuardedFile : public I_File, public noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(GuardedFile)
    BRIK_INTERFACE(I_File, iid::I_File)
    BRIK_INTERFACE_TABLE_END()

  public:
    GuardedFile(smart_ptr<I_File> file, std::shared_ptr<StorageErrorState> state);

    I_File* get_Inner() const { return mFile.get(); }
    const std::shared_ptr<StorageErrorState>& get_State() const { return mState; }

    bool get_Exists() const override { return mFile->get_Exists(); }
    bool get_IsOpen() const override { return mFile->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mFile->get_IsReadOnly(); }
    void put_IsReadOnly(bool readOnly) override { mFile->put_IsReadOnly(readOnly); }
    u64 get_Size() const override { return mFile->get_Size(); }
    void Create() override { mFile->Create(); }
    void Open() override { mFile->Open(); }
    void Close() override { mFile->Close(); }
    void Flush() override;
    void ThrowOut() override { mFile->ThrowOut(); }

    smart_ptr<I_Location> get_Location() const override { return mFile->get_Location(); }
    void put_Location(smart_ptr<I_Location> location) override { mFile->put_Location(std::move(location)); }
    u64 get_Length() const override { return mFile->get_Length(); }
    void put_Length(u64 length, bool physically = true) override;
    bool get_IsEmpty() const override { return mFile->get_IsEmpty(); }
    bool get_IsOpenExternally() const override { return mFile->get_IsOpenExternally(); }
    u32 Read(char* buffer, u64 position, u32 count) override { return mFile->Read(buffer, position, count); }
    u32 Write(const char* buffer, u64 position, u32 count) override;
    void EnsureLength(u64 length, bool physically = true) override;

  private:
    // Runs a call that changes the file: refused in the error state, entering it on failure.
    template <class F>
    auto Guard(F&& call) -> decltype(call());
    String PathText() const;

    smart_ptr<I_File> mFile;
    std::shared_ptr<StorageErrorState> mState;
};

// The error state a file answers to: a GuardedFile's, else none.
std::shared_ptr<StorageErrorState> ErrorStateOf(I_File* file);

}  // namespace brik
