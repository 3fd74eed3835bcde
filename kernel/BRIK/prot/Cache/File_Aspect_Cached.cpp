#include "Cache/File_Aspect_Cached.h"

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

I_AspectHost* HostOf(I_Unknown* file) { return QueryInterfaceAs<I_AspectHost>(file, iid::I_AspectHost); }

}  // namespace

File_Aspect_Cached::File_Aspect_Cached(borrowed_ptr<I_File> file, Cache* cache) : mHost(file.get()), mCache(cache) {
    mDirty.max_load_factor(1.0f);
    mDirty.rehash(8);
    I_AspectHost* host = HostOf(mHost);
    if (!host || host->get_KnownAspectCount() <= kAspectSlot_Cached)
        throw xAspectError(0x98501, "file without aspect slots");
    if (host->get_Aspect(kAspectSlot_Cached)) throw xAspectError(0x98502, "file already has a cached aspect");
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

void File_Aspect_Cached::RegisterPage(const Cache::MutexLocked&, PageHeader* page) {
    if (mIndex.emplace(page->offset, page).second) mCount.fetch_add(1);
}

void File_Aspect_Cached::UnregisterPage(const Cache::MutexLocked&, PageHeader* page) {
    auto it = mIndex.find(page->offset);
    if (it != mIndex.end() && it->second == page) {
        mIndex.erase(it);
        mCount.fetch_sub(1);
    }
}

PageHeader* File_Aspect_Cached::GetCachedPage(const Cache::MutexLocked&, u64 offset) const {
    const u64 key = offset - offset % Cache::kPageSize;
    if (mIndex.empty()) return nullptr;
    // Appending asks for the last page most often.
    auto last = std::prev(mIndex.end());
    if (last->first == key) return last->second;
    auto it = mIndex.find(key);
    return it == mIndex.end() ? nullptr : it->second;
}

bool File_Aspect_Cached::HasDirtyPages() const {
    StLocker<Spinlock> guard(mDirtyLock);
    return !mDirty.empty();
}

bool File_Aspect_Cached::Invariant(const Cache::MutexLocked&) const {
    if (!mHost) return false;
    size_t dirty;
    {
        StLocker<Spinlock> guard(mDirtyLock);
        dirty = mDirty.size();
    }
    if (mCache) {
        if (mCount.load() != mIndex.size() || dirty > mCount.load()) return false;
    } else if (mCount.load() != 0 || dirty != 0) {
        return false;
    }
    for (const auto& [offset, page] : mIndex) {
        if (page->owner != this || page->offset != offset) return false;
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
