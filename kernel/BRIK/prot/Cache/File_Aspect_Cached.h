// The aspect that ties a storage file to a page cache and keeps the file's side of its bookkeeping.
#pragma once

#include <atomic>
#include <unordered_set>

#include "Aspects/I_Aspect.h"
#include "Aspects/I_AspectHost.h"
#include "Cache/Cache.h"
#include "Files/I_File.h"

namespace brik {

struct I_File_Embedded;
struct I_PageJournal;

class File_Aspect_Cached : public I_Aspect {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(File_Aspect_Cached)
    BRIK_INTERFACE(I_Aspect, iid::I_Aspect)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Adds itself to the file's aspect host (slot 0), which keeps it alive. A file without an
    // aspect host, or whose slot 0 is taken, is refused before anything is attached.
    File_Aspect_Cached(borrowed_ptr<I_File> file, Cache* cache);
    ~File_Aspect_Cached() override;

    u16 get_ID() const override { return kAspectSlot_Cached; }
    smart_ptr<I_AspectHost> get_Host() const override;
    // Message 1 (the host closes): its pages are written and released.
    int OnMessage(int message, void* data) override;

    // The page index; the caller holds the cache mutex. Pages are found by offset through the
    // cache's own index and kept in a list here for the work done on all pages of the file.
    void RegisterPage(const Cache::MutexLocked& proof, PageHeader* page);
    void UnregisterPage(const Cache::MutexLocked& proof, PageHeader* page);
    PageHeader* GetCachedPage(const Cache::MutexLocked& proof, u64 offset) const;
    bool Invariant(const Cache::MutexLocked& proof) const;

    bool HasCachedPages() const { return mCount.load() != 0; }
    bool HasDirtyPages() const;
    u32 get_CachedPageCount() const { return mCount.load(); }
    I_File* get_HostFile() const { return mHost; }
    // The host's storage interfaces, looked up once (null for a plain file).
    I_File_Embedded* get_Embedded() const { return mEmbedded; }
    I_PageJournal* get_PageJournal() const { return mJournal; }
    Cache* get_Cache() const { return mCache; }

    // The aspect of slot 0 of a file's aspect host, when it is a cached aspect.
    static File_Aspect_Cached* Of(I_File* file);

  private:
    friend class Cache;

    I_File* mHost;
    Cache* mCache;
    I_File_Embedded* mEmbedded = nullptr;
    I_PageJournal* mJournal = nullptr;
    std::atomic<u32> mCount{0};
    std::unordered_set<PageHeader*> mDirty;
    mutable Spinlock mDirtyLock;
    // Write-backs begun and not ended: a flush with nothing dirty still waits for them.
    std::atomic<u32> mWritesInFlight{0};
    // The indexed pages, newest first, linked through their headers: a miss registers its page
    // with no allocation (the cache mutex guards the list).
    PageHeader* mPages = nullptr;
};

}  // namespace brik
