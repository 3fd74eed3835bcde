// One backup of a database: its description, data and BLOB volume files copied into a new
// time-stamped folder.
#pragma once

#include <ctime>
#include <thread>

#include "Base/smart_ptr.h"
#include "Files/I_File.h"
#include "Files/I_Location.h"
#include "Strings/String.h"

namespace brik {

struct I_Database;
struct I_Volume;
class RecursiveRWLock;

// The moment that names a backup's subfolder; null: now.
using BackupClock = std::time_t (*)();

// Made for one backup, executed once, then destroyed. Callers hold the engine lock.
class DatabaseBackuper : public noncopyable {
  public:
    // Bytes copied per read and write.
    static constexpr u32 kChunkSize = 100000;

    // An empty path: the folder "Backup/" beside the database, made when missing. Otherwise an
    // existing folder, used as it is.
    DatabaseBackuper(I_Database* database, const String& folderPath);
    DatabaseBackuper(I_Database* database, smart_ptr<I_Location> backupFolder);
    ~DatabaseBackuper();

    void Execute();

    // The subfolder the last Execute made (null before).
    smart_ptr<I_Location> get_BackupLocation() const { return mBackupLocation; }
    void put_Clock(BackupClock clock) { mClock = clock; }

  private:
    // One volume file to copy: a file the backuper opened (closed database) or the open
    // database's volume file, read under its volume's file lock.
    struct Source {
        smart_ptr<I_Location> location;
        smart_ptr<I_File> openFile;
        smart_ptr<I_Volume> volume;
        I_File* lockedFile = nullptr;
        RecursiveRWLock* lock = nullptr;
        bool lockTaken = false;
        std::thread::id lockThread;
        I_File* file() const { return openFile ? openFile.get() : lockedFile; }
    };
    // Main, data, BLOBs, and the rollback journal a closed database was left with.
    static constexpr int kSourceCount = 4;

    void PrepareBackupLocation_();
    void PrepareBackupedFiles_();
    void PrepareBackupedFiles_OpenedDbCase();
    void PrepareBackupedFiles_ClosedDbCase();
    void CopyFiles_();
    // Gives back the locks and closes the files the backuper opened; never throws.
    void ReleaseSources() noexcept;

    I_Database* mDatabase;
    String mFolderPath;
    bool mWasOpen;
    bool mExecuted = false;
    BackupClock mClock = nullptr;
    smart_ptr<I_Location> mBackupFolder;
    smart_ptr<I_Location> mBackupLocation;
    Source mSources[kSourceCount];
};

// Which volumes a backup of a database of that mode copies besides the main one (the volume of
// indexes alone never). A mode outside 1-8 counts as 4, as the storage takes it.
struct BackupVolumes {
    bool data = false;
    bool blobs = false;
};
BackupVolumes BackupVolumesOfMode(u16 mode);

namespace internal {
// Copies the source's bytes to the same offsets of the target in chunks of at most
// DatabaseBackuper::kChunkSize bytes.
void CopyFileBytes(I_File& source, I_File& target);
}  // namespace internal

}  // namespace brik
