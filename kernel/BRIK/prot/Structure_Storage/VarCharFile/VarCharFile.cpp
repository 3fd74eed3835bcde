#include "Structure_Storage/VarCharFile/VarCharFile.h"

#include <cstring>
#include <vector>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Streams/I_Stream.h"
#include "Structure_Storage/VarCharFile/VarChar_ByteSwapper.h"

namespace brik {

namespace {

void Put(I_OStream* stream, const char* text) { stream->put(text, -1); }
void Put(I_OStream* stream, u32 value) { stream->put(value); }

// One line of a report from its pieces, in order.
template <class First, class Second, class... Rest>
void Put(I_OStream* stream, const First& first, const Second& second, const Rest&... rest) {
    Put(stream, first);
    Put(stream, second);
    (Put(stream, rest), ...);
}

}  // namespace

// ---------------------------------------------------------------- VarCharPage_2

VarCharPage_2::VarCharPage_2(VarCharFile* owner, u16 kind) : Page(owner, kind), mVarCharOwner(owner) {}

void VarCharPage_2::OnLoad() {
    Page::OnLoad();
    AttachBody(get_Body());
}

void VarCharPage_2::OnUnload() {
    AttachBody(nullptr);
    Page::OnUnload();
}

void VarCharPage_2::RequireBody(const char* function, u32 line) const {
    if (!get_IsAttached()) {
        String text("VarCharPage: no page is loaded. FirstRecID=");
        text.addUInt(mFirstRecID);
        ThrowVarCharCorrupted(function, line, text);
    }
}

u32 VarCharPage_2::get_ItemCount() const { return get_IsAttached() ? ItemCount() : 0; }

void VarCharPage_2::put_ItemCount(u32 count) {
    RequireBody("brik::VarCharPage_2::put_ItemCount", __LINE__);
    if (count > kMaxItemCount) ThrowDamaged("brik::VarCharPage_2::put_ItemCount", __LINE__, mFirstRecID + count);
    SetItemCount(count);
}

REC_ID VarCharPage_2::get_LastRecID() const { return mFirstRecID + get_ItemCount() - 1; }

u32 VarCharPage_2::AppendEmptyItems(u32 count) {
    RequireBody("brik::VarCharPage_2::AppendEmptyItems", __LINE__);
    return VarCharPage_T::AppendEmptyItems(count);
}

void VarCharPage_2::Append(const void* data, u32 length) {
    RequireBody("brik::VarCharPage_2::Append", __LINE__);
    VarCharPage_T::Append(data, length);
}

bool VarCharPage_2::CanAppend(u32 length) const { return get_IsAttached() && VarCharPage_T::CanAppend(length); }

u32 VarCharPage_2::Read(REC_ID r, void* buffer, u32 bufferLength) const {
    return get_IsAttached() ? VarCharPage_T::Read(r, buffer, bufferLength) : 0;
}

bool VarCharPage_2::CanResize(REC_ID r, u32 length) {
    RequireBody("brik::VarCharPage_2::CanResize", __LINE__);
    Load(1);
    bool can = false;
    try {
        can = CanResizeItem(r, length);
    } catch (...) {
        Unload();
        throw;
    }
    Unload();
    return can;
}

bool VarCharPage_2::Contains(REC_ID r) const { return get_IsAttached() && VarCharPage_T::Contains(r); }

void VarCharPage_2::Update(REC_ID r, const void* data, u32 length) {
    RequireBody("brik::VarCharPage_2::Update", __LINE__);
    VarCharPage_T::Update(r, data, length);
}

bool VarCharPage_2::ClearDeletedValues(const VarCharTable& table, u16 maxLength) {
    if (!get_IsAttached()) return false;
    return VarCharPage_T::ClearDeletedValues(table, maxLength);
}

void VarCharPage_2::Split(REC_ID r, u32 length) {
    RequireBody("brik::VarCharPage_2::Split", __LINE__);
    const REC_ID first = FindSplitRecID(r, length);
    const u32 logical = get_LogicalPageNumber();

    std::vector<u8> image(kPageSize, 0);
    SetDirty();
    MoveTailTo(first, image.data());
    // Every pin: adding a logical page may move physical pages under this object.
    Reset();

    mVarCharOwner->MakeNewLogicalPage(logical + 1);
    if (!GoToLogicalPage(logical + 1)) {
        String text("VarCharPage_2::Split: cannot load the new page.");
        text += mVarCharOwner->FieldPart();
        ThrowVarCharCorrupted("brik::VarCharPage_2::Split", __LINE__, text);
    }
    SetDirty();
    std::memcpy(get_PageBytes(), image.data(), kPageSize);
    SetFirstRecID(first);
}

bool VarCharPage_2::Check(I_OStream* stream, u32 level, const VarCharTable* table, u16 maxLength) {
    DiagnoseSection section(stream, static_cast<i32>(level), 4, String());
    const bool show = stream && section.get_IsShown();
    if (!get_IsAttached()) {
        section.put_Verdict(0);
        return false;
    }
    bool ok = true;
    const u32 n = ItemCount();
    if (n > kMaxItemCount) {
        if (show) {
            Put(stream, "(!) ItemCount =", n, " is bigger than max possible value =", kMaxItemCount, "\n");
        }
        section.put_Verdict(0);
        return false;
    }
    for (u32 k = 0; k < n; ++k) {
        const REC_ID j = mFirstRecID + k;
        const ItemCheck c = CheckItemAt(k, maxLength);
        if (c.tooLong) {
            ok = false;
            if (show) {
                Put(stream, "Length of varchar value at record ", j, " is = ", c.end - c.start,
                    " but maximal length of this VarChar is = ", static_cast<u32>(maxLength), "\n");
            }
        }
        if (c.startBeyond) {
            ok = false;
            if (show) {
                Put(stream, "(!) Offset of record ", j, " is wrong. It is = ", c.start,
                    " but can be maximum = ", c.bound, "\n");
            }
        }
        if (c.endBeforeStart) {
            ok = false;
            if (show) {
                Put(stream, "Next offset must be >=, but it is less. For RecID = ", j, "\n");
            }
        } else if (table && !table->HasRecord(j) && c.start != c.end) {
            ok = false;
            if (show) {
                Put(stream, "(!) Length of deleted ", j, " record is NOT zero\n");
            }
        }
    }
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

// ---------------------------------------------------------------- VarCharFile

VarCharFile::VarCharFile(smart_ptr<I_File> file) : PageFile(std::move(file), kPageSize) {}

VarCharFile::~VarCharFile() {
    if (mSwapper) mSwapper->ForgetFile(mInventoryCount);
    // The page holds an iterator over the file: it goes before the file.
    mCurrentPage = nullptr;
}

void VarCharFile::MakeNewPages() {
    if (mInventoryPage) return;
    put_InventoryPage(new InventoryPage(this, 0));
    mCurrentPage = new VarCharPage_2(this, 0);
    mCurrentPage->put_FirstRecID(0);
    put_FilePage(mCurrentPage.get());
}

void VarCharFile::DestroyPages() {
    UnpinFilePage();
    mCurrentPage = nullptr;
    put_InventoryPage(nullptr);
    put_FilePage(nullptr);
}

void VarCharFile::InitOnOpen() {
    PageFile::InitOnOpen();
    if (mPageSize == kPageSize) return;
    // The pages would straddle cached pages and every write would land in the wrong place.
    const u32 named = mPageSize;
    mInventoryCount = 0;
    mPhysicalCount = 0;
    String text("VarCharFile: wrong page size=");
    text.addUInt(named);
    text += FieldPart();
    ThrowVarCharCorrupted("brik::VarCharFile::InitOnOpen", __LINE__, text);
}

void VarCharFile::EnsureOpen() {
    if (mInventoryCount == 0) InitOnOpen();
    if (!mCurrentPage) MakeNewPages();
}

String VarCharFile::FieldPart() const {
    String text(" fieldID=");
    text.addUInt(mFieldID);
    text += " fieldName=";
    text += mFieldName;
    return text;
}

LogicalFile_Imp& VarCharFile::RefFile(const char* function, u32 line) const {
    if (!mRefFile) {
        String text("VarCharFile: no reference file.");
        text += FieldPart();
        ThrowVarCharCorrupted(function, line, text);
    }
    return *mRefFile;
}

u32 VarCharFile::get_RefEntryCount() const { return mRefFile ? static_cast<u32>(mRefFile->get_Length() / 4) : 0; }

REC_ID VarCharFile::get_RefEntry(u32 index) const {
    return RefFile("brik::VarCharFile::get_RefEntry", __LINE__).Read_ulong(u64(index) * 4);
}

void VarCharFile::InsertRefEntry(u32 index, REC_ID value) {
    LogicalFile_Imp& ref = RefFile("brik::VarCharFile::InsertRefEntry", __LINE__);
    const u32 count = get_RefEntryCount();
    if (index < count) {
        // Raw bytes move as they stand: no byte order to mind.
        std::vector<char> tail(size_t(count - index) * 4);
        ref.Read(tail.data(), u64(index) * 4, static_cast<u32>(tail.size()));
        ref.Write(tail.data(), u64(index + 1) * 4, static_cast<u32>(tail.size()));
    }
    ref.Write_ulong(u64(index) * 4, value);
}

void VarCharFile::RemoveRefEntry(u32 index) {
    LogicalFile_Imp& ref = RefFile("brik::VarCharFile::RemoveRefEntry", __LINE__);
    const u32 count = get_RefEntryCount();
    if (index >= count) return;
    if (index + 1 < count) {
        std::vector<char> tail(size_t(count - index - 1) * 4);
        ref.Read(tail.data(), u64(index + 1) * 4, static_cast<u32>(tail.size()));
        ref.Write(tail.data(), u64(index) * 4, static_cast<u32>(tail.size()));
    }
    ref.put_Length(u64(count - 1) * 4, true);
}

bool VarCharFile::LoadPage(u32 logical) {
    EnsureOpen();
    if (!mCurrentPage->GoToLogicalPage(logical)) return false;
    mCurrentPage->put_FirstRecID(logical - 1 < get_RefEntryCount() ? get_RefEntry(logical - 1) : 0);
    return true;
}

bool VarCharFile::TryLoadPage(u32 logical) {
    try {
        return LoadPage(logical);
    } catch (const xException&) {
        return false;
    }
}

void VarCharFile::LoadPageFor(REC_ID r) {
    EnsureOpen();
    VarCharPage_2& page = *mCurrentPage;
    const u32 pages = get_LogicalPageCount();
    u32 target = 0;
    if (page.get_IsPlaced()) {
        const REC_ID first = page.get_FirstRecID();
        const bool isLast = page.get_LogicalPageNumber() == pages;
        if (first <= r && (r <= page.get_LastRecID() || isLast)) return;
        if (r > 0 && page.Contains(r - 1)) target = page.get_LogicalPageNumber() + 1;
    }
    if (target == 0) target = pages != 1 ? BinarySearch(1, pages, r) : pages;
    page.Reset();
    LoadPage(target);
}

u32 VarCharFile::BinarySearch(u32 low, u32 high, REC_ID r) {
    const u32 start = low == 0 ? 1 : low;
    u32 lo = start;
    u32 hi = high;
    const u32 refCount = get_RefEntryCount();
    while (lo <= hi && hi != 0) {
        const u32 mid = lo + (hi - lo) / 2;
        if (mid - 1 >= refCount) break;
        const REC_ID a = get_RefEntry(mid - 1);
        const REC_ID c = refCount > mid ? get_RefEntry(mid) : 0xFFFFFFFFu;
        if (r == a || (a < r && r < c)) return mid;
        if (r < a) hi = mid - 1;
        else lo = mid + 1;
    }
    String text("VarCharFile::BinarySearch failed. RecID=");
    text.addUInt(r);
    text += FieldPart();
    text += " left=";
    text.addUInt(lo);
    text += " right=";
    text.addUInt(hi);
    text += " logical pages=";
    text.addUInt(get_LogicalPageCount());
    text += " physical pages=";
    text.addUInt(get_PhysicalPageCount());
    text += " inventory pages=";
    text.addUInt(get_InventoryPageCount());
    text += " page size=";
    text.addUInt(get_PageSize());
    text += " file length=";
    text.addULLong(get_Length());
    if (mRefFile) {
        text += " ref length=";
        text.addULLong(mRefFile->get_Length());
    }
    ThrowVarCharCorrupted("brik::VarCharFile::BinarySearch", 745, text);
}

void VarCharFile::AppendLogicalPage(u32 logical, REC_ID first) {
    EnsureOpen();
    RefFile("brik::VarCharFile::AppendLogicalPage", __LINE__);
    mCurrentPage->Reset();
    MakeNewLogicalPage(logical);
    if (!mCurrentPage->GoToLogicalPage(logical)) {
        String text("VarCharFile::AppendLogicalPage: cannot load the new page.");
        text += FieldPart();
        ThrowVarCharCorrupted("brik::VarCharFile::AppendLogicalPage", __LINE__, text);
    }
    mCurrentPage->put_FirstRecID(first);
    InsertRefEntry(logical - 1, first);
    mRefFile->Flush();
}

u32 VarCharFile::WriteRecord(REC_ID r, const void* data, u32 length) {
    if (r == 0) return 0;
    if (length > kMaxValueLength) {
        String text("VarCharFile::WriteRecord: value is too long. RecID=");
        text.addUInt(r);
        text += " length=";
        text.addUInt(length);
        text += " maximum=";
        text.addUInt(kMaxValueLength);
        text += FieldPart();
        ThrowVarCharCorrupted("brik::VarCharFile::WriteRecord", __LINE__, text);
    }
    EnsureOpen();
    RefFile("brik::VarCharFile::WriteRecord", __LINE__);
    VarCharPage_2& page = *mCurrentPage;
    if (get_LogicalPageCount() == 0) AppendLogicalPage(1, 1);
    else LoadPageFor(r);
    page.SetDirty();

    if (page.Contains(r)) {
        while (!page.CanResize(r, length)) {
            const u32 itemsBefore = page.get_ItemCount();
            [[maybe_unused]] const REC_ID firstBefore = page.get_FirstRecID();
            page.Split(r, length);
            const u32 upper = page.get_LogicalPageNumber();
            const REC_ID upperFirst = page.get_FirstRecID();
            ZINVARIANT(upperFirst > firstBefore &&
                           u64(upperFirst) + page.get_ItemCount() == u64(firstBefore) + itemsBefore,
                       "1: a split keeps the run: the new page goes on where the old one now stops");
            InsertRefEntry(upper - 1, upperFirst);
            if (r < upperFirst) LoadPage(upper - 1);
            // Each split leaves r on a page with fewer items; otherwise it would never end.
            if (!page.Contains(r) || page.get_ItemCount() >= itemsBefore)
                ThrowNoProgress("brik::VarCharFile::WriteRecord", __LINE__, r);
        }
        page.Load(0);
        try {
            // Again: a split may have let the cache write and clean this page meanwhile.
            page.SetDirty();
            page.Update(r, data, length);
        } catch (...) {
            page.Unload();
            throw;
        }
        page.Unload();
        return length;
    }

    // r lies past the last value: earlier records without a value get empty ones first, so
    // that the value lands at r and not at the next free place.
    const REC_ID last = page.get_LastRecID();
    if (r < page.get_FirstRecID()) {
        String text("VarCharFile::WriteRecord: no page for the record. RecID=");
        text.addUInt(r);
        text += FieldPart();
        ThrowVarCharCorrupted("brik::VarCharFile::WriteRecord", __LINE__, text);
    }
    if (r - 1 > last) GrowBy(r - 1 - last);
    if (!page.CanAppend(length)) AppendLogicalPage(get_LogicalPageCount() + 1, r);
    page.SetDirty();
    page.Append(data, length);
    return length;
}

void VarCharFile::ThrowNoProgress(const char* function, u32 line, REC_ID r) const {
    String text("VarCharFile: page did not take the values. RecID=");
    text.addUInt(r);
    text += FieldPart();
    text += " logical pages=";
    text.addUInt(get_LogicalPageCount());
    ThrowVarCharCorrupted(function, line, text);
}

void VarCharFile::GrowBy(u32 count) {
    VarCharPage_2& page = *mCurrentPage;
    u32 pages = get_LogicalPageCount();
    if (pages > 0) {
        if (!(page.get_IsPlaced() && page.get_LogicalPageNumber() == pages) && !LoadPage(pages)) {
            String text("VarCharFile::SetRecordCount: cannot load last logical page.");
            text += FieldPart();
            text += " pageCount=";
            text.addUInt(pages);
            ThrowVarCharCorrupted("brik::VarCharFile::SetRecordCount", 543, text);
        }
        page.SetDirty();
        count = page.AppendEmptyItems(count);
    }
    while (count > 0) {
        const REC_ID next = pages > 0 ? page.get_LastRecID() + 1 : 1;
        AppendLogicalPage(pages + 1, next);
        ++pages;
        page.SetDirty();
        const u32 left = page.AppendEmptyItems(count);
        // A new page always takes values; one that does not is not the page just made.
        if (left == count) ThrowNoProgress("brik::VarCharFile::SetRecordCount", __LINE__, next);
        count = left;
    }
}

void VarCharFile::ShrinkBy(u32 count) {
    VarCharPage_2& page = *mCurrentPage;
    while (count > 0) {
        const u32 pages = get_LogicalPageCount();
        if (!page.get_IsPlaced() && !LoadPage(pages)) {
            String text("VarCharFile::SetRecordCount: cannot continue truncate from undefined page.");
            text += FieldPart();
            text += " pageCount=";
            text.addUInt(pages);
            ThrowVarCharCorrupted("brik::VarCharFile::SetRecordCount", 576, text);
        }
        const u32 items = page.get_ItemCount();
        if (count < items) {
            page.SetDirty();
            page.put_ItemCount(items - count);
            return;
        }
        const u32 logical = page.get_LogicalPageNumber();
        page.Reset();
        DeleteLogicalPage(logical);
        count -= items;
        RemoveRefEntry(logical - 1);
        if (logical > 1) LoadPage(logical - 1);
    }
}

void VarCharFile::SetRecordCount(u32 count) {
    EnsureOpen();
    const u32 pages = get_LogicalPageCount();
    if (count == 0 && pages == 0) return;
    RefFile("brik::VarCharFile::SetRecordCount", __LINE__);
    REC_ID current = 0;
    if (pages > 0) {
        if (!LoadPage(pages)) {
            String text("VarCharFile::SetRecordCount: cannot load last logical page.");
            text += FieldPart();
            text += " pageCount=";
            text.addUInt(pages);
            ThrowVarCharCorrupted("brik::VarCharFile::SetRecordCount", 543, text);
        }
        const u64 end = u64(mCurrentPage->get_FirstRecID()) + mCurrentPage->get_ItemCount();
        current = end == 0 ? 0 : static_cast<REC_ID>(end - 1);
    }
    if (count > current) GrowBy(count - current);
    else if (count < current) ShrinkBy(current - count);
}

void VarCharFile::ClearDeletedRecords(const VarCharTable& table, u16 maxLength) {
    try {
        EnsureOpen();
    } catch (const xException&) {
        return;
    }
    VarCharPage_2& page = *mCurrentPage;
    REC_ID expected = 1;
    const u32 pages = get_LogicalPageCount();
    for (u32 i = 1; i <= pages; ++i) {
        if (!TryLoadPage(i)) continue;
        if (page.get_FirstRecID() == expected && i - 1 < get_RefEntryCount() && get_RefEntry(i - 1) == expected) {
            page.Load(1);
            try {
                page.ClearDeletedValues(table, maxLength);
            } catch (...) {
                page.Unload();
                throw;
            }
            page.Unload();
        }
        expected += page.get_ItemCount();
    }
    UnpinFilePage();
}

bool VarCharFile::Diagnose(I_OStream* stream, u32 level, const VarCharTable* table, u16 maxLength) {
    DiagnoseSection section(stream, static_cast<i32>(level), 4, String("VarCharFile"));
    const bool show = stream && section.get_IsShown();
    try {
        EnsureOpen();
    } catch (const xException&) {
        if (show) Put(stream, "(!) Page file is not open (corrupted).\n");
        section.put_Verdict(0);
        return false;
    }
    bool ok = true;
    bool refWrong = false;
    REC_ID expected = 1;
    u64 total = 0;
    VarCharPage_2& page = *mCurrentPage;
    const u32 pages = get_LogicalPageCount();
    for (u32 i = 1; i <= pages; ++i) {
        if (!TryLoadPage(i)) continue;
        const REC_ID first = page.get_FirstRecID();
        if (first != expected && show) {
            Put(stream, "(!) FirstRecID is not correct", " Must be ", expected, " but it is ", first, "\n");
        }
        if (i - 1 >= get_RefEntryCount() || get_RefEntry(i - 1) != expected) {
            refWrong = true;
            ok = false;
        }
        if (!page.Check(stream, level, table, maxLength)) {
            if (show) {
                Put(stream, "...........Page ", i, "\n");
            }
            ok = false;
        }
        const u32 count = page.get_ItemCount();
        expected += count;
        total += count;
    }
    if (refWrong && show) Put(stream, "(!) RefFile of this VarChar is not correct. Must be rebuilt.\n");
    if (table && total != table->get_RecordCount()) {
        ok = false;
        if (show) {
            Put(stream, total < table->get_RecordCount()
                            ? "(!) Total number of records on VarChar pages is less than table's record count.\n"
                            : "(!) Total number of records on VarChar pages is more than table's record count.\n");
        }
    }
    UnpinFilePage();
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

}  // namespace brik
