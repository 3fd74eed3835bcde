#include "Cache/File_Aspect_Cached.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_File_Embedded.h"
#include "Interfaces/I_PageJournal.h"

namespace brik {

namespace {

I_AspectHost* HostOf(I_Unknown* file) { return QueryInterfaceAs<I_AspectHost>(file, iid::I_AspectHost); }

}  // namespace

File_Aspect_Cached::File_Aspect_Cached(borrowed_ptr<I_File> file, Cache* cache) : mHost(file.get()), mCache(cache) {
    mDirty.max_load_factor(1.0f);
    mDirty.rehash(8);
    I_AspectHost* host = HostOf(mHost);
    if (!host || host->get_KnownAspectCount() <= kAspectSlot_Cached)
        throw xAspectError(ERR_ASPECT_BAD_ID, "file without aspect slots");
    if (host->get_Aspect(kAspectSlot_Cached)) throw xAspectError(ERR_ASPECT_ALREADY_EXIST, "file already has a cached aspect");
    // The file's class fixes which interfaces it answers: asked once here, not on every miss.
    mEmbedded = QueryInterfaceAs<I_File_Embedded>(mHost, iid::I_File_Embedded);
    mJournal = QueryInterfaceAs<I_PageJournal>(mHost, iid::I_PageJournal);
    host->AddAspect(smart_ptr<I_Aspect>(this));
}

File_Aspect_Cached::~File_Aspect_Cached() {
    // Pages must not keep naming an owner that is gone.
    if (mCache && (HasCachedPages() || HasDirtyPages())) mCache->ForgetPagesOf(this);
}

smart_ptr<I_AspectHost> File_Aspect_Cached::get_Host() const { return smart_ptr<I_AspectHost>(HostOf(mHost)); }

int File_Aspect_Cached::OnMessage(int message, void*) {
    if (message == kAspectMessage_HostClosing && mCache && HasCachedPages())
        mCache->FreePagesOf(smart_ptr<File_Aspect_Cached>(this), true);
    return 0;
}

void File_Aspect_Cached::RegisterPage(const Cache::MutexLocked& proof, PageHeader* page) {
    if (page->inFileList || (mCache && mCache->FindIndexedPage(proof, this, page->offset.load()))) return;
    page->filePrev = nullptr;
    page->fileNext = mPages;
    if (mPages) mPages->filePrev = page;
    mPages = page;
    page->inFileList = true;
    // Changed only under the cache mutex: a plain store will do.
    mCount.store(mCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void File_Aspect_Cached::UnregisterPage(const Cache::MutexLocked&, PageHeader* page) {
    if (!page->inFileList) return;
    if (page->filePrev) page->filePrev->fileNext = page->fileNext;
    else mPages = page->fileNext;
    if (page->fileNext) page->fileNext->filePrev = page->filePrev;
    page->fileNext = page->filePrev = nullptr;
    page->inFileList = false;
    mCount.store(mCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

PageHeader* File_Aspect_Cached::GetCachedPage(const Cache::MutexLocked& proof, u64 offset) const {
    if (!mCache || !mPages) return nullptr;
    return mCache->FindIndexedPage(proof, this, offset - offset % Cache::kPageSize);
}

bool File_Aspect_Cached::HasDirtyPages() const {
    StLocker<Spinlock> guard(mDirtyLock);
    return !mDirty.empty();
}

bool File_Aspect_Cached::Invariant(const Cache::MutexLocked& proof) const {
    if (!mHost) return false;
    size_t dirty;
    {
        StLocker<Spinlock> guard(mDirtyLock);
        dirty = mDirty.size();
    }
    u64 listed = 0;
    if (mPages && mPages->filePrev) return false;
    for (const PageHeader* page = mPages; page; page = page->fileNext) {
        if (page->owner != this || !page->inFileList || (page->fileNext && page->fileNext->filePrev != page)) return false;
        // A listed page is the one indexed at its offset.
        if (mCache && mCache->FindIndexedPage(proof, this, page->offset.load()) != page) return false;
        if (++listed > u64(mCount.load()) + 1) return false;  // a loop
    }
    if (mCache) {
        if (mCount.load() != listed || dirty > mCount.load()) return false;
    } else if (mCount.load() != 0 || dirty != 0 || listed != 0) {
        return false;
    }
    return true;
}

File_Aspect_Cached* File_Aspect_Cached::Of(I_File* file) {
    I_AspectHost* host = HostOf(file);
    if (!host || host->get_KnownAspectCount() <= kAspectSlot_Cached) return nullptr;
    smart_ptr<I_Aspect> aspect = host->get_Aspect(kAspectSlot_Cached);
    // The host keeps the aspect alive; the answer borrows it.
    return dynamic_cast<File_Aspect_Cached*>(aspect.get());
}

}  // namespace brik
