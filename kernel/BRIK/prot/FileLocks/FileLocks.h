// Record locks of a table: one 32-bit lock word per record in a transient lock file, and the
// all-or-nothing lock steps of cursors.
#pragma once

#include <memory>
#include <vector>

#include "LogicalFile/LogicalFile.h"

namespace brik {

struct I_Set;
struct I_Table;
struct I_TableStorage;

// Lock word: bits 0-1 kind, 2-16 shared count, 17-31 owner of the exclusive lock.
inline constexpr u8 kLockNone = 0;
inline constexpr u8 kLockShared = 1;
inline constexpr u8 kLockExclusive = 2;
inline constexpr u8 kLockExclusiveWithShared = 3;
// Owners have 15 bits in the word.
inline constexpr u16 kLockOwnerLimit = 0x8000;

// The lock file: a logical file of lock words (record r's at (r - 1) x 4).
class Lock_File : public LogicalFile_Imp {
  public:
    explicit Lock_File(smart_ptr<I_File> file) : LogicalFile_Imp(std::move(file), 1) {}
};

// What a lock step that failed reports: the table and the record that could not be locked.
struct LockFailure {
    I_Table* table;
    u32 rec;
};
using LockFailurePtr = std::unique_ptr<LockFailure>;

// The record-lock holder of one table. The lock file is asked from the table storage on first use.
class RecordLocks {
  public:
    // Neither is owned.
    RecordLocks(I_Table* table, I_TableStorage* storage) : mTable(table), mStorage(storage) {}

    LockFailurePtr LockRecord(u32 rec, u8 kind, u16 owner);
    bool UnlockRecord(u32 rec, u16 owner);
    LockFailurePtr LockRecords(const I_Set* set, u8 kind, u16 owner);
    bool UnlockRecords(const I_Set* set, u16 owner);
    // The records of the set (all records without one) that others hold against kind; null for none.
    smart_ptr<I_Set> FindLockedRecords(const I_Set* set, u8 kind, u16 owner);
    bool IsWriteAllowed(u32 rec);
    bool HasLocks();
    void TrimToStorage();

    Lock_File* get_File() const { return mFile.get(); }
    u32 ReadWord(u32 rec);

  private:
    // Makes the lock file sized to the physical record count; answers it.
    Lock_File* EnsureFile();
    // The lock file when one was made already, else null.
    Lock_File* EnsureFileIfMade();
    void WriteWord(u32 rec, u32 word);
    LockFailurePtr Fail(u32 rec) const { return LockFailurePtr(new LockFailure{mTable, rec}); }

    I_Table* mTable;
    I_TableStorage* mStorage;
    smart_ptr<Lock_File> mFile;
};

// A cursor's lock requests, taken in one all-or-nothing step.
class Locking_Command : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Locking_Command)

  public:
    explicit Locking_Command(u16 owner) : mOwner(owner) {}
    ~Locking_Command() override = default;

    struct Request {
        RecordLocks* locks;  // the table's holder, borrowed
        smart_ptr<I_Set> set;
        u8 kind;
    };

    // The set reference is taken over.
    void AddRequest(u8 kind, RecordLocks* locks, smart_ptr<I_Set> set);
    u16 get_Owner() const { return mOwner; }
    const std::vector<std::unique_ptr<Request>>& get_Requests() const { return mRequests; }

  private:
    u16 mOwner;
    std::vector<std::unique_ptr<Request>> mRequests;
};

// The database's list of held commands: one reference per command.
class HeldCommands {
  public:
    struct Entry {
        Locking_Command* command;
        u8 attempts;
        u8 retried;
    };

    HeldCommands() { mEntries.reserve(1); }
    ~HeldCommands();
    HeldCommands(const HeldCommands&) = delete;
    HeldCommands& operator=(const HeldCommands&) = delete;

    void Append(Locking_Command* command);
    void Remove(Locking_Command* command);
    u32 get_Count() const { return static_cast<u32>(mEntries.size()); }
    u32 get_Capacity() const { return mCapacity; }
    const Entry& get_Entry(u32 i) const { return mEntries[i]; }

  private:
    std::vector<Entry> mEntries;
    u32 mCapacity = 1;
};

// Takes every request of the command or none; on success the command joins the held list.
LockFailurePtr AcquireCommand(HeldCommands& held, Locking_Command* command);
// Lets go of every request and drops the command from the held list.
void ReleaseCommand(HeldCommands& held, Locking_Command* command);

}  // namespace brik
