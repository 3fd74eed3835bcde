// A database whose data volume holds one structured file, for the power-cut tests of the files
// built on the logical file: create, open (replaying the journal first), flush, close, and drop
// whatever a crash left behind.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "AbandonStorage.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "Files/Location.h"
#include "Interfaces/I_Volume.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik::test {

template <class FileT>
class CrashDatabase {
  public:
    // make builds the file object over its storage; created runs after Create, opened after Open.
    using Make = std::function<smart_ptr<FileT>(smart_ptr<I_File>)>;
    using Then = std::function<void(FileT&)>;

    CrashDatabase(std::string path, u64 name, Make make, Then created = {}, Then opened = {})
        : mPath(std::move(path)),
          mName(name),
          mMake(std::move(make)),
          mCreated(std::move(created)),
          mOpened(std::move(opened)) {}
    ~CrashDatabase() { Abandon(); }

    CrashDatabase(const CrashDatabase&) = delete;
    CrashDatabase& operator=(const CrashDatabase&) = delete;

    void Create(bool foreign) {
        mStorage = smart_ptr<DbStorage>(new DbStorage(nullptr, 1));
        mStorage->put_Location(Location());
        mStorage->put_Mode(4);
        mStorage->put_SegmentSize(32768);
        mStorage->put_IsForeignByteOrder(foreign);
        mStorage->Create();
        mJournal = StartJournal(CreateRollbackJournal(mStorage.get()));
        mFile = mMake(mStorage->get_Volume(kSlotData)->CreateEmbeddedFile(mName));
        mFile->Create();
        if (mCreated) mCreated(*mFile);
    }

    // Leaves no file when the crash came before the file was made.
    void Open() {
        mStorage = smart_ptr<DbStorage>(new DbStorage(nullptr, 1));
        mStorage->put_Location(Location());
        mStorage->Open();
        smart_ptr<RollbackJournal> journal = CreateRollbackJournal(mStorage.get());
        if (RestoreFromJournal(journal.get())) {
            for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot)
                if (mStorage->IsOwnVolume(slot)) mStorage->get_Volume(slot)->Reload();
        }
        mJournal = StartJournal(journal);
        smart_ptr<I_File> file = mStorage->get_Volume(kSlotData)->CreateEmbeddedFile(mName);
        if (!file->get_Exists()) return;
        mFile = mMake(file);
        mFile->Open();
        if (mOpened) mOpened(*mFile);
    }

    void Flush() {
        mFile->Flush();
        FlushDatabaseStorage(mStorage.get(), mJournal.get());
    }

    void Close() {
        if (mFile) mFile->Close();
        mFile = nullptr;
        if (mJournal) StopJournal(mJournal.get());
        mJournal = nullptr;
        mStorage->Close();
        mStorage = nullptr;
    }

    // What is left of a crashed run, dropped with every failure swallowed.
    void Abandon() {
        try {
            if (mFile && mFile->get_IsOpen()) mFile->Close();
        } catch (...) {
        }
        mFile = nullptr;
        test::AbandonStorage(mStorage, mJournal);
    }

    FileT* File() const { return mFile.get(); }

  private:
    smart_ptr<I_Location> Location() const { return smart_ptr<I_Location>(CreateDiskLocation(mPath.c_str())); }

    std::string mPath;
    u64 mName;
    Make mMake;
    Then mCreated;
    Then mOpened;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<RollbackJournal> mJournal;
    smart_ptr<FileT> mFile;
};

// Opens a database after a crash; a refused open or a missing file is a test failure (false).
template <class Db>
bool ReopenAfterCrash(Db& db) {
    try {
        db.Open();
    } catch (xException& e) {
        ADD_FAILURE() << "reopening after the crash failed: error " << std::hex << e.get_ErrorCode();
        return false;
    }
    if (!db.File()) {
        ADD_FAILURE() << "the file is gone";
        return false;
    }
    return true;
}

// The states a workload flushed that a crash may leave behind: the last one flushed whole, and
// the one whose flush the crash broke off.
template <class State>
class FlushedStates {
  public:
    void WatchCrashes(FaultDisk* disk) { mDisk = disk; }
    const std::vector<State>& Acceptable() const { return mAcceptable; }

  protected:
    // flush makes state durable.
    void Flushed(const std::function<void()>& flush, const State& state) {
        const bool crashedBefore = mDisk && mDisk->get_Crashed();
        flush();
        if (crashedBefore) return;
        if (mDisk && mDisk->get_Crashed())
            mAcceptable.push_back(state);
        else
            mAcceptable = {state};
    }

  private:
    FaultDisk* mDisk = nullptr;
    std::vector<State> mAcceptable;
};

// A seeded run of edits on a table whose model maps record to row: loaded records flushed, then
// per step a flush (one in ten) or a batch of inserts, removals or changes. Derived offers
// Insert(), RemoveRecord(r), Change(r) and Flush(), which records the model with Flushed.
template <class Derived, class Model>
class TableEditWorkload : public FlushedStates<Model> {
  public:
    void Populate() {
        for (u32 i = 0; i < mLoaded; ++i) Self().Insert();
        Self().Flush();
    }

    void Step() {
        const u32 op = Below(10);
        if (op == 0) {
            Self().Flush();
            return;
        }
        const u32 batch = 1 + Below(40);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 5 || mModel.empty()) Self().Insert();
            else if (op < 8) Remove();
            else Self().Change(Pick());
        }
    }

  protected:
    TableEditWorkload(u64 seed, u32 loaded) : mRng(seed), mLoaded(loaded) {}

    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }

    std::mt19937_64 mRng;
    Model mModel;

  private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    // An existing record, found from a random point of the record range.
    REC_ID Pick() {
        auto it = mModel.lower_bound(1 + Below(mModel.rbegin()->first));
        return it == mModel.end() ? mModel.begin()->first : it->first;
    }

    void Remove() {
        const REC_ID r = Pick();
        Self().RemoveRecord(r);
        mModel.erase(r);
    }

    u32 mLoaded;
};

// One power cut in a seeded workload.
struct CrashRun {
    u64 seed;
    u64 salt;  // picks the crash point from the seed
    bool foreign;
    u32 steps;
    std::string file;  // the database's file name in the folder
};

template <class State>
struct CrashResult {
    std::vector<State> acceptable;
    std::string where;  // seed and crash point, for the failure messages
};

// A dry run on a disk of its own counts the disk changes of the workload's steps; then the run
// starts again from scratch on `disk` and crashes at one of them picked from the seed. `disk` is
// restarted and stays installed, so the caller reopens the database as the crash left it. The
// workload is built from (seed, database) and offers Populate, Step and those of FlushedStates.
template <class Db, class Workload>
auto RunUntilCrash(FaultDisk& disk, const std::string& folder, const CrashRun& run) {
    u64 changes = 0;
    {
        FaultDisk dry(folder + "/", run.seed);
        dry.Install();
        Db db(folder + "/" + run.file);
        db.Create(run.foreign);
        Workload w(run.seed, db);
        w.Populate();
        const u64 start = dry.get_MutationCount();
        for (u32 i = 0; i < run.steps; ++i) w.Step();
        db.Close();
        changes = dry.get_MutationCount() - start;
    }
    std::mt19937_64 pick(run.seed * 0x9E3779B97F4A7C15ull + run.salt);
    const u64 crashAt = 1 + pick() % (changes + 1);

    disk.Install();
    CrashResult<std::decay_t<decltype(std::declval<Workload&>().Acceptable().front())>> result;
    result.where = "seed " + std::to_string(run.seed) + ", crash at change " + std::to_string(crashAt) + " of " +
                   std::to_string(changes);
    {
        Db db(folder + "/" + run.file);
        db.Create(run.foreign);
        Workload w(run.seed, db);
        w.Populate();
        w.WatchCrashes(&disk);
        disk.CrashAtOperation(crashAt);
        for (u32 i = 0; i < run.steps && !disk.get_Crashed(); ++i) w.Step();
        if (!disk.get_Crashed()) disk.CrashNow();
        result.acceptable = w.Acceptable();
        db.Abandon();
    }
    disk.Restart();
    return result;
}

}  // namespace brik::test
