// Drives a database's storage and rollback journal the way the database object does, and a
// model of the embedded files' contents to check them against.
#pragma once

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "FileIterators/I_FileIterator.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik::test {

class FaultDisk;

// Name of an embedded file: {u32 table id, u16 kind, u16 id}.
inline u64 EmbeddedName(u32 table, u16 kind, u16 id) {
    return u64(table) | (u64(kind) << 32) | (u64(id) << 48);
}

struct StorageConfig {
    u16 mode = 4;
    u32 segmentSize = 32768;
    bool foreignByteOrder = false;
};

class StorageDriver {
  public:
    explicit StorageDriver(std::string path) : mPath(std::move(path)) {}
    ~StorageDriver() { Abandon(); }
    StorageDriver(const StorageDriver&) = delete;
    StorageDriver& operator=(const StorageDriver&) = delete;

    // A new database with its journal started.
    void Create(const StorageConfig& config);
    // Open, play back a journal left by a crash (then reload the volumes), start journalling.
    // Answers whether a playback was done.
    bool Open();
    // The database's flush: every open file's pages, then the storage, then the journal reset.
    void Flush();
    // The database's close: files, journal stopped (made durable, deleted), volumes closed.
    void Close();
    // What is left of a crashed run: dropped with every failure swallowed.
    void Abandon();

    bool IsOpen() const { return mStorage != nullptr; }
    bool HasJournal() const { return mJournal != nullptr; }
    DbStorage* Storage() const { return mStorage.get(); }

    bool Exists(u16 slot, u64 name);
    // The file's iterator (kind 1, through the cache when the volume has one); creates the file
    // when asked to and it is missing.
    I_FileIterator* File(u16 slot, u64 name, bool create);
    std::vector<u8> ReadAll(u16 slot, u64 name);
    void Write(u16 slot, u64 name, u64 position, const std::vector<u8>& bytes);
    void Truncate(u16 slot, u64 name, u64 length);
    void Delete(u16 slot, u64 name);
    void CloseFiles();

  private:
    struct OpenFile {
        smart_ptr<I_File> file;
        smart_ptr<I_FileIterator> iterator;
    };
    smart_ptr<I_Location> Location() const;

    std::string mPath;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<RollbackJournal> mJournal;
    std::map<u64, OpenFile> mFiles;
};

// The contents of every embedded file the workload made, by name.
struct ModelFile {
    u16 slot = 0;
    std::vector<u8> bytes;
    bool operator==(const ModelFile& o) const { return slot == o.slot && bytes == o.bytes; }
};
using ModelState = std::map<u64, ModelFile>;

// Reads every file the workload ever named (absent ones are left out).
ModelState Observe(StorageDriver& db, const std::map<u64, u16>& everNamed);

// Where two states first differ, for failure messages; empty when equal.
std::string Difference(const ModelState& expected, const ModelState& actual);

// Random operations on the files of a database, mirrored in the model.
class Workload {
  public:
    Workload(u64 seed, StorageDriver& db) : mRng(seed), mDb(db) {}

    // One random operation: writes, truncations, new and deleted files, read-back checks, and
    // (when mayFlush) flushes and Close+Open.
    enum Kind { kWrite, kTruncate, kCreate, kDelete, kFlush, kReopen, kVerify };
    Kind Step(bool mayFlush = true);
    // The first files, written and flushed.
    void Populate(u32 files);
    void Flush() { DoFlush(false); }
    // The database's close, which makes the current state durable like a flush.
    void Close();
    // Lets flushes and closes notice a crash inside them: that leaves two acceptable states.
    void WatchCrashes(const FaultDisk* disk) { mDisk = disk; }
    // The states a crash may leave: the flushed one, or either side of a flush it interrupted.
    std::vector<ModelState> Acceptable() const;

    ModelState& Current() { return mCurrent; }
    const ModelState& Flushed() const { return mFlushed; }
    // The state the flush or close under way makes durable (valid while InFlush()).
    const ModelState& Candidate() const { return mCandidate; }
    bool InFlush() const { return mInFlush; }
    const std::map<u64, u16>& EverNamed() const { return mEverNamed; }
    // Longest single write; writes beyond the page cache's size make it evict dirty pages.
    void put_MaxWrite(u32 bytes) { mMaxWrite = bytes; }
    std::mt19937_64& Rng() { return mRng; }

  private:
    Kind DoStep(bool mayFlush);
    u64 PickFile();
    void DoFlush(bool reopen);
    std::vector<u8> RandomBytes(u32 n);

    std::mt19937_64 mRng;
    StorageDriver& mDb;
    const FaultDisk* mDisk = nullptr;
    bool mCrashInFlush = false;
    ModelState mBeforeCrashedFlush;
    ModelState mCurrent;
    ModelState mFlushed;
    ModelState mCandidate;
    bool mInFlush = false;
    std::map<u64, u16> mEverNamed;
    u32 mNextTable = 100;
    u32 mMaxWrite = 9000;
    // ZELORA_CRASH_TRACE=1 lists the steps on stderr, for following one seed.
    bool mTrace = std::getenv("ZELORA_CRASH_TRACE") != nullptr;
};

}  // namespace brik::test
