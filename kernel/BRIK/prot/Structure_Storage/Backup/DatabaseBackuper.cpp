#include "Structure_Storage/Backup/DatabaseBackuper.h"

#include <algorithm>
#include <vector>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/Location.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Volume.h"
#include "Interfaces/SharedEnums.h"
#include "Locks/GlobalEngineLocker.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "Resources/DbFileNames.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Structure_Storage/Backup/BackupLocation.h"
#include "Structure_Storage/Probes/DatabaseProbes.h"
#include "Structure_Storage/DbStorage/I_DatabaseStorage.h"

namespace brik {

namespace {

const char16_t* PathOf(const smart_ptr<I_Location>& location) {
    return location && !location->get_IsUndefined() ? location->get_Path().c_str() : u"";
}

const String& FileNameOf(const smart_ptr<I_Location>& location) {
    auto* disk = QueryInterfaceAs<I_Disk_Location>(location.get(), iid::I_Disk_Location);
    if (!disk || disk->get_FileName().isEmpty())
        throw xInternalError(ERR_INTERNAL_ERROR, u"DatabaseBackuper", u"a volume file without a name");
    return disk->get_FileName();
}

// A file of the closed database, opened for reading; a missing one names its path.
smart_ptr<I_File> OpenSourceFile(const smart_ptr<I_Location>& location) {
    smart_ptr<I_File> file(CreateFile(location));
    if (!file->get_Exists()) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, PathOf(location));
    // Read-only: the backup must not be able to change its source, nor keep a writer out.
    file->put_IsReadOnly(true);
    file->Open();
    return file;
}

// Where the database's journal would be: in its journal folder when that is an existing folder,
// else beside the main file.
smart_ptr<I_Location> JournalOf(I_Database* database, const smart_ptr<I_Location>& parent, const String& mainName) {
    smart_ptr<I_Location> folder;
    try {
        folder = database->get_JournalFolder();
    } catch (const xFeatureError&) {
        // A database without the property keeps its journal beside its files.
        LogIgnored("reading a database's journal folder");
    }
    auto* disk = QueryInterfaceAs<I_Disk_Location>(folder.get(), iid::I_Disk_Location);
    if (!disk || disk->get_IsUndefined() || !disk->get_Exists() || !disk->get_IsDirectory()) folder = parent;
    return folder->get_ChildLocation(MakeJournalName(mainName));
}

}  // namespace

BackupVolumes BackupVolumesOfMode(u16 mode) {
    switch (mode) {
        case kDscDatBlbInd:
        case kDscDatBlb_Ind:
            return {false, false};
        case kDsc_DatBlbInd:
        case kDsc_DatBlb_Ind:
            return {true, false};
        case kDscDat_Blb_Ind:
        case kDscDatInd_Blb:
            return {false, true};
        case kDsc_Dat_Blb_Ind:
        case kDsc_DatInd_Blb:
        default:
            return {true, true};
    }
}

namespace internal {

void CopyFileBytes(I_File& source, I_File& target) {
    const u64 size = source.get_Size();
    std::vector<char> buffer(DatabaseBackuper::kChunkSize, 0);
    for (u64 at = 0; at < size;) {
        const u32 count = static_cast<u32>(std::min<u64>(size - at, DatabaseBackuper::kChunkSize));
        // A source that ends early was changed under the copy: the backup would be torn.
        if (source.Read(buffer.data(), at, count) != count)
            throw xOSFileError(ERR_OS_FILE_EOF, PathOf(source.get_Location()));
        if (target.Write(buffer.data(), at, count) != count)
            throw xOSFileError(ERR_OS_FILE, PathOf(target.get_Location()));
        at += count;
    }
}

}  // namespace internal

DatabaseBackuper::DatabaseBackuper(I_Database* database, const String& folderPath)
    : mDatabase(database), mFolderPath(folderPath), mWasOpen(false) {
    if (!mDatabase) throw xInternalError(ERR_INTERNAL_ERROR, u"DatabaseBackuper", u"no database");
    mWasOpen = mDatabase->get_IsOpen();
}

DatabaseBackuper::DatabaseBackuper(I_Database* database, smart_ptr<I_Location> backupFolder)
    : mDatabase(database), mWasOpen(false), mBackupFolder(std::move(backupFolder)) {
    if (!mDatabase) throw xInternalError(ERR_INTERNAL_ERROR, u"DatabaseBackuper", u"no database");
    mWasOpen = mDatabase->get_IsOpen();
}

DatabaseBackuper::~DatabaseBackuper() { ReleaseSources(); }

void DatabaseBackuper::Execute() {
    GlobalEngineLocker lock;
    // The state now decides, not the one at construction: a database closed meanwhile has no
    // open volume files to read.
    mWasOpen = mDatabase->get_IsOpen();
    if (!mBackupFolder) PrepareBackupLocation_();
    if (mWasOpen) mDatabase->Flush();
    // The locks and files are given back as soon as the copy is over: a writer on this very
    // thread would otherwise wait for its own reader lock for as long as the backuper lives.
    try {
        PrepareBackupedFiles_();
        mBackupLocation =
            mClock ? CreateBackupLocationAt(mBackupFolder, mClock()) : CreateBackupLocation(mBackupFolder);
        CopyFiles_();
    } catch (...) {
        ReleaseSources();
        throw;
    }
    ReleaseSources();
}

void DatabaseBackuper::PrepareBackupLocation_() {
    if (mFolderPath.isEmpty()) {
        smart_ptr<I_Location> location = mDatabase->get_Location();
        smart_ptr<I_Location> parent = location ? location->get_ParentDirectory() : nullptr;
        if (!parent || parent->get_IsUndefined()) throw xDBError(ERR_DB_LOCATION);
        mBackupFolder = PrepareFolder(parent, "Backup/");
        return;
    }
    smart_ptr<I_Disk_Location> folder(CreateDiskLocation(mFolderPath.c_str()));
    // The folder is used as it is: a missing one is an error, never made here.
    if (!folder || folder->get_IsUndefined() || !folder->get_Exists() || !folder->get_IsDirectory())
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, mFolderPath.c_str());
    mBackupFolder = smart_ptr<I_Location>(static_cast<I_Location*>(folder.get()));
}

void DatabaseBackuper::PrepareBackupedFiles_() {
    if (mWasOpen) PrepareBackupedFiles_OpenedDbCase();
    else PrepareBackupedFiles_ClosedDbCase();
}

void DatabaseBackuper::PrepareBackupedFiles_OpenedDbCase() {
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx);
    I_DatabaseStorage* storage = ex ? ex->get_Storage() : nullptr;
    if (!storage) throw xInternalError(ERR_INTERNAL_ERROR, u"DatabaseBackuper", u"a database without a storage");
    // Memory volumes sit on files in memory, not on the disk: their bytes are no database file.
    if (storage->get_StorageType() == kStorage_RAM)
        throw xInternalError(ERR_INTERNAL_ERROR, u"DatabaseBackuper", u"a volume that is not a volume on a file");
    const BackupVolumes wanted = BackupVolumesOfMode(storage->get_Mode());
    const bool take[kSourceCount] = {true, wanted.data, wanted.blobs};
    const u16 slots[kSourceCount] = {kSlotDescription, kSlotData, kSlotBlobs};
    for (int i = 0; i < kSourceCount; ++i) {
        if (!take[i]) continue;
        smart_ptr<I_Volume> volume = storage->get_Volume(slots[i]);
        auto* onFile = dynamic_cast<VolumeOnFile*>(volume.get());
        if (!onFile || !onFile->get_StorageFile())
            throw xInternalError(ERR_INTERNAL_ERROR, u"DatabaseBackuper", u"a volume that is not a volume on a file");
        Source& source = mSources[i];
        source.location = onFile->get_Location();
        source.volume = volume;
        source.lockedFile = onFile->get_StorageFile();
        // Shared, or the recursion count raised when this thread is the volume's writer.
        source.lock = &onFile->FileLock();
        source.lockTaken = source.lock->LockShared();
        source.lockThread = std::this_thread::get_id();
    }
}

void DatabaseBackuper::PrepareBackupedFiles_ClosedDbCase() {
    smart_ptr<I_Location> main = mDatabase->get_Location();
    auto* disk = QueryInterfaceAs<I_Disk_Location>(main.get(), iid::I_Disk_Location);
    if (!disk || disk->get_IsUndefined()) throw xDBError(ERR_DB_LOCATION);
    mSources[0].location = main;
    mSources[0].openFile = OpenSourceFile(main);
    // The mode in the main file says which files exist: each of those must be there, the
    // others are not looked for.
    const BackupVolumes wanted = BackupVolumesOfMode(static_cast<u16>(GetDatabaseMode(main)));
    // The storage's own names, from the main file's name (its folder may have dots of its own).
    String dataName, blobsName;
    MakeDbFileNames(disk->get_FileName(), nullptr, &dataName, &blobsName, nullptr, nullptr);
    smart_ptr<I_Location> parent = main->get_ParentDirectory();
    if (wanted.data) {
        mSources[1].location = parent->get_ChildLocation(dataName);
        mSources[1].openFile = OpenSourceFile(mSources[1].location);
    }
    if (wanted.blobs) {
        mSources[2].location = parent->get_ChildLocation(blobsName);
        mSources[2].openFile = OpenSourceFile(mSources[2].location);
    }
    // A journal left by an unclean end holds the old images that bring the files back to their
    // flushed state at the next open: without it the copies could be torn.
    smart_ptr<I_Location> journal = JournalOf(mDatabase, parent, disk->get_FileName());
    smart_ptr<I_File> journalFile(CreateFile(journal));
    if (journalFile->get_Exists()) {
        mSources[3].location = journal;
        mSources[3].openFile = OpenSourceFile(journal);
    }
}

void DatabaseBackuper::CopyFiles_() {
    smart_ptr<I_File> targets[kSourceCount];
    // Every target is checked before anything is written: a backup never overwrites one.
    for (int i = 0; i < kSourceCount; ++i) {
        if (!mSources[i].file()) continue;
        smart_ptr<I_Location> at = mBackupLocation->get_ChildLocation(FileNameOf(mSources[i].location));
        targets[i] = smart_ptr<I_File>(CreateFile(at));
        if (targets[i]->get_Exists()) throw xOSFileError(ERR_OS_FILE_NAME_NOT_UNIQUE, PathOf(at));
    }
    for (int i = 0; i < kSourceCount; ++i) {
        if (!targets[i]) continue;
        I_File& target = *targets[i];
        target.Create();
        try {
            internal::CopyFileBytes(*mSources[i].file(), target);
            // A backup that reports success is on the disk.
            target.Flush();
        } catch (...) {
            IgnoreErrors("closing a backup copy that failed", [&] { target.Close(); });
            throw;
        }
        target.Close();
    }
}

void DatabaseBackuper::ReleaseSources() noexcept {
    for (Source& source : mSources) {
        if (source.lock) {
            // The shared side is counted per thread: it must be given back where it was taken.
            ZINVARIANT(source.lockThread == std::this_thread::get_id(), "2: backup lock released on its own thread");
            source.lock->UnlockShared(source.lockTaken);
        }
        if (source.openFile) {
            IgnoreErrors("closing a backup source", [&] { source.openFile->Close(); });
        }
        source = Source{};
    }
}

}  // namespace brik
