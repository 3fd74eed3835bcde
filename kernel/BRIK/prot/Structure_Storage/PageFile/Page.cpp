#include <algorithm>
#include <cstring>

#include "Cache/Cache.h"
#include "Cache/File_Aspect_Cached.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/File.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Streams/I_Stream.h"
#include "Structure_Storage/PageFile/PageFile.h"

namespace brik {

namespace {

constexpr u64 kMapStart = PageFile::kHeaderSize;

void PutNumber(I_OStream* stream, u32 value) { stream->put(value); }

// A cached page is marked so the cache journals its old image and writes it; a page of an
// in-memory file is the file itself.
void MarkLockedPageDirty(const LockedPage& page) {
    if (page.cache && page.page) page.cache->SetPageDirty(page.page);
}

}  // namespace

// ---------------------------------------------------------------- Page

Page::Page(PageFile* owner, u16 kind)
    : mOwner(owner),
      mKind(kind),
      mLogicalFile(static_cast<I_LogicalFile*>(owner)),
      mIterator(MakeFileIterator(owner->get_FileStorage(), 1)) {
    if (!mIterator) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "page without a file iterator");
    smart_ptr<I_File> file = owner->get_FileStorage();
    mOwnCopy = !File_Aspect_Cached::Of(file.get()) && !dynamic_cast<File_RAM*>(file.get());
}

Page::~Page() {
    // The pin must go back to the cache even when the owner forgot to unload.
    IgnoreErrors("unloading a page in its destructor", [&] { UnloadAll(); });
}

void Page::UnloadAll() {
    while (mPins > 0) Unload();
}

void Page::Reset() {
    UnloadAll();
    mLogical = 0;
}

void Page::Load(u32 access) {
    if (mPins > 0) {
        ++mPins;
        return;
    }
    if (mOwnCopy) {
        mCopy.assign(mOwner->get_PageSize(), 0);
        mLogicalFile->Read(mCopy.data(), mOffset, static_cast<u32>(mCopy.size()));
        mCopyDirty = access == 0;
        mLocked = LockedPage{nullptr, mCopy.data(), PageHeader_Ptr()};
    } else {
        mIterator->put_Position(mOffset);
        mLocked = mIterator->LockPage(access);
    }
    mPins = 1;
    OnLoad();
}

void Page::Unload() {
    if (mPins == 0) return;
    if (--mPins > 0) return;
    if (mOwnCopy) {
        if (mCopyDirty) {
            mCopyDirty = false;
            try {
                mLogicalFile->Write(mCopy.data(), mOffset, static_cast<u32>(mCopy.size()));
            } catch (...) {
                // The page stays pinned and changed, so a later unload can try again.
                mCopyDirty = true;
                ++mPins;
                throw;
            }
        }
    } else {
        mIterator->UnlockPage();
    }
    mLocked = LockedPage{};
    OnUnload();
    mPhysical = 0;
}

void Page::SetDirty() {
    if (mPins == 0) return;
    if (mOwnCopy)
        mCopyDirty = true;
    else
        MarkLockedPageDirty(mLocked);
}

void Page::OnLoad() { mBody = reinterpret_cast<u8*>(mLocked.bytes); }

void Page::OnUnload() { mBody = nullptr; }

bool Page::GoToPhysicalPage(u32 physical) {
    if (physical == 0 || physical > mOwner->get_PhysicalPageCount()) return false;
    // All pins: a page still pinned elsewhere would leave the body on the old page.
    UnloadAll();
    mLogical = 0;
    mPhysical = physical;
    mOffset = mOwner->get_PageOffset(physical);
    Load(1);
    return true;
}

bool Page::GoToLogicalPage(u32 logical) {
    if (logical == 0 || logical > mOwner->get_LogicalPageCount()) return false;
    InventoryPage* inventory = mOwner->get_InventoryPage();
    const u32 physical = inventory->EntryToPhysical(inventory->get_PhysicalPage(logical));
    const bool ok = GoToPhysicalPage(physical);
    mLogical = ok ? logical : 0;
    return ok;
}

bool Page::Diagnose(I_OStream* stream, u32 level) {
    DiagnoseSection section(stream, static_cast<i32>(level), 4, String());
    if (stream && level >= 3) {
        stream->put("PAGE (", -1);
        PutNumber(stream, mPhysical);
        stream->put(", ", -1);
        PutNumber(stream, mLogical);
        stream->put(") ", -1);
    }
    const bool ok = DiagnoseSelf(stream, level);
    if (stream && level > 2) stream->put("\n", -1);
    return ok;
}

bool Page::DiagnoseSelf(I_OStream* stream, u32 level) {
    if (stream && level > 2) stream->put("Not tested.", -1);
    return true;
}

// ---------------------------------------------------------------- InventoryPage

InventoryPage::InventoryPage(PageFile* owner, u16 kind)
    : Page(owner, kind), mOwnerFile(static_cast<I_LogicalFile*>(owner)), mEntriesPerPage(owner->get_PageSize() / 4) {}

void InventoryPage::put_EntriesPerPage(u32 entries) {
    if (entries != mEntriesPerPage) DropMap();
    mEntriesPerPage = entries;
}

void InventoryPage::DropMap() {
    mMap.clear();
    mMap.shrink_to_fit();
    mMapLoaded = false;
    mMapSize = 0;
}

void InventoryPage::LoadMap() {
    if (mMapLoaded) return;
    const u64 size = u64(mOwner->get_InventoryPageCount()) * mEntriesPerPage;
    const u64 bytes = size * 4;
    // A damaged header must not make the map bigger than the file that holds it.
    const u64 length = mOwnerFile->get_Length();
    if (bytes > 0 && (length < kMapStart || bytes > length - kMapStart || bytes > 0xFFFFFFFFull))
        BRIK_THROW_INTERNAL(ERR_INTERNAL_PAGEFILE_CORRUPTED, "inventory larger than the file");
    mMap.assign(size, 0);
    if (size > 0) {
        mOwnerFile->Read(reinterpret_cast<char*>(mMap.data()), kMapStart, static_cast<u32>(bytes));
        if (mOwnerFile->get_NeedByteSwap())
            for (u32& entry : mMap) entry = __builtin_bswap32(entry);
    }
    mMapSize = size;
    mMapLoaded = true;
}

void InventoryPage::WriteEntries(u64 first, u64 count) {
    if (count == 0) return;
    const u64 offset = kMapStart + 4 * first;
    const u32 bytes = static_cast<u32>(4 * count);
    if (!mOwnerFile->get_NeedByteSwap()) {
        mOwnerFile->Write(reinterpret_cast<const char*>(mMap.data() + first), offset, bytes);
        return;
    }
    std::vector<u32> swapped(mMap.begin() + static_cast<std::ptrdiff_t>(first),
                             mMap.begin() + static_cast<std::ptrdiff_t>(first + count));
    for (u32& entry : swapped) entry = __builtin_bswap32(entry);
    mOwnerFile->Write(reinterpret_cast<const char*>(swapped.data()), offset, bytes);
}

u32 InventoryPage::get_PhysicalPage(u32 logical) {
    LoadMap();
    if (logical == 0 || logical > mMapSize) return 0;
    return mMap[logical - 1];
}

u32 InventoryPage::FindLogicalPage(u32 physical) {
    LoadMap();
    const u64 count = std::min<u64>(mOwner->get_LogicalPageCount(), mMapSize);
    for (u64 i = 0; i < count; ++i)
        if (EntryToPhysical(mMap[i]) == physical) return static_cast<u32>(i + 1);
    return 0;
}

void InventoryPage::put_PhysicalPage(u32 logical, u32 physical) {
    if (logical == 0) return;
    mOwnerFile->Write_ulong(kMapStart + 4 * u64(logical - 1), physical);
    if (mMapLoaded && logical <= mMapSize) mMap[logical - 1] = physical;
}

void InventoryPage::InsertEntry(u32 logical, u32 physical) {
    const u64 count = mOwner->get_LogicalPageCount();  // already counts the new page
    if (logical == 0 || logical > count) return;
    if (count - 1 >= u64(mOwner->get_InventoryPageCount()) * mEntriesPerPage) {
        mOwner->ReleasePlaceForInvPage();
        mOwner->put_InventoryPageCount(mOwner->get_InventoryPageCount() + 1);
        mOwner->WriteHeader();
        DropMap();
    }
    LoadMap();
    if (mMapSize < count)
        BRIK_THROW_INTERNAL(ERR_INTERNAL_PAGEFILE_CORRUPTED, "inventory smaller than the logical page count");
    // Entries logical..count-1 move up by one; the map has room for count entries now.
    std::memmove(mMap.data() + logical, mMap.data() + logical - 1, 4 * (count - logical));
    mMap[logical - 1] = physical;
    WriteEntries(logical - 1, count - logical + 1);
}

void InventoryPage::RemoveEntry(u32 logical, u32 physical) {
    (void)physical;
    const u64 count = mOwner->get_LogicalPageCount();  // no longer counts the removed page
    if (logical == 0 || logical > count + 1) return;
    OnRemoveEntry(logical);
    LoadMap();
    if (count + 1 > mMapSize) return;
    std::memmove(mMap.data() + logical - 1, mMap.data() + logical, 4 * (count + 1 - logical));
    mMap[count] = 0;
    WriteEntries(logical - 1, count + 2 - logical);
    const u32 inventory = mOwner->get_InventoryPageCount();
    if (inventory > 1 && count + 1 <= u64(inventory - 1) * mEntriesPerPage) {
        RemoveLastInventoryPage();
        DropMap();
    }
}

void InventoryPage::RemoveLastInventoryPage() {
    const u32 inventory = mOwner->get_InventoryPageCount();
    if (inventory <= 1) return;
    mOwner->MovePhysicalPage(mOwner->get_PhysicalPageCount(), inventory, false);
    mOwner->put_InventoryPageCount(inventory - 1);
    mOwner->WriteHeader();
    mOwner->DeleteLastPhysicalPage();
    mMapSize = u64(inventory - 1) * mEntriesPerPage;
    if (mMapLoaded) mMap.resize(mMapSize);
}

u8 InventoryPage::get_Fragmentation() {
    const u32 count = mOwner->get_LogicalPageCount();
    if (count < 2) return 0;
    u32 falling = 0;
    for (u32 i = 2; i <= count; ++i)
        if (EntryToPhysical(get_PhysicalPage(i)) < EntryToPhysical(get_PhysicalPage(i - 1))) ++falling;
    return static_cast<u8>(falling / (count - 1));
}

bool InventoryPage::DiagnoseSelf(I_OStream* stream, u32 level) {
    const u32 inventory = mOwner->get_InventoryPageCount();
    const u32 physicalCount = mOwner->get_PhysicalPageCount();
    const u32 count = mOwner->get_LogicalPageCount();
    u64 expected = 0;
    for (u64 p = u64(inventory) + 1; p <= physicalCount; ++p) expected += p;

    bool entryFailed = false;
    u64 sum = 0;
    // The sum alone lets two wrong entries cancel out; a page named twice or an inventory page
    // named as data is also a wrong entry.
    std::vector<bool> seen(u64(physicalCount) + 1, false);
    for (u32 j = 1; j <= count; ++j) {
        const u32 e = EntryToPhysical(get_PhysicalPage(j));
        if (e == 0 || e > physicalCount || e <= inventory || seen[e]) {
            entryFailed = true;
            break;
        }
        seen[e] = true;
        sum += e;
    }
    const bool ok = !entryFailed && sum == expected;
    if (stream && level >= 3) {
        if (ok)
            stream->put("Inventory pages OK.\n", -1);
        else if (entryFailed)
            stream->put("Inventory pages have wrong physical page number.", -1);
        else
            stream->put("Inventory pages have wrong sum of physical page numbers.", -1);
    }
    return ok;
}

}  // namespace brik
