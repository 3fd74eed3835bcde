// The segment map: one 8-byte entry per volume segment; each embedded file's entries form a
// red-black tree keyed by chain position whose root is the file's first segment.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "FileIterators/I_FileIterator.h"
#include "Files/File.h"
#include "Interfaces/I_PageJournal.h"
#include "LowLevel/Volume/VolumeOnFile/RecursiveRWLock.h"

namespace brik {

class Cache;
class VolumeOnFile;
class File_Embedded_OnFile;
struct I_OStream;

// Entry bits: 0-20 right child, 21-41 left child, 42-62 key (chain position, 0 free), 63 red.
namespace segmap {
inline constexpr u32 kNone = 0x1FFFFF;
inline constexpr u32 kMaxSegments = 0x1FFFFE;
inline constexpr u64 kSingleEntry = 0x800007FFFFFFFFFFull;
inline constexpr u64 kNewNode = 0x800003FFFFFFFFFFull;
inline u32 Right(u64 e) { return static_cast<u32>(e & 0x1FFFFF); }
inline u32 Left(u64 e) { return static_cast<u32>((e >> 21) & 0x1FFFFF); }
inline u32 Key(u64 e) { return static_cast<u32>((e >> 42) & 0x1FFFFF); }
inline bool Red(u64 e) { return (e >> 63) != 0; }
u64 Make(u32 key, u32 left, u32 right, bool red);
}  // namespace segmap

// The file that holds the entries: the volume's bytes from offset 4096 up to the end of the
// map's segments.
class SegmentMapFile : public File, public I_PageJournal {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SegmentMapFile)
    BRIK_INTERFACE(I_File, iid::I_File)
    BRIK_INTERFACE(I_AspectHost, iid::I_AspectHost)
    BRIK_INTERFACE(I_PageJournal, iid::I_PageJournal)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit SegmentMapFile(VolumeOnFile* volume);

    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    void Flush() override;
    bool get_IsOpenExternally() const override { return false; }
    const String& get_Name() const override;
    const String& get_Path() const override { return get_Name(); }

    void Setup(bool created);
    void MarkClosed() { mOpen = false; }
    u64 get_MapLength() const { return DoGetLengthOfClosed(); }

    // For cached map pages: the old image of the volume page under a map offset goes to the
    // volume's journal, and the journal is made durable before any map page is written.
    void RegisterOldPage(u64 offset);
    void FlushJournal();

    // I_PageJournal: the image handed over is taken from the volume page itself.
    void HandOverOldImage(u64 offset) override { RegisterOldPage(offset); }
    void MakeJournalDurable() override { FlushJournal(); }
    // The map file's own page-write lock: shared for a write-back, exclusive for a flush. It
    // comes after the table and entry locks (map pages are evicted by threads that hold those
    // while they search) and before the volume's file lock, which the writes take.
    bool LockPageWrites(bool flush) override;
    void UnlockPageWrites(bool flush, bool taken) override;

  protected:
    void DoCreate() override { Setup(true); }
    void DoOpen() override { Setup(false); }
    void DoClose() override { mOpen = false; }
    void DoPutLength(u64) override {}
    u64 DoGetLengthOfClosed() const override;
    u64 DoGetLengthOfOpened() const override { return DoGetLengthOfClosed(); }
    void DoThrowOut() override {}
    u32 DoRead(char* buffer, u64 position, u32 count) override;
    u32 DoWrite(const char* buffer, u64 position, u32 count) override;

  private:
    u32 Clip(u64 position, u32 count) const;

    VolumeOnFile* mVolume;
    RecursiveRWLock mPageWrites;
    bool mNeedByteSwap = false;
    u32 mSegmentSize = 0;
    bool mOpen = false;
};

class SegmentMap_RBTree {
  public:
    class RBError : public std::runtime_error {
      public:
        RBError() : std::runtime_error("red entry with red child") {}
    };
    class RBBalanceError : public std::runtime_error {
      public:
        RBBalanceError() : std::runtime_error("unequal black heights") {}
    };

    explicit SegmentMap_RBTree(VolumeOnFile* volume);
    ~SegmentMap_RBTree();

    SegmentMapFile& File() { return *mFile; }
    // Gives the map's file a cached aspect on cache; its entries are then read and written
    // through the cache.
    void UseCache(Cache* cache);
    // The cache the map's pages live in; null when uncached.
    Cache* get_Cache() const;
    // Lets go of the map's buffered or cached pages: written first, or dropped when the
    // volume file changed underneath.
    void ReleaseCachedPages(bool write);
    I_FileIterator& Iterator() { return *mIterator; }
    u32 get_LastAllocated() const { return mLastAllocated; }
    void put_LastAllocated(u32 n) { mLastAllocated = n; }

    // Entry access through the map's iterator, in the machine's order.
    u64 ReadEntry(u32 segment);
    void WriteEntry(u32 segment, u64 entry);

    u32 Search(File_Embedded_OnFile* file, u32 position, bool mustExist);
    void AppendSegment(File_Embedded_OnFile* file, u32 segment);
    void DeallocateSegments(File_Embedded_OnFile* file, u32 count);
    void MoveEntry(const std::vector<File_Embedded_OnFile*>& files, u32 segmentCount, u32 from,
                   u32 to);
    u32 FindFreeSegment(u32 start);
    bool Diagnose(File_Embedded_OnFile* file, I_OStream* stream, u32 level);

    // Checks the tree rooted at root with keys 1..count; throws RBError, RBBalanceError or a
    // corruption error.
    void CheckTree(u32 root, u32 count);

  private:
    class Work;

    VolumeOnFile* mVolume;
    smart_ptr<SegmentMapFile> mFile;
    // Searches run under the volume's table lock taken shared, by several threads at once:
    // they take turns with the one iterator and the files' last-lookup hints.
    std::recursive_mutex mEntryLock;
    smart_ptr<I_FileIterator> mIterator;
    u32 mLastAllocated = 0;
};

}  // namespace brik
