// A simulated disk for crash and I/O-error tests. Files under its root folder, made through
// CreateFile while the disk is installed, live in memory as FaultFile objects. Per file the disk
// keeps the durable bytes (as of the last fsync) and the writes and length changes made since.
// At a simulated crash every write not yet fsynced is dropped, kept or torn (a prefix of its
// 512-byte sectors survives), chosen by a seeded generator; the surviving image is what the next
// "boot" (Restart) sees. Calls can also be made to fail like the real file's calls fail.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "Files/File.h"

namespace brik::test {

enum class DiskOp : u8 { Read = 0, Write, Length, Sync, Create, Delete };
inline constexpr size_t kDiskOpCount = 6;

// Windows error numbers of the failures tests inject (the ones errno maps to).
inline constexpr u32 kWinErrorDiskFull = 112;  // ENOSPC
inline constexpr u32 kWinErrorIo = 1117;       // EIO

class FaultDisk {
  public:
    static constexpr u32 kSectorSize = 512;

    // Files whose native path starts with `root` are simulated; `root` should be a real folder
    // so that folder checks of the code under test pass. Other paths keep their real files.
    FaultDisk(std::string root, u64 seed);
    ~FaultDisk();
    FaultDisk(const FaultDisk&) = delete;
    FaultDisk& operator=(const FaultDisk&) = delete;

    // Installs this disk as the process's file factory hook (one disk at a time).
    void Install();
    void Uninstall();
    const std::string& get_Root() const { return mRoot; }
    bool Owns(const std::string& nativePath) const;

    // Crash when the n-th state-changing call from now (write, length change, fsync, create,
    // delete; 1-based) starts; that call is interrupted: it may itself be lost or torn. 0 disarms.
    void CrashAtOperation(u64 n);
    // Crash between two calls.
    void CrashNow();
    // After a crash the running code keeps working on a private view (nothing fails, nothing of it
    // survives) so it can be torn down; Restart then brings back only what the crash left.
    bool get_Crashed() const;
    void Restart();
    // How the next crashes treat unsynced changes: each by chance (the default), all lost, all kept.
    enum class CrashStyle : u8 { Random, DropAll, KeepAll };
    void put_CrashStyle(CrashStyle style);
    // State-changing calls since construction.
    u64 get_MutationCount() const;

    // The nth call of `op` from now (1-based) fails with the Windows error `winError` and the
    // exception the operating-system file would raise. A failing write may leave a torn prefix.
    void FailOperation(DiskOp op, u64 nth, u32 winError);
    // How a failed fsync treats the writes pending since the last good one. Kept: they stay
    // pending (they may still reach the disk). Linux: the kernel may drop them (a seeded choice
    // per failure) and mark its pages clean, so a retried fsync succeeds with them lost; what
    // readers see does not change.
    enum class SyncFailure : u8 { KeepPending, Linux };
    void put_SyncFailure(SyncFailure mode);
    // As FailOperation, counting only the calls on files whose path ends with `pathEnd`.
    void FailOperationOn(DiskOp op, u64 nth, u32 winError, const std::string& pathEnd);
    // Calls of `op` on files whose path ends with `pathEnd`, counted from CountCallsOn on.
    void CountCallsOn(DiskOp op, const std::string& pathEnd);
    u64 get_CallCountOn(DiskOp op, const std::string& pathEnd) const;
    // A write that fails part-way keeps a torn prefix of its sectors; short writes answer that
    // prefix's length as a success instead of failing (the caller must check the count).
    void put_ShortWrites(bool on);
    void ClearFaults();
    u64 get_FailureCount() const;
    // Calls of `op` since construction.
    u64 get_CallCount(DiskOp op) const;

    // What a reader sees now, durable or not.
    bool FileExists(const std::string& nativePath) const;
    std::vector<u8> CurrentBytes(const std::string& nativePath) const;
    // Only what has been fsynced.
    std::vector<u8> DurableBytes(const std::string& nativePath) const;
    std::vector<std::string> ListFiles() const;
    // Puts a file with durable contents on the disk (replacing any), for tests of damaged files.
    void PutFile(const std::string& nativePath, const std::vector<u8>& bytes);

    // ---- used by FaultFile
    struct Node;
    std::shared_ptr<Node> Find(const std::string& path) const;
    // Each answers 0 or the Windows error to report; `source` names the failing call.
    u32 DoCreate(const std::string& path, std::shared_ptr<Node>* node);
    u32 DoDelete(const std::string& path);
    // `written` gets the bytes written (less than count for a short write).
    u32 DoWrite(Node& node, const char* buffer, u64 position, u32 count, u32* written);
    u32 DoSetLength(Node& node, u64 length);
    u32 DoSync(Node& node);
    // Answers the error, else copies up to count bytes (0 when position is at or past the end).
    u32 DoRead(Node& node, char* buffer, u64 position, u32 count, u32* done);
    u64 LengthOf(const Node& node) const;
    std::mutex& Mutex() const { return mMutex; }

  private:
    struct Pending;
    static I_File* Hook(void* context, const smart_ptr<I_Location>& location);
    // Called under the mutex at the start of a state-changing call: counts it, crashes when armed,
    // answers an injected error (0 when none). `inFlight` is the interrupted write, if any.
    u32 BeginMutation(DiskOp op, Node* node, const Pending* inFlight);
    u32 TakeFault(DiskOp op, const Node* node);
    void CrashLocked(Node* inFlightNode, const Pending* inFlight);
    std::vector<u8> Survivor(const Node& node, const Pending* inFlight);
    static void Apply(std::vector<u8>& bytes, const Pending& op, u64 keepBytes);

    std::string mRoot;
    mutable std::mutex mMutex;
    std::mt19937_64 mRng;
    std::map<std::string, std::shared_ptr<Node>> mFiles;
    std::map<std::string, std::vector<u8>> mAfterCrash;
    bool mCrashed = false;
    CrashStyle mStyle = CrashStyle::Random;
    SyncFailure mSyncFailure = SyncFailure::KeepPending;
    bool mShortWrites = false;
    u64 mCrashAt = 0;  // absolute mutation number, 0 none
    u64 mMutations = 0;
    u64 mFailures = 0;
    u64 mCalls[kDiskOpCount] = {};
    struct Fault {
        u64 at = 0;  // absolute call number of its op (on matching files when pathEnd is set), 0 none
        u32 error = 0;
        std::string pathEnd;
        u64 seen = 0;  // matching calls so far
    };
    std::map<std::pair<size_t, std::string>, u64> mCallsOn;  // counted for get_CallCountOn
    Fault mFaults[kDiskOpCount];
    bool mInstalled = false;
    // ZELORA_FAULTDISK_TRACE=1 lists every state-changing call on stderr.
    bool mTrace = false;
};

// An operating-system file on a FaultDisk: behaves like FileWin (codes, texts, sharing, aspects).
// A file made without a location belongs to the disk until it is given a location outside the
// root; from then on every call goes to an ordinary FileWin of that path.
class FaultFile : public File {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FaultFile)
    BRIK_INTERFACE(I_File, iid::I_File)
    BRIK_INTERFACE(I_AspectHost, iid::I_AspectHost)
    BRIK_INTERFACE_TABLE_END()

  public:
    FaultFile(FaultDisk* disk, const smart_ptr<I_Location>& location);
    ~FaultFile() override;

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    void Flush() override;
    bool get_IsOpenExternally() const override;
    void put_Location(smart_ptr<I_Location> location) override;
    // Calls that pass through to the real file when the path is not the disk's.
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    u64 get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void ThrowOut() override;
    u64 get_Length() const override;
    void put_Length(u64 length, bool physically = true) override;
    bool get_IsEmpty() const override;
    u32 Read(char* buffer, u64 position, u32 count) override;
    u32 Write(const char* buffer, u64 position, u32 count) override;
    void EnsureLength(u64 length, bool physically = true) override;
    bool get_IsSimulated() const { return !mReal; }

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

  private:
    [[noreturn]] void ThrowWinException(u32 code, const char* source) const;
    void Detach();
    std::string NativePath() const;

    FaultDisk* mDisk;
    smart_ptr<I_File> mReal;
    std::shared_ptr<FaultDisk::Node> mNode;
    bool mWriter = false;
    bool mDirty = false;
    u32 mSyncError = 0;  // as FileWin: a failed fsync fails every later one of the handle
};

}  // namespace brik::test
