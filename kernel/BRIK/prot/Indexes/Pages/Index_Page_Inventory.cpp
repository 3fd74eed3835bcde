#include "Indexes/Pages/Index_Page_Inventory.h"

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/Index_Imp.h"
#include "Streams/I_Stream.h"

namespace brik {

namespace {
}

Index_Page_Inventory::Index_Page_Inventory(Index_Imp* index, PageFile* owner) : InventoryPage(owner, 0), mIndex(index) {}

u32 Index_Page_Inventory::LogicalToPhysical(u32 n) {
    const u32 physical = get_Entry(n) & kPhysical;
    if (physical == 0 || physical > mOwner->get_PhysicalPageCount())
        mIndex->ThrowCorrupted(ERR_INDEX_PAGE_INVENTORY_CORRUPTED);
    return physical;
}

void Index_Page_Inventory::put_PhysicalPage(u32 logical, u32 physical) {
    WriteRaw(logical, (get_Entry(logical) & kFlags) | (physical & kPhysical));
}

void Index_Page_Inventory::SetEntry(u32 n, u32 physical) { put_PhysicalPage(n, physical); }

void Index_Page_Inventory::MarkBig(u32 n) { WriteRaw(n, get_Entry(n) | kBig); }

void Index_Page_Inventory::MarkFirstBig(u32 n) { WriteRaw(n, get_Entry(n) | kFlags); }

void Index_Page_Inventory::ClearFlags(u32 n) { WriteRaw(n, get_Entry(n) & kPhysical); }

u32 Index_Page_Inventory::FirstOfRun(u32 n) {
    for (u32 m = n; m >= 1; --m)
        if (get_Entry(m) & kFirstBig) return m;
    return 0;
}

u32 Index_Page_Inventory::LastOfRun(u32 n) {
    // Entries past the last logical page are zero, so the walk stops at the map's end.
    u32 last = n;
    while (true) {
        const u32 next = get_Entry(last + 1);
        if ((next & kBig) == 0 || (next & kFirstBig) != 0) return last;
        ++last;
    }
}

void Index_Page_Inventory::OnRemoveEntry(u32 n) {
    const u32 entry = get_Entry(n);
    if (entry & kFirstBig) {
        if (LastOfRun(n) == n + 1)
            ClearFlags(n + 1);
        else if (get_Entry(n + 1) & kBig)
            MarkFirstBig(n + 1);
        return;
    }
    if ((entry & kBig) && LastOfRun(n) == n && n > 1 && (get_Entry(n - 1) & kFirstBig)) ClearFlags(n - 1);
}

bool Index_Page_Inventory::Diagnose(I_OStream* stream, u32 level) {
    bool ok = InventoryPage::DiagnoseSelf(stream, level);
    bool notFirst = false;
    bool firstIsLast = false;
    bool nextNotBig = false;
    bool nextAlsoFirst = false;
    const u32 count = mOwner->get_LogicalPageCount();
    bool inRun = false;
    for (u32 n = 1; n <= count; ++n) {
        const u32 entry = get_Entry(n);
        if ((entry & kBig) == 0) {
            inRun = false;
            continue;
        }
        if ((entry & kFirstBig) == 0 && inRun) continue;
        inRun = true;
        if ((entry & kFirstBig) == 0) {
            notFirst = true;
            continue;
        }
        if (n == count) {
            firstIsLast = true;
            continue;
        }
        const u32 next = get_Entry(n + 1);
        if ((next & kBig) == 0) nextNotBig = true;
        if (next & kFirstBig) nextAlsoFirst = true;
        ++n;
    }
    const bool flagsOk = !notFirst && !firstIsLast && !nextNotBig && !nextAlsoFirst;
    if (stream && level >= 3) {
        if (flagsOk) {
            stream->put("Index Inventory pages OK.\n", -1);
        } else {
            stream->put("Index Inventory pages CORRUPTED. ", -1);
            if (notFirst) stream->put("Some big page is not marked as first. \n", -1);
            if (firstIsLast) stream->put("First Big page is the last. But should be at least one more Big Page.\n", -1);
            if (nextNotBig) stream->put("Page after a First Big page should be Big, but is not.\n", -1);
            if (nextAlsoFirst) stream->put("Page after a First Big page also is a First Big page.\n", -1);
        }
    }
    return ok && flagsOk;
}

}  // namespace brik
