#include "Cache/Cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Cache/File_Aspect_ByteSwapped.h"
#include "Cache/File_Aspect_Cached.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_File_Embedded.h"
#include "LowLevel/Volume/VolumeOnFile/File_Embedded_OnFile.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "LowLevel/Volume/VolumeOnFile/prot_SegmentMap/Tree/SegmentMap_RBTree.h"
#include "Services/Statistics/Statistics.h"

namespace brik {

namespace {

constexpr u32 kPage = Cache::kPageSize;

u32 RoundedSize(u32 size, u32 pageSize) {
    // Every page operation works on 4096-byte pages; another size would overrun them.
    if (pageSize != kPage) throw xFeatureError(0xA000, "Page cache with a page size other than 4096");
    const u64 rounded = u64(size) + pageSize - size % pageSize;
    // Its byte size must fit 32 bits.
    if (rounded > 0xFFFFFFFFull) throw xInsufficientError(ERR_INSUFFICIENT_MEMORY);
    return static_cast<u32>(rounded);
}

u32 RoundUp8(u32 n) { return (n + 7) & ~7u; }

I_File_Embedded* EmbeddedOf(const PageHeader* page) {
    if (!page->owner || !page->owner->get_HostFile()) return nullptr;
    return QueryInterfaceAs<I_File_Embedded>(page->owner->get_HostFile(), iid::I_File_Embedded);
}

// A volume's segment map: journalled like the volume's embedded files.
SegmentMapFile* MapOf(const File_Aspect_Cached* file) {
    if (!file || !file->get_HostFile()) return nullptr;
    return dynamic_cast<SegmentMapFile*>(file->get_HostFile());
}

// The volume must have the old images of pages on disk before any page is overwritten.
void MakeJournalDurableFor(const PageHeader* page) {
    if (I_File_Embedded* embedded = EmbeddedOf(page)) {
        if (VolumeOnFile* volume = embedded->get_Volume()) volume->FlushJournal();
    } else if (SegmentMapFile* map = MapOf(page->owner)) {
        map->FlushJournal();
    }
}

// The old image of an embedded file's page goes to its volume's journal; other files have none.
void HandPageToJournal(File_Aspect_Cached* file, u64 offset, const char* image) {
    I_File* host = file->get_HostFile();
    auto* embedded = QueryInterfaceAs<I_File_Embedded>(host, iid::I_File_Embedded);
    if (!embedded) return;
    VolumeOnFile* volume = embedded->get_Volume();
    auto* concrete = dynamic_cast<File_Embedded_OnFile*>(embedded);
    if (!volume || !concrete) return;
    volume->RegisterPageInJournal(reinterpret_cast<const u8*>(image), concrete, offset);
}

[[noreturn]] void ThrowWrongKey() {
    throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, "Specified encryption key is wrong.");
}

}  // namespace

Cache::Cache() : Cache(8388608, 4096, 1) {}

Cache::Cache(u32 byteSize, u32 pageSize, CacheType type)
    : mType(type),
      mByteSize(RoundedSize(byteSize, pageSize)),
      mPageSize(pageSize),
      // Zeroed by the system page by page as it is first touched.
      mData(static_cast<char*>(std::calloc(mByteSize, 1)), &std::free),
      mPageCount(mByteSize / pageSize),
      mFree(mPageCount),
      mHeaders(new PageHeader[mPageCount]) {
    if (!mData) throw xInsufficientError(0x53502, "Not enough memory for the page cache.");
    mFree.get().SetAll();
}

Cache::~Cache() {
    // Files that outlive the cache must not reach back into it.
    for (u32 i = 0; i < mPageCount; ++i) {
        File_Aspect_Cached* owner = mHeaders[i].owner;
        if (!owner || owner->mCache != this) continue;
        owner->mIndex.clear();
        owner->mCount.store(0);
        StLocker<Spinlock> dirty(owner->mDirtyLock);
        owner->mDirty.clear();
        owner->mCache = nullptr;
    }
}

u32 Cache::get_FreePageCount() const {
    StLocker<MutexLocked> guard(mFree);
    return mFree.get().get_Bits_1_Count();
}

bool Cache::get_IsEmpty() const {
    StLocker<MutexLocked> guard(mFree);
    return mFree.get().get_Bits_1_Count() == mPageCount;
}

// ---------------------------------------------------------------- finding pages

PageHeader_Ptr Cache::GetPage(File_Aspect_Cached* file, u64 offset, EVAccessType access) {
    if (!file || file->get_Cache() != this || !file->get_HostFile())
        throw xInternalError(xInternalError::kDefaultCode, "Page requested for a file of another cache");
    PageHeader_Ptr page;
    {
        StLocker<MutexLocked> guard(mFree);
        if (PageHeader* found = file->GetCachedPage(mFree, offset)) page = PageHeader_Ptr(found);
    }
    CheckPageExists_(file, offset, access, page);
    if (page->validLength != 0) SwapBytesToNative_(page.get());
    return page;
}

void Cache::CheckPageExists_(File_Aspect_Cached* file, u64 offset, EVAccessType access, PageHeader_Ptr& page) {
    if (page) {
        if (mHistory.try_lock()) {
            BringToFront_(mHistory, page.get());
            mHistory.unlock();
        }
        gKernelStatistics.Increment(cachestat::kFoundPages);
    } else {
        StLocker<MutexLocked> guard(mFree);
        // Another thread may have loaded it since the first look; one page per offset.
        if (PageHeader* found = file->GetCachedPage(mFree, offset)) {
            page = PageHeader_Ptr(found);
            gKernelStatistics.Increment(cachestat::kFoundPages);
        } else {
            if (mFree.get().get_IsEmpty()) FreePages_(mFree, std::max<u32>(1, mPageCount / 4));
            PageHeader* fresh = AllocFreePage_(mFree, file, offset - offset % kPage);
            bool loaded;
            try {
                loaded = LoadPage_(mFree, fresh);
            } catch (...) {
                if (!mFree.get().Include(IndexOf(fresh))) {
                    file->UnregisterPage(mFree, fresh);
                    FreePage_(mFree, fresh);
                }
                throw;
            }
            if (!loaded) gKernelStatistics.Increment(cachestat::kNewPages);
            page = PageHeader_Ptr(fresh);
        }
    }
    gKernelStatistics.Increment(access == kAccessRead ? cachestat::kRequestRead : cachestat::kRequestWrite);
    if (access == kAccessWrite) SetPageDirty(page);
}

PageHeader* Cache::AllocFreePage_(MutexLocked& mutex, File_Aspect_Cached* file, u64 offset) {
    Bits& free = mutex.get();
    const u32 index = free.get_IsEmpty() ? 0 : free.FindFirst_1_Bit();
    if (index == 0) throw xInsufficientError(ERR_INSUFFICIENT_CACHE, "Cache is too small.");
    free.Remove(index);
    PageHeader* page = &mHeaders[index - 1];
    LinkToHistory_(page);
    page->owner = file;
    page->offset = offset;
    if (auto* embedded = QueryInterfaceAs<I_File_Embedded>(file->get_HostFile(), iid::I_File_Embedded)) {
        page->encryptionRequired = embedded->get_EncryptionRequired() ? 1 : 0;
        page->encryptor = embedded->get_Encryptor(0);
        page->decryptor = embedded->get_Encryptor(1);
    }
    return page;
}

bool Cache::LoadPage_(MutexLocked& mutex, PageHeader* page) {
    File_Aspect_Cached* owner = page->owner;
    owner->RegisterPage(mutex, page);
    I_File* host = owner->get_HostFile();
    I_File_Embedded* embedded = QueryInterfaceAs<I_File_Embedded>(host, iid::I_File_Embedded);
    VolumeOnFile* volume = embedded ? embedded->get_Volume() : nullptr;
    page->needsSwap = volume && volume->get_NeedByteSwap() ? 1 : 0;
    char* data = PtrOf(page);
    const u64 length = host->get_Length();
    if (page->offset >= length) {
        std::memset(data, 0, kPage);
        // Zeros read the same in either byte order: what is written into it is native.
        page->native = page->needsSwap;
        return false;
    }
    const u32 wanted = static_cast<u32>(std::min<u64>(length - page->offset, kPage));
    const u32 got = std::min(host->Read(data, page->offset, wanted), wanted);
    page->validLength = got;
    std::memset(data + got, 0, kPage - got);
    if (page->decryptor) {
        Decrypt_(mutex, page);
    } else {
        CheckRequiredEncryption_(&mutex, page);
    }
    gKernelStatistics.Increment(cachestat::kReadPages);
    return true;
}

void Cache::Decrypt_(MutexLocked& mutex, PageHeader* page) {
    if (!page->decryptor) {
        CheckRequiredEncryption_(&mutex, page);
        return;
    }
    char* data = PtrOf(page);
    const u32 n = std::min(page->validLength, kPage);
    u32 whole = n;
    if (n % 8 != 0) {
        // The last partial block is kept whole on disk, just past the file's end.
        auto* embedded = dynamic_cast<File_Embedded_OnFile*>(EmbeddedOf(page));
        if (embedded && embedded->ReadSlack(data + n, page->offset + n, RoundUp8(n) - n)) whole = RoundUp8(n);
    }
    page->decryptor->EncryptBuffer(data, whole);
    std::memset(data + n, 0, kPage - n);
}

void Cache::SwapBytesToNative_(PageHeader* page) {
    if (!page->needsSwap || page->native || page->validLength == 0 || !page->owner) return;
    File_Aspect_ByteSwapped* swapper = File_Aspect_ByteSwapped::Of(page->owner->get_HostFile());
    if (!swapper) return;
    Cache* cache = page->owner->get_Cache();
    swapper->SwapToNative(LockedPage{cache, cache->PtrOf(page), PageHeader_Ptr(page)}, cache);
    page->native = 1;
}

// ---------------------------------------------------------------- dirty pages and the journal

void Cache::SetPageDirty(const PageHeader_Ptr& page) {
    if (!page || page->dirty.exchange(1) == 1) return;
    File_Aspect_Cached* owner = page->owner;
    if (!owner) return;
    if (page->encryptionRequired && !page->encryptor && !page->decryptor) {
        page->dirty.store(0);
        CheckRequiredEncryption_(nullptr, page.get());
    }
    StLocker<Spinlock> guard(owner->mDirtyLock);
    page->dirty.store(1);
    if (owner->mDirty.count(page.get())) return;
    try {
        Register_DataPage_To_RBJournal_(nullptr, page.get());
    } catch (...) {
        // Without its old image in the journal the page must not count as dirty: the next
        // attempt hands it over again.
        page->dirty.store(0);
        throw;
    }
    owner->mDirty.insert(page.get());
    mDirtyCount.fetch_add(1);
    gKernelStatistics.Increment(cachestat::kDirtyPages);
}

void Cache::Register_DataPage_To_RBJournal_(MutexLocked* mutex, PageHeader* page) {
    // Map pages are neither swapped nor enciphered in the cache: the map takes its image
    // from the volume file.
    if (SegmentMapFile* map = MapOf(page->owner)) {
        map->RegisterOldPage(page->offset);
        return;
    }
    if (page->validLength == 0) {
        // Past the file's end, yet the bytes may still be in the file's segments (the file was
        // shorter only since its last flush): the journal gets them as they are on disk.
        auto* embedded = dynamic_cast<File_Embedded_OnFile*>(EmbeddedOf(page));
        char image[kPage] = {};
        if (embedded && embedded->ReadAllocated(image, page->offset, kPage))
            HandPageToJournal(page->owner, page->offset, image);
        return;
    }
    // The whole page: bytes past a length cut since the load still hold what the disk holds.
    if (page->needsSwap && page->native) {
        char image[kPage];
        std::memcpy(image, PtrOf(page), kPage);
        if (File_Aspect_ByteSwapped* swapper = File_Aspect_ByteSwapped::Of(page->owner->get_HostFile()))
            swapper->SwapFromNative(LockedPage{nullptr, image, PageHeader_Ptr(page)});
        if (page->encryptor) {
            page->encryptor->EncryptBuffer(image, kPage);
        } else {
            CheckRequiredEncryption_(mutex, page);
        }
        HandPageToJournal(page->owner, page->offset, image);
    } else if (page->encryptor) {
        char image[kPage];
        std::memcpy(image, PtrOf(page), kPage);
        page->encryptor->EncryptBuffer(image, kPage);
        HandPageToJournal(page->owner, page->offset, image);
    } else {
        CheckRequiredEncryption_(mutex, page);
        HandPageToJournal(page->owner, page->offset, PtrOf(page));
    }
}

void Cache::CheckRequiredEncryption_(MutexLocked* mutex, PageHeader* page) {
    if (!page->encryptionRequired || page->encryptor || page->decryptor) return;
    {
        StLocker<MutexLocked> guard(mFree);
        (void)mutex;  // recursive: held or not, the page is given up under it
        if (page->owner) page->owner->UnregisterPage(mFree, page);
        FreePage_(mFree, page);
    }
    ThrowWrongKey();
}

void Cache::EncryptBuffer_(MutexLocked* mutex, char* buffer, PageHeader* page) {
    if (page->encryptor) {
        page->encryptor->EncryptBuffer(buffer, RoundUp8(std::min(page->validLength, kPage)));
    } else {
        CheckRequiredEncryption_(mutex, page);
    }
}

// ---------------------------------------------------------------- writing

void Cache::WriteImage_(PageHeader* page, const char* image) {
    const u32 n = std::min(page->validLength, kPage);
    if (n == 0) return;
    MakeJournalDurableFor(page);
    I_File* host = page->owner->get_HostFile();
    host->Write(image, page->offset, n);
    // A partial last block was enciphered whole: its rest lies past the file's end, inside
    // the segment, so the file keeps its length and the block deciphers whole.
    if (page->encryptor && n % 8 != 0) {
        if (auto* embedded = dynamic_cast<File_Embedded_OnFile*>(EmbeddedOf(page)))
            embedded->WriteSlack(image + n, page->offset + n, RoundUp8(n) - n);
    }
}

void Cache::WritePage_(MutexLocked* mutex, PageHeader* page) {
    const u32 n = std::min(page->validLength, kPage);
    if (n == 0 || !page->owner || !page->owner->get_HostFile()) return;
    if (page->encryptor) {
        char image[kPage] = {};
        std::memcpy(image, PtrOf(page), n);
        page->encryptor->EncryptBuffer(image, RoundUp8(n));
        WriteImage_(page, image);
    } else {
        CheckRequiredEncryption_(mutex, page);
        WriteImage_(page, PtrOf(page));
    }
}

void Cache::SwapBytesFromNativeAndWriteDownData_(MutexLocked* mutex, PageHeader* page, bool inPlace) {
    if (!page->owner || !page->owner->get_HostFile()) return;
    if (page->needsSwap && page->native) {
        if (File_Aspect_ByteSwapped* swapper = File_Aspect_ByteSwapped::Of(page->owner->get_HostFile())) {
            if (!inPlace) {
                SwapBytesFromNativeInTemporaryBufferAndWriteDownData_(mutex, page, swapper);
                return;
            }
            swapper->SwapFromNative(LockedPage{this, PtrOf(page), PageHeader_Ptr(page)});
            page->native = 0;
        }
    }
    WritePage_(mutex, page);
}

void Cache::SwapBytesFromNativeInTemporaryBufferAndWriteDownData_(MutexLocked* mutex, PageHeader* page,
                                                                  File_Aspect_ByteSwapped* aspect) {
    char image[kPage] = {};
    std::memcpy(image, PtrOf(page), std::min(page->validLength, kPage));
    aspect->SwapFromNative(LockedPage{nullptr, image, PageHeader_Ptr(page)});
    EncryptBuffer_(mutex, image, page);
    // Only the valid bytes: a flush never lengthens the file.
    WriteImage_(page, image);
}

void Cache::Flush_(MutexLocked* mutex, PageHeader* page, bool inPlace) {
    if (page->validLength != 0) {
        SwapBytesFromNativeAndWriteDownData_(mutex, page, inPlace);
        gKernelStatistics.Increment(cachestat::kWritePages);
    }
    if (page->dirty.exchange(0) == 1) {
        RemoveFromDirtySet_(page);
        ResetCursor_();
    }
}

void Cache::RemoveFromDirtySet_(PageHeader* page) {
    File_Aspect_Cached* owner = page->owner;
    if (!owner) return;
    bool removed;
    {
        StLocker<Spinlock> guard(owner->mDirtyLock);
        removed = owner->mDirty.erase(page) != 0;
    }
    if (removed) {
        mDirtyCount.fetch_sub(1);
        gKernelStatistics.Decrement(cachestat::kDirtyPages);
    }
}

void Cache::ResetCursor_() {
    StLocker<HistoryLocked> guard(mHistory);
    mHistory->cursor = nullptr;
}

std::vector<PageHeader_Ptr> Cache::CopyDirtyList_(File_Aspect_Cached* file) {
    std::vector<PageHeader_Ptr> list;
    {
        StLocker<MutexLocked> guard(mFree);
        StLocker<Spinlock> dirty(file->mDirtyLock);
        list.reserve(file->mDirty.size());
        for (PageHeader* p : file->mDirty) list.emplace_back(p);
    }
    // In file order: the writes then run forward through the file.
    std::sort(list.begin(), list.end(),
              [](const PageHeader_Ptr& a, const PageHeader_Ptr& b) { return a->offset < b->offset; });
    return list;
}

void Cache::Flush(File_Aspect_Cached* file, bool inPlace) {
    if (!file) return;
    gKernelStatistics.Increment(cachestat::kFlush);
    if (auto* embedded = QueryInterfaceAs<I_File_Embedded>(file->get_HostFile(), iid::I_File_Embedded)) {
        if (VolumeOnFile* volume = embedded->get_Volume()) volume->FlushJournal();
    } else if (SegmentMapFile* map = MapOf(file)) {
        map->FlushJournal();
    }
    for (const PageHeader_Ptr& page : CopyDirtyList_(file)) {
        if (page->dirty.load() && page->owner == file) Flush_(nullptr, page.get(), inPlace);
    }
}

// ---------------------------------------------------------------- releasing pages

void Cache::ClearIteratorSlots_(PageHeader* page) {
    for (PageSlot* slot : page->iterators) {
        PageHeader* expected = page;
        if (slot->compare_exchange_strong(expected, nullptr)) page->pins.fetch_sub(1);
    }
    page->iterators.clear();
}

bool Cache::FreePage_(MutexLocked&, PageHeader* page) {
    {
        StLocker<Spinlock> list(page->listLock);
        ClearIteratorSlots_(page);
    }
    if (page->pins.load() != 0) return false;
    mFree.get().Append(IndexOf(page));
    UnlinkFromHistory_(page);
    RemoveFromDirtySet_(page);
    page->owner = nullptr;
    page->offset = 0;
    page->validLength = 0;
    page->older = page->newer = nullptr;
    page->dirty.store(0);
    page->native = page->needsSwap = page->encryptionRequired = 0;
    page->encryptor.reset();
    page->decryptor.reset();
    return true;
}

bool Cache::CanDirtyPagesBeFreed_() const {
    const u64 dirty = mDirtyCount.load();
    if (dirty == 0) return true;
    return double(std::max(dirty, mLockedCount.load())) / double(mPageCount) >= 0.3;
}

void Cache::FreePages_(MutexLocked& mutex, u32 count) {
    if (count == 0) return;
    bool allowDirty = CanDirtyPagesBeFreed_();
    for (;;) {
        u32 remaining = count;
        // Pinned here so that a nested eviction (writing a page may read other pages) leaves them.
        std::vector<PageHeader_Ptr> victims;
        {
            StLocker<HistoryLocked> guard(mHistory);
            PageHeader* p = mHistory->cursor ? mHistory->cursor : mHistory->tail;
            while (p && remaining > 0) {
                PageHeader* next = p->newer;
                StLocker<Spinlock> list(p->listLock);
                if (p->iterators.size() >= p->pins.load() && (allowDirty || !p->dirty.load())) {
                    ClearIteratorSlots_(p);
                    if (p->pins.load() == 0) {
                        victims.emplace_back(p);
                        mHistory->cursor = next;
                        --remaining;
                    }
                }
                p = next;
            }
        }
        u32 freed = 0;
        for (PageHeader_Ptr& victim : victims) {
            PageHeader* p = victim.get();
            if (p->owner && p->dirty.load()) Flush_(&mutex, p, true);
            if (p->owner) p->owner->UnregisterPage(mutex, p);
            File_Aspect_Cached* owner = p->owner;
            victim.reset();
            if (FreePage_(mutex, p)) {
                ++freed;
            } else if (owner) {
                owner->RegisterPage(mutex, p);  // taken again meanwhile: it stays
            }
        }
        if (freed > 0 || allowDirty) return;
        ResetCursor_();
        allowDirty = true;
    }
}

void Cache::FreePagesOf(smart_ptr<File_Aspect_Cached> file, bool flushFirst) {
    if (!file) return;
    if (flushFirst) {
        // Through a copy: a page someone still holds must stay in the machine's order.
        for (const PageHeader_Ptr& page : CopyDirtyList_(file.get())) {
            if (page->dirty.load() && page->owner == file.get()) Flush_(nullptr, page.get(), false);
        }
    }
    StLocker<MutexLocked> guard(mFree);
    std::map<u64, PageHeader*> kept;
    for (auto& [offset, page] : file->mIndex) {
        // A page someone still holds stays indexed, so its owner is never left dangling.
        if (!FreePage_(mFree, page)) kept.emplace(offset, page);
    }
    file->mIndex.swap(kept);
    file->mCount.store(static_cast<u32>(file->mIndex.size()));
}

void Cache::FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached> file, u64 length) {
    if (!file) return;
    StLocker<MutexLocked> guard(mFree);
    auto& index = file->mIndex;
    for (auto it = index.lower_bound(length); it != index.end();) {
        PageHeader* page = it->second;
        if (page->offset < length) {
            ++it;
            continue;
        }
        if (FreePage_(mFree, page)) {
            it = index.erase(it);
        } else {
            // Still held: it stays, empty and clean, so a later flush cannot grow the file again.
            if (page->dirty.exchange(0) == 1) RemoveFromDirtySet_(page);
            page->validLength = 0;
            ++it;
        }
    }
    const u64 last = length - length % kPage;
    auto it = index.find(last);
    if (it != index.end() && last < length) {
        PageHeader* page = it->second;
        const u32 keep = static_cast<u32>(length - last);
        // The bytes past the new end stay as they are on disk: the page's journal image must
        // still show them. Iterators read zeros past the valid length.
        if (page->validLength > keep) page->validLength = keep;
    }
    file->mCount.store(static_cast<u32>(index.size()));
}

void Cache::ForgetPagesOf(File_Aspect_Cached* file) {
    StLocker<MutexLocked> guard(mFree);
    for (auto& [offset, page] : file->mIndex) {
        (void)offset;
        if (!FreePage_(mFree, page)) {
            if (page->dirty.exchange(0) == 1) RemoveFromDirtySet_(page);
            page->owner = nullptr;
        }
    }
    file->mIndex.clear();
    file->mCount.store(0);
    StLocker<Spinlock> dirty(file->mDirtyLock);
    file->mDirty.clear();
}

// ---------------------------------------------------------------- history

void Cache::LinkToHistory_(PageHeader* page) {
    StLocker<HistoryLocked> guard(mHistory);
    HistoryList& h = mHistory.get();
    page->older = h.head;
    page->newer = nullptr;
    if (h.head) h.head->newer = page;
    h.head = page;
    if (!h.tail) h.tail = page;
}

void Cache::UnlinkFromHistory_(PageHeader* page) {
    StLocker<HistoryLocked> guard(mHistory);
    HistoryList& h = mHistory.get();
    if (page->newer) page->newer->older = page->older;
    if (page->older) page->older->newer = page->newer;
    if (h.head == page) h.head = page->older;
    if (h.tail == page) h.tail = page->newer;
    if (h.cursor == page) h.cursor = nullptr;
    page->older = page->newer = nullptr;
}

void Cache::BringToFront_(HistoryLocked& history, PageHeader* page) {
    HistoryList& h = history.get();
    if (h.head == page || !page->owner) return;
    if (page->newer) page->newer->older = page->older;
    if (page->older) page->older->newer = page->newer;
    if (h.tail == page) h.tail = page->newer;
    if (h.cursor == page) h.cursor = page->newer;
    page->older = h.head;
    page->newer = nullptr;
    if (h.head) h.head->newer = page;
    h.head = page;
    if (!h.tail) h.tail = page;
}

void Cache::BringToFront(const PageHeader_Ptr& page) {
    if (!page || !page->newer) return;
    if (!mHistory.try_lock()) return;
    BringToFront_(mHistory, page.get());
    mHistory.unlock();
}

// ---------------------------------------------------------------- the rest

void Cache::AllocateVolumeSegmentsIfNeededFor(PageHeader* page) {
    I_File_Embedded* embedded = EmbeddedOf(page);
    if (!embedded) return;
    const EmbFileRecord* record = embedded->get_Record();
    VolumeOnFile* volume = embedded->get_Volume();
    if (!record || record->segmentCount == 0 || !volume) return;
    const u64 s = volume->get_SegmentSize();
    const u64 o = page->offset;
    if (s == 0 || page->validLength == 0) return;
    if ((o % s != 0 || o / s > 1) && o / s + 1 > record->segmentCount) embedded->EnsureSpace(o, page->validLength);
}

void Cache::OnLockPage() {
    mLockedCount.fetch_add(1);
    gKernelStatistics.Increment(cachestat::kLockedPages);
}

void Cache::OnUnlockPage() {
    mLockedCount.fetch_sub(1);
    gKernelStatistics.Decrement(cachestat::kLockedPages);
    if (mHistory.try_lock()) {
        mHistory->cursor = nullptr;
        mHistory.unlock();
    }
}

bool Cache::Diagnoze() {
    StLocker<MutexLocked> guard(mFree);
    const Bits& free = mFree.get();
    for (u32 i = 0; i < mPageCount; ++i) {
        const PageHeader& p = mHeaders[i];
        if (free.Include(i + 1)) {
            if (p.owner || p.pins.load() || !p.iterators.empty() || p.encryptor || p.decryptor || p.native ||
                p.needsSwap || p.encryptionRequired || p.older || p.newer)
                return false;
        } else if (p.owner && p.owner->GetCachedPage(mFree, p.offset) != &p) {
            return false;
        }
    }
    StLocker<HistoryLocked> history(mHistory);
    const HistoryList& h = mHistory.get();
    u32 steps = 0;
    for (const PageHeader* p = h.head; p; p = p->older) {
        if (++steps > mPageCount) return false;  // a loop
        if (p->older && p->older->newer != p) return false;
        if (p->newer && p->newer->older != p) return false;
        if (!p->older && h.tail != p) return false;
    }
    return true;
}

}  // namespace brik
