#include "Structure_Storage/PageFile/PageFile.h"

#include <algorithm>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Streams/I_Stream.h"

namespace brik {

namespace {

constexpr const char* kUnit = "sources\\ZKernel\\BRIK\\prot\\Structure_Storage\\PageFile\\BRIK_PageFile";

void Say(I_OStream* stream, u32 level, const char* text) {
    if (stream && level >= 1) stream->put(text, -1);
}

}  // namespace

PageFile::PageFile(smart_ptr<I_File> file, u32 pageSize)
    : LogicalFile_Imp(std::move(file), 1), mPageSize(pageSize) {}

PageFile::~PageFile() {
    // Pages first: they hold iterators over the file the logical part releases.
    mFilePage = nullptr;
    mInventoryPage = nullptr;
}

const char* PageFile::GetZeroBufferFor(u32) { return ZeroBuffer_Singleton::Get(); }

// ---------------------------------------------------------------- counts and header

u32 PageFile::get_LogicalPageCount() const {
    // A damaged header may name more inventory pages than the file has.
    return mPhysicalCount > mInventoryCount ? mPhysicalCount - mInventoryCount : 0;
}

u8 PageFile::get_Fragmentation() { return mInventoryPage ? mInventoryPage->get_Fragmentation() : 0; }

Page* PageFile::get_Page(u32) { return mFilePage.get(); }

u64 PageFile::ReadHeader() {
    mPageSize = Read_ulong(0);
    mInventoryCount = Read_ulong(4);
    mHeaderChanged = false;
    return 8;
}

u64 PageFile::WriteHeader() {
    Write_ulong(0, mPageSize);
    Write_ulong(4, mInventoryCount);
    mHeaderChanged = false;
    return 8;
}

void PageFile::StoreHeader() {
    if (mHeaderChanged) WriteHeader();
    UnpinFilePage();
}

void PageFile::RestoreHeader() {
    if (mHeaderChanged) ReadHeader();
    UnpinFilePage();
}

u64 PageFile::get_PageOffset(u32 physical) const {
    if (physical == 0 || physical > mPhysicalCount) return 0;
    return kHeaderSize + u64(physical - 1) * mPageSize;
}

void PageFile::WriteZeros(u64 offset, u64 count) {
    const char* zeros = GetZeroBufferFor(0);
    while (count > 0) {
        const u32 n = static_cast<u32>(std::min<u64>(count, sZerosSize));
        Write(zeros, offset, n);
        offset += n;
        count -= n;
    }
}

void PageFile::UnpinFilePage() {
    if (!mFilePage) return;
    // Every pin: the page may be about to disappear.
    while (mFilePage->get_PinCount() > 0) mFilePage->Unload();
}

// ---------------------------------------------------------------- page objects

void PageFile::put_InventoryPage(InventoryPage* page) { mInventoryPage = page; }
void PageFile::put_FilePage(Page* page) { mFilePage = page; }

void PageFile::MakeNewPages() {
    if (!mInventoryPage) put_InventoryPage(new InventoryPage(this, 0));
    if (!mFilePage) put_FilePage(new Page(this, 0));
}

void PageFile::DestroyPages() {
    UnpinFilePage();
    put_FilePage(nullptr);
    put_InventoryPage(nullptr);
}

// ---------------------------------------------------------------- lifecycle

void PageFile::Create() {
    // Inventory entries are whole u32 values: a page must hold at least one.
    if (mPageSize == 0 || mPageSize % 4 != 0)
        ThrowInternalError(ERR_INTERNAL_PAGEFILE_CORRUPTED, kUnit, "brik::PageFile::Create", __LINE__, "wrong page size");
    MakeNewPages();
    LogicalFile_Imp::Create();
    mPhysicalCount = 1;
    mInventoryCount = 1;
    mInventoryPage->put_EntriesPerPage(mPageSize / 4);
    WriteZeros(0, u64(kHeaderSize) + mPageSize);
    WriteHeader();
    Flush();
}

void PageFile::Open() {
    MakeNewPages();
    LogicalFile_Imp::Open();
}

void PageFile::InitOnOpen() {
    if (!get_IsOpen()) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, u"");
    ReadHeader();
    // Inventory entries are whole u32 values; any other size would misplace them.
    if (mPageSize == 0 || mPageSize % 4 != 0) {
        // No counts from a header refused: an owner that opens on demand must try again, not go on.
        mInventoryCount = 0;
        mPhysicalCount = 0;
        ThrowInternalError(ERR_INTERNAL_PAGEFILE_CORRUPTED, kUnit, "brik::PageFile::InitOnOpen", 728,
                           mPageSize == 0 ? "zero page size" : "wrong page size");
    }
    const u64 length = get_Length();
    mPhysicalCount = length > kHeaderSize ? static_cast<u32>((length - kHeaderSize) / mPageSize) : 0;
    // The map's geometry follows the header, not the size the object was made with.
    MakeNewPages();
    mInventoryPage->put_EntriesPerPage(mPageSize / 4);
    mFilePage->Reset();
}

void PageFile::Close() {
    if (!get_IsOpen()) {
        smart_ptr<I_Location> location = mFile->get_Location();
        const String path = location ? location->get_Path() : String();
        ThrowInternalError(ERR_INTERNAL_EMBFILE_IS_NOT_OPENED, kUnit, "brik::PageFile::Close", 192, path.c_str());
    }
    Flush();
    DestroyPages();
    LogicalFile_Imp::Close();
}

void PageFile::Flush() {
    StoreHeader();
    LogicalFile_Imp::Flush();
}

// ---------------------------------------------------------------- physical pages

u32 PageFile::AppendPage() {
    // At the place the next page belongs, which is the file's end for a sound file.
    WriteZeros(kHeaderSize + u64(mPhysicalCount) * mPageSize, mPageSize);
    return ++mPhysicalCount;
}

void PageFile::DeleteLastPhysicalPage() {
    UnpinFilePage();
    if (mPhysicalCount <= get_MinPhysicalPageCount()) return;
    const u64 offset = get_PageOffset(mPhysicalCount);
    WriteZeros(offset, mPageSize);
    LogicalFile_Imp::Flush();
    put_Length(offset, true);
    --mPhysicalCount;
    ZINVARIANT(get_Length() == kHeaderSize + u64(mPhysicalCount) * mPageSize,
               "2: the file shrinks at its end: it ends with its last physical page");
    if (mFilePage) mFilePage->Reset();
}

void PageFile::MovePhysicalPage(u32 from, u32 to, bool clearSource) {
    if (from == 0 || from > mPhysicalCount || to == 0 || to > mPhysicalCount)
        ThrowInternalError(ERR_INTERNAL_PAGEFILE_CORRUPTED, kUnit, "brik::PageFile::MovePhysicalPage", __LINE__,
                           "page number out of range");
    const u32 logical = mInventoryPage->FindLogicalPage(from);

    smart_ptr<Page> page = mFilePage;
    const u32 wasOn = page->get_PhysicalPageNumber();
    const u32 wasLogical = page->get_LogicalPageNumber();

    std::vector<char> buffer(mPageSize);
    page->GoToPhysicalPage(from);
    Read(buffer.data(), get_PageOffset(from), mPageSize);
    if (clearSource) WriteZeros(get_PageOffset(from), mPageSize);

    const u64 target = get_PageOffset(to);
    if (target + mPageSize > get_Length()) {
        put_Length(target + mPageSize, true);
        WriteZeros(target, mPageSize);
    }
    page->GoToPhysicalPage(to);
    Write(buffer.data(), target, mPageSize);
    // A page no logical page lives on (an emptied inventory page) has no entry to follow it.
    if (logical != 0) mInventoryPage->put_PhysicalPage(logical, to);
    ZINVARIANT(logical == 0 || mInventoryPage->EntryToPhysical(mInventoryPage->get_PhysicalPage(logical)) == to,
               "3: a moved page's map entry follows it");

    if (wasOn != 0 && wasOn != from) {
        if (page->GoToPhysicalPage(wasOn) && wasLogical != 0 &&
            mInventoryPage->EntryToPhysical(mInventoryPage->get_PhysicalPage(wasLogical)) == wasOn)
            page->GoToLogicalPage(wasLogical);
    } else {
        page->Reset();
    }
}

// ---------------------------------------------------------------- logical pages

void PageFile::CheckInventoryCount(const char* function, u32 line) const {
    // A header naming no inventory, more than the file holds, or too little for the logical pages
    // would have pages moved over the map or left unmapped.
    const u64 capacity = u64(mInventoryCount) * (mPageSize / 4);
    if (mInventoryCount == 0 || mInventoryCount > mPhysicalCount || !mInventoryPage ||
        get_LogicalPageCount() > capacity)
        ThrowInternalError(ERR_INTERNAL_PAGEFILE_CORRUPTED, kUnit, function, line, "wrong inventory page count");
}

u32 PageFile::MakeNewLogicalPage(u32 index) {
    CheckInventoryCount("brik::PageFile::MakeNewLogicalPage", __LINE__);
    if (index == 0 || index > get_LogicalPageCount() + 1)
        ThrowInternalError(xInternalError::kDefaultCode, kUnit, "brik::PageFile::MakeNewLogicalPage", __LINE__,
                           "logical page out of range");
    const u32 physical = AppendPage();
    OnMakeNewLogicalPage(index, physical);
    ZINVARIANT(mInventoryPage->EntryToPhysical(mInventoryPage->get_PhysicalPage(index)) == physical,
               "1: a new logical page's map entry names the page appended for it");
    ZINVARIANT(get_Length() >= kHeaderSize + u64(mPhysicalCount) * mPageSize,
               "2: the file holds every physical page it counts");
    return physical;
}

void PageFile::DeleteLogicalPage(u32 index) {
    if (index == 0 || index > get_LogicalPageCount())
        ThrowInternalError(xInternalError::kDefaultCode, kUnit, "brik::PageFile::DeleteLogicalPage", __LINE__,
                           "logical page out of range");
    CheckInventoryCount("brik::PageFile::DeleteLogicalPage", __LINE__);
    const u32 physical = mInventoryPage->EntryToPhysical(mInventoryPage->get_PhysicalPage(index));
    // Moving the last page onto an inventory page or outside the file would destroy data.
    if (physical <= mInventoryCount || physical > mPhysicalCount)
        ThrowInternalError(ERR_INTERNAL_PAGEFILE_CORRUPTED, kUnit, "brik::PageFile::DeleteLogicalPage", __LINE__,
                           "wrong physical page number");
    if (physical != mPhysicalCount) MovePhysicalPage(mPhysicalCount, physical, false);
    DeleteLastPhysicalPage();
    OnDeleteLogicalPage(index, physical);
}

void PageFile::OnMakeNewLogicalPage(u32 logical, u32 physical) { mInventoryPage->InsertEntry(logical, physical); }

void PageFile::OnDeleteLogicalPage(u32 logical, u32 physical) { mInventoryPage->RemoveEntry(logical, physical); }

void PageFile::ReleasePlaceForInvPage() {
    ++mPhysicalCount;
    MovePhysicalPage(mInventoryCount + 1, mPhysicalCount, true);
}

// ---------------------------------------------------------------- self-check

bool PageFile::Diagnose(I_OStream* stream, u32 level) {
    if (mPageSize != 4096) {
        Say(stream, level, "Wrong page size.\n");
        return false;
    }
    const u64 length = get_Length();
    const u64 room = length > kHeaderSize ? (length - kHeaderSize) / mPageSize : 0;
    if (mInventoryCount > room) {
        Say(stream, level, "Wrong inventory page count.\n");
        return false;
    }
    if (!Diagnose_CatalogPages(stream, level)) return false;
    return Diagnose_Pages(stream, level);
}

bool PageFile::Diagnose_CatalogPages(I_OStream* stream, u32 level) {
    return mInventoryPage ? mInventoryPage->Diagnose(stream, level) : false;
}

bool PageFile::Diagnose_Pages(I_OStream* stream, u32 level) {
    if (!mFilePage) return false;
    bool ok = true;
    const u32 count = get_LogicalPageCount();
    for (u32 i = 1; i <= count; ++i) {
        if (!mFilePage->GoToLogicalPage(i) || !mFilePage->Diagnose(stream, level)) ok = false;
    }
    UnpinFilePage();
    return ok;
}

}  // namespace brik
