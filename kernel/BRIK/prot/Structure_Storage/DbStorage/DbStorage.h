// The volume files of one database: which parts share a file, their names, their caches.
#pragma once

#include <atomic>
#include <memory>

#include "DbHeader/DatabaseHeader.h"
#include "Structure_Storage/DbStorage/I_DatabaseStorage.h"
#include "LowLevel/Volume/StorageErrorState.h"

namespace brik {

class Cache;
struct I_RollbackJournal;

class DbStorage : public I_DatabaseStorage, public noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(DbStorage)
    BRIK_INTERFACE(I_DatabaseStorage, iid::I_DatabaseStorage)
    BRIK_INTERFACE(I_Storage, iid::I_Storage)
    BRIK_INTERFACE_TABLE_END()

  public:
    static constexpr u32 kDefaultSegmentSize = 32768;

    // The database is not owned and may be null; storage type 0 counts as disk.
    DbStorage(I_Database* database, u32 storageType);
    ~DbStorage() override;

    // I_Storage
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    u64 get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override { CloseAll(true); }
    void Flush() override;
    void ThrowOut() override;

    // I_DatabaseStorage
    smart_ptr<I_Database> get_Database() const override { return smart_ptr<I_Database>(mDatabase); }
    smart_ptr<I_Volume> get_Volume(u16 slot, bool forIndexWrite = false) const override;
    u32 get_SegmentSize() const override;
    void put_SegmentSize(u32 size) override { mSegmentSize = size; }
    u16 get_Mode() const override { return mHeader->get_Mode(); }
    void put_Mode(u16 mode) override;
    bool get_IsForeignByteOrder() const override { return mForeignByteOrder; }
    void put_IsForeignByteOrder(bool foreign) override { mForeignByteOrder = foreign; }
    smart_ptr<I_Location> get_Location() const override;
    void put_Location(smart_ptr<I_Location> location) override;
    u32 get_StorageType() const override { return mStorageType; }
    void CompactAll() override;
    void ForwardToVolumes() override;
    bool Diagnose(I_OStream* stream, u32 level) override;
    void put_StorageOptions(u32 a, u32 b, u32 c, u32 d) override;
    void CloseVolumes() override { CloseAll(false); }

    DatabaseHeader& Header() { return *mHeader; }
    // Slots that hold a volume of their own (the temporary one included).
    bool IsOwnVolume(u16 slot) const { return slot < kSlotCount && !mShared[slot]; }
    // fsync of every own volume file except the temporary one.
    void SyncVolumeFiles();
    // Shared by the permanent volumes' files and the journal's: set by a failed write, length
    // change or fsync, left only by the next Open or Create.
    const std::shared_ptr<StorageErrorState>& get_ErrorState() const { return mErrorState; }
    bool get_IsFailed() const { return mErrorState->get_Failed(); }
    // Nothing more is written: the error state is entered (naming the database) so that every
    // volume drops what it holds unwritten when it closes.
    void EnterDropState();
    // Closes every volume without writing anything, failures swallowed (an abandoned open).
    void CloseUnwritten();

  private:
    void MakeVolume(u16 slot);
    void BuildVolumes();
    void AssignLocations();
    void CloseAll(bool all);
    u16 EffectiveMode();
    // The description volume exists and is open: the database is open.
    bool DescriptionIsOpen() const;
    // Own volumes except the temporary one, in slot order.
    template <class F>
    void ForEachOwnPermanent(F&& f) const {
        for (u16 s = 0; s < kSlotTemporary; ++s)
            if (!mShared[s] && mVolumes[s]) f(s, mVolumes[s].get());
    }

    bool mForeignByteOrder = false;
    u32 mSegmentSize = kDefaultSegmentSize;
    smart_ptr<I_Location> mLocation;
    smart_ptr<DatabaseHeader> mHeader;
    I_Database* mDatabase;
    smart_ptr<I_Volume> mVolumes[kSlotCount];
    bool mShared[kSlotCount] = {true, true, true, true, true, true};
    u32 mStorageType;
    u32 mOptions[4] = {0, 0, 0, 0};
    // The temporary file this storage made: only that one is ever deleted.
    smart_ptr<I_Location> mTempLocation;
    std::shared_ptr<StorageErrorState> mErrorState = std::make_shared<StorageErrorState>();
};

// The error state of a storage's files (null for storages that keep none).
std::shared_ptr<StorageErrorState> ErrorStateOf(I_DatabaseStorage* storage);

// The caches a disk volume of that slot uses; null where the process has none yet.
void GetVolumeCaches(I_Database* database, u16 slot, Cache** data, Cache** table, Cache** map);

// fsync of the files of volumes 0-3 that are open for writing.
void SyncStorageFiles(I_DatabaseStorage* storage);

}  // namespace brik
