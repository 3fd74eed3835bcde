// A database whose data volume holds one structured file, for the power-cut tests of the files
// built on the logical file: create, open (replaying the journal first), flush, close, and drop
// whatever a crash left behind.
#pragma once

#include <functional>
#include <string>
#include <utility>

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
        if (mStorage) {
            for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot) {
                try {
                    if (smart_ptr<I_Volume> v = mStorage->get_Volume(slot)) v->put_Journal(nullptr);
                } catch (...) {
                }
            }
        }
        try {
            if (mJournal) mJournal->Close();
        } catch (...) {
        }
        mJournal = nullptr;
        try {
            if (mStorage) mStorage->Close();
        } catch (...) {
        }
        mStorage = nullptr;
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

}  // namespace brik::test
