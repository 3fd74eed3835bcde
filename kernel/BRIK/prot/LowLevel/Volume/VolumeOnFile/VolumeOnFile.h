// A volume file: 4096-byte header area, then segments of one size hosting embedded files.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Files/File.h"
#include "Interfaces/I_RollbackJournal.h"
#include "Interfaces/I_Volume.h"
#include "LowLevel/Volume/VolumeOnFile/RecursiveRWLock.h"

namespace brik {

class Cache;
class FilesTableEmb;
class SegmentMap_RBTree;
class File_Embedded_OnFile;

// The 20 bytes at the start of a volume, in the machine's order.
struct VolumeHeader {
    u16 mark = 0;
    u16 reserved = 0;
    u32 segmentSize = 32768;
    u32 mapSegments = 0;
    u32 fileCount = 0;
    u32 tableFirstSegment = 0;
};
static_assert(sizeof(VolumeHeader) == 20);

class VolumeOnFile : public I_Volume, public noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(VolumeOnFile)
    BRIK_INTERFACE(I_Volume, iid::I_Volume)
    BRIK_INTERFACE_TABLE_END()

  public:
    static constexpr u64 kHeaderArea = 4096;

    VolumeOnFile(u16 volumeIndex, smart_ptr<I_File> storageFile, Cache* dataCache = nullptr,
                 Cache* tableCache = nullptr, Cache* mapCache = nullptr);
    ~VolumeOnFile() override;

    // I_Storage
    bool get_Exists() const override;
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    void put_IsReadOnly(bool readOnly) override;
    u64 get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    // I_Volume
    smart_ptr<I_Location> get_Location() const override;
    void put_Location(smart_ptr<I_Location> location) override;
    u32 get_SegmentSize() const override { return mHeader.segmentSize; }
    void put_SegmentSize(u32 size) override;
    bool get_IsForeignByteOrder() const override { return mHeader.mark == 0xFFFF; }
    void put_IsForeignByteOrder(bool foreign) override;
    bool get_NeedByteSwap() const override { return mNeedByteSwap; }
    bool get_ZeroNewSegments() const override { return mZeroNewSegments; }
    void put_ZeroNewSegments(bool value) override { mZeroNewSegments = value; }
    bool get_ZeroFreedSegments() const override { return mZeroFreedSegments; }
    void put_ZeroFreedSegments(bool value) override { mZeroFreedSegments = value; }
    void put_CustomHeader(I_VolumeHeaderCustom* header) override;
    u16 get_VolumeIndex() const override { return mVolumeIndex; }
    void put_AllowMissingFiles(bool value) override { mAllowMissingFiles = value; }
    bool get_AllowMissingFiles() const override { return mAllowMissingFiles; }
    void Compact() override;
    bool Diagnose(I_OStream* stream, u32 level) override;
    bool GetExternalInfo(String* text, u32* a, u32* b) override;
    void FlushHeader() override;
    smart_ptr<I_File> CreateEmbeddedFile(u64 name) override;
    void RegisterPageInJournal(const u8* page, File_Embedded_OnFile* file, u64 position) override;
    void Reload() override;
    void FlushJournal() override;
    void put_Journal(I_RollbackJournal* journal) override;

    // Used by the embedded files, their table and the segment map.
    u64 BeginOfSegment(u32 n) const;
    u32 AllocateVolumeSegment(SegmentMap_RBTree& map);
    void AllocateVolumeSegments(SegmentMap_RBTree& map, File_Embedded_OnFile* file, u32 count);
    void DeallocateSegments(SegmentMap_RBTree& map, File_Embedded_OnFile* file, u32 count);
    void GrowSegmentMap(SegmentMap_RBTree& map);
    void MoveSegment(SegmentMap_RBTree& map, u32 from, u32 to, u32 mode);
    void CutFreeTail(SegmentMap_RBTree& map);
    void WriteHeader(I_File* storageFile, I_RollbackJournal* journal);
    void ReadHeader(I_File* storageFile);
    void MarkHeaderDirty() { mHeaderDirty.store(true); }

    I_File* get_StorageFile() const { return mStorageFile.get(); }
    I_RollbackJournal* get_Journal() const { return mJournal; }
    const String& get_StoragePath() const;
    VolumeHeader& Header() { return mHeader; }
    FilesTableEmb& Table() { return *mTable; }
    SegmentMap_RBTree& Map() { return *mMap; }
    Cache* get_DataCache() const { return mDataCache; }
    const std::vector<File_Embedded_OnFile*>& OpenFiles() const { return mOpenFiles; }
    void RemoveOpenFile(File_Embedded_OnFile* file);

    RecursiveRWLock& TableLock() { return mTableLock; }
    RecursiveRWLock& ListLock() { return mListLock; }
    RecursiveRWLock& FileLock() { return mFileLock; }

  private:
    void OfferSegmentToJournal(u32 segment);
    void MoveSegmentData(u32 from, u32 to, u32 mode);
    void MoveSegmentLinks(SegmentMap_RBTree& map, u32 from, u32 to);
    void WriteZeros(u64 offset, u64 count);
    // The storage the volume file belongs to is in its error state (see StorageErrorState.h).
    bool IsFailed() const;
    void CloseDiscarding(const std::vector<File_Embedded_OnFile*>& files);
    void RefreshState();

    u16 mVolumeIndex;
    bool mZeroNewSegments = true;
    bool mZeroFreedSegments = false;
    bool mAllowMissingFiles = false;
    Cache* mDataCache;
    Cache* mTableCache;
    Cache* mMapCache;
    smart_ptr<I_File> mStorageFile;
    I_RollbackJournal* mJournal = nullptr;
    bool mHasJournal = false;
    RecursiveRWLock mFileLock;
    bool mOpen = false;
    bool mReadOnly = false;
    I_VolumeHeaderCustom* mCustomHeader = nullptr;
    VolumeHeader mHeader;
    std::atomic<bool> mHeaderDirty{true};
    bool mNeedByteSwap = false;
    smart_ptr<FilesTableEmb> mTable;
    std::unique_ptr<SegmentMap_RBTree> mMap;
    RecursiveRWLock mTableLock;
    std::vector<File_Embedded_OnFile*> mOpenFiles;
    RecursiveRWLock mListLock;
};

}  // namespace brik
