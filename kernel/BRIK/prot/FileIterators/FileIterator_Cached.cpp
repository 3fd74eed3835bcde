#include "FileIterators/FileIterator_Cached.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "FileIterators/ScanSupport.h"
#include "Interfaces/Formula.h"
#include "Interfaces/Predicate_Field.h"
#include "Sets/BitSet.h"
#include "Sets/I_Set.h"
#include "Threads/ThreadPool.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr u32 kPage = Cache::kPageSize;

File_Aspect_Cached* RequireAspect(I_File* file) {
    File_Aspect_Cached* aspect = File_Aspect_Cached::Of(file);
    if (!aspect || !aspect->get_Cache())
        throw xInternalError(xInternalError::kDefaultCode, "Cached iterator over a file without cached aspect");
    return aspect;
}

File_Aspect_Cached* AspectOfIterator(I_File* file) { return File_Aspect_Cached::Of(file); }

}  // namespace

FileIterator_Cached_Base::FileIterator_Cached_Base(smart_ptr<I_File> file, bool canRead, bool canWrite, bool limited)
    : mOwned(std::move(file)), mFile(mOwned.get()), mCanRead(canRead), mCanWrite(canWrite), mLimited(limited) {
    mAspect = RequireAspect(mFile);
    mCache = mAspect->get_Cache();
}

FileIterator_Cached_Base::FileIterator_Cached_Base(I_File* file, Borrow, bool canRead, bool canWrite, bool limited)
    : mFile(file), mCanRead(canRead), mCanWrite(canWrite), mLimited(limited) {
    // The file owns this iterator, and the file's aspect host owns the aspect: a reference
    // here would keep the file alive through its own member.
    mCache = RequireAspect(mFile)->get_Cache();
}

FileIterator_Cached_Base::~FileIterator_Cached_Base() {
    IgnoreErrors("flushing a file as its iterator goes", [&] { if (mOwned) mFile->Flush(); });
    LetGo();
}

void FileIterator_Cached_Base::CopyState(FileIterator_Cached_Base& clone) const {
    clone.mPosition = mPosition;
    clone.mPageLimit = mPageLimit;
}

// ---------------------------------------------------------------- the current page

PageHeader_Ptr FileIterator_Cached_Base::CurrentPage() {
    // The cache may clear the slot from another thread: take it, pin, put it back.
    PageHeader* page = mSlot.exchange(nullptr);
    if (!page) return PageHeader_Ptr();
    PageHeader_Ptr pinned(page);
    mSlot.store(page);
    return pinned;
}

void FileIterator_Cached_Base::LetGo() {
    PageHeader* page = mSlot.exchange(nullptr);
    if (!page) return;
    {
        StLocker<Spinlock> list(page->listLock);
        auto& slots = page->iterators;
        slots.erase(std::remove(slots.begin(), slots.end(), &mSlot), slots.end());
    }
    PageHeader_Ptr::Adopt(page);  // releases the slot's pin
}

void FileIterator_Cached_Base::Join(const PageHeader_Ptr& page) {
    PageHeader_Ptr slotPin(page);
    mSlot.store(slotPin.Detach());
    StLocker<Spinlock> list(page->listLock);
    page->iterators.push_back(&mSlot);
}

PageHeader_Ptr FileIterator_Cached_Base::Take(u64 offset, u32 direction) {
    File_Aspect_Cached* aspect = mAspect ? mAspect.get() : AspectOfIterator(mFile);
    if (!aspect) throw xInternalError(xInternalError::kDefaultCode, "Cached file lost its cached aspect");
    if (mLimited && aspect->get_CachedPageCount() >= mPageLimit) {
        LetGo();
        mCache->FreePagesOf(smart_ptr<File_Aspect_Cached>(aspect), true);
    }
    if (direction == kAccessRead ? !mCanRead : !mCanWrite)
        throw xInternalError(xInternalError::kDefaultCode,
                             direction == kAccessRead ? "Read through a read-disabled file iterator"
                                                      : "Write through a write-disabled file iterator");
    PageHeader_Ptr page = mCache->GetPage(aspect, offset, direction == kAccessRead ? kAccessRead : kAccessWrite);
    LetGo();
    Join(page);
    return page;
}

PageHeader_Ptr FileIterator_Cached_Base::GetPageAtPosition(u32 direction) {
    const u64 c = mPosition - mPosition % kPage;
    PageHeader_Ptr current = CurrentPage();
    if (current && current->offset == c) return current;
    LetGo();
    return Take(c, direction);
}

PageHeader_Ptr FileIterator_Cached_Base::GetNextPage(PageHeader* current, u32 direction) {
    const u64 next = (current ? current->offset.load() : mPosition - mPosition % kPage) + kPage;
    LetGo();
    return Take(next, direction);
}

PageHeader_Ptr FileIterator_Cached_Base::PageFor(u64 position, u32 direction) {
    const u64 c = position - position % kPage;
    PageHeader_Ptr current = CurrentPage();
    if (current && current->offset == c && current->owner) {
        mCache->BringToFront(current);
        if (direction == kAccessWrite) {
            if (!mCanWrite) throw xInternalError(xInternalError::kDefaultCode, "Write through a write-disabled file iterator");
            mCache->SetPageDirty(current);
        }
        return current;
    }
    LetGo();
    return Take(c, direction);
}

void FileIterator_Cached_Base::put_Position(u64 position) {
    mPosition = position;
    PageHeader* page = mSlot.load();
    if (page && page->offset == position - position % kPage) return;
    LetGo();
}

// ---------------------------------------------------------------- reading and writing

u32 FileIterator_Cached_Base::Read(char* buffer, u32 count) {
    if (!mCanRead && count > 0)
        throw xInternalError(xInternalError::kDefaultCode, "Read through a read-disabled file iterator");
    u64 position = mPosition;
    u32 done = 0;
    while (done < count) {
        PageHeader_Ptr page = PageFor(position, kAccessRead);
        const u32 in = static_cast<u32>(position % kPage);
        const u32 take = std::min(count - done, kPage - in);
        // Past the valid length the file has no bytes: they read as zeros.
        mCache->ReadBytes(page, in, buffer + done, take);
        done += take;
        position += take;
    }
    mPosition = position;
    return count;
}

u32 FileIterator_Cached_Base::Write(const char* buffer, u32 count) {
    if (!mCanWrite && count > 0)
        throw xInternalError(xInternalError::kDefaultCode, "Write through a write-disabled file iterator");
    u64 position = mPosition;
    u32 done = 0;
    while (done < count) {
        // Dirty (and so journalled) before a byte changes.
        PageHeader_Ptr page = PageFor(position, kAccessWrite);
        const u32 in = static_cast<u32>(position % kPage);
        const u32 take = std::min(count - done, kPage - in);
        // A gap between the valid bytes and this write becomes zeros of the file.
        mCache->WriteBytes(page, in, buffer + done, take);
        done += take;
        position += take;
        mPosition = position;
        // The file may write through this very iterator here (the table's own record).
        mFile->EnsureLength(position, false);
        mCache->AllocateVolumeSegmentsIfNeededFor(page.get());
    }
    mPosition = position;
    return count;
}

void FileIterator_Cached_Base::Flush() {
    if (!mCanWrite) return;
    File_Aspect_Cached* aspect = mAspect ? mAspect.get() : AspectOfIterator(mFile);
    if (aspect && aspect->HasDirtyPages()) mCache->Flush(aspect, false);
}

LockedPage FileIterator_Cached_Base::LockPage(u32 direction) {
    PageHeader_Ptr page = CurrentPage();
    if (!page || page->offset != mPosition - mPosition % kPage) page = GetPageAtPosition(direction);
    mCache->OnLockPage();
    return LockedPage{mCache, mCache->PtrOf(page.get()), std::move(page)};
}

void FileIterator_Cached_Base::put_Length(u64 length) {
    if (length >= mFile->get_Length()) return;
    LetGo();
    File_Aspect_Cached* aspect = mAspect ? mAspect.get() : AspectOfIterator(mFile);
    if (aspect) mCache->FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached>(aspect), length);
}

// ---------------------------------------------------------------- scan

void FileIterator_Cached_Base::ScanForward(ConstFormula* formula, I_SetIterator* records, I_Value* values) {
    const scan::ScanStart s = scan::PrepareScan(formula, records, values);
    if (s.first == 0) return;
    Predicate_Field* predicate = nullptr;
    if (auto* withPredicate = dynamic_cast<FormulaWithPredicate*>(formula)) predicate = withPredicate->get_Predicate();
    const u32 w = s.width;
    const u64 length = mFile->get_Length();
    u64 position = u64(w) * (s.first - 1);
    if (position >= length) return;
    // Values must not straddle pages; other widths go value by value.
    if (!predicate || kPage % w != 0) {
        char* buffer = scan::ValueBuffer(values, w);
        put_Position(position);
        for (u32 id = s.first; get_Position() + w <= length; ++id) {
            Read(buffer, w);
            if (scan::InSet(s.set, id)) {
                const bool accepted = predicate ? predicate->MatchRaw(buffer) : formula->Match(*values);
                if (accepted) formula->AcceptRecord(id);
            }
            if (id == std::numeric_limits<u32>::max()) break;
        }
        return;
    }
    // The predicate's scan needs a filter: without a restriction every record passes.
    smart_ptr<I_Set> everyRecord;
    if (!s.set) everyRecord = smart_ptr<I_Set>(new BitSet_01(BitSet_01::kAllOnes, 0xFFFFFFFFu));
    const I_Set* set = s.set ? s.set : everyRecord.get();
    u64 firstId = s.first;
    // Only whole values count: a shorter rest at the end is no record's value.
    const u64 end = length - length % w;
    if (position >= end) return;
    auto bytesOfPage = [&](u64 at) { return static_cast<u32>(std::min<u64>(end, at - at % kPage + kPage) - at); };
    // Bytes of the page from at, under its latch: past its valid length they read as zeros.
    auto copyOut = [&](const PageHeader_Ptr& page, u64 at, u32 n, char* to) {
        mCache->ReadBytes(page, static_cast<u32>(at % kPage), to, n);
    };

    if (GetGlobalThreadPool() && predicate->get_IsThreadSafe()) {
        constexpr u32 kChunk = 524288;
        struct Chunk {
            std::unique_ptr<char, decltype(&std::free)> bytes{nullptr, &std::free};
            u32 used = 0;
            u64 firstId = 0;
        };
        // Helping futures: this scan may itself run on a pool worker.
        std::vector<PoolFuture<std::vector<u32>>> futures;
        futures.reserve(length / kChunk + 1);
        auto newChunk = [] {
            Chunk c;
            c.bytes.reset(static_cast<char*>(std::aligned_alloc(32, kChunk)));
            if (!c.bytes) throw std::bad_alloc();
            return c;
        };
        Chunk chunk = newChunk();
        u32 pages = 0;
        auto submit = [&] {
            auto data = std::shared_ptr<char>(chunk.bytes.release(), &std::free);
            const u32 used = chunk.used;
            const u32 first = static_cast<u32>(chunk.firstId);
            Predicate_Field* pred = predicate;
            futures.push_back(zasync_helping([data, used, first, pred, w, set]() {
                std::vector<u32> ids;
                ids.reserve(used / w);
                const u8* bytes = reinterpret_cast<const u8*>(data.get());
                pred->ScanRaw(bytes, bytes + used, w, first, set, ids);
                return ids;
            }));
            chunk = newChunk();
            pages = 0;
        };
        try {
            put_Position(position);
            while (position < end) {
                PageHeader_Ptr page = PageFor(position, kAccessRead);
                const u32 n = bytesOfPage(position);
                if (chunk.used == 0) chunk.firstId = firstId;
                copyOut(page, position, n, chunk.bytes.get() + chunk.used);
                chunk.used += n;
                position += n;
                firstId += n / w;
                if (++pages == 128 || position >= end) submit();
            }
            mPosition = position;
            for (auto& f : futures) {
                std::vector<u32> ids = f.get();
                if (!ids.empty()) formula->AcceptRecords(ids.data(), ids.data() + ids.size());
            }
        } catch (...) {
            // The tasks borrow the predicate and the set: dropping the futures cancels the ones
            // not started and waits for the running ones.
            futures.clear();
            throw;
        }
        return;
    }
    std::vector<u32> ids;
    ids.reserve(kPage / w);
    put_Position(position);
    while (position < end) {
        PageHeader_Ptr page = PageFor(position, kAccessRead);
        const u32 n = bytesOfPage(position);
        const char* from = mCache->PtrOf(page.get()) + position % kPage;
        std::vector<char> copy;
        if (page->validLength < position % kPage + n) {
            copy.resize(n);
            copyOut(page, position, n, copy.data());
            from = copy.data();
        }
        ids.clear();
        const u8* bytes = reinterpret_cast<const u8*>(from);
        predicate->ScanRaw(bytes, bytes + n, w, static_cast<u32>(firstId), set, ids);
        if (!ids.empty()) formula->AcceptRecords(ids.data(), ids.data() + ids.size());
        position += n;
        firstId += n / w;
        mPosition = position;
    }
}

}  // namespace brik
