// The index inventory: the page file's logical-to-physical map with two flags per entry that mark
// the runs of big pages (bit 31 big page, bit 30 first page of a run; bits 0-29 the physical page).
#pragma once

#include "Structure_Storage/PageFile/PageFile.h"

namespace brik {

class Index_Imp;

class Index_Page_Inventory : public InventoryPage {
  public:
    static constexpr u32 kBig = 0x80000000u;
    static constexpr u32 kFirstBig = 0x40000000u;
    static constexpr u32 kFlags = kBig | kFirstBig;
    static constexpr u32 kPhysical = 0x3FFFFFFFu;

    Index_Page_Inventory(Index_Imp* index, PageFile* owner);

    u32 EntryToPhysical(u32 entry) const override { return entry & kPhysical; }
    // The run flags of the entry stay.
    void put_PhysicalPage(u32 logical, u32 physical) override;
    // The repair of run flags before entry n goes.
    void OnRemoveEntry(u32 logical) override;
    // Base check, then the run flags.
    bool Diagnose(I_OStream* stream, u32 level) override;

    // The physical page of logical page n; an entry naming no page raises 0x83501.
    u32 LogicalToPhysical(u32 n);
    u32 PhysicalToLogical(u32 p) { return FindLogicalPage(p); }
    u32 get_Entry(u32 n) { return get_PhysicalPage(n); }
    void SetEntry(u32 n, u32 physical);
    static u32 PhysicalOf(u32 entry) { return entry & kPhysical; }
    bool IsBig(u32 n) { return (get_Entry(n) & kBig) != 0; }
    bool IsFirstBig(u32 n) { return (get_Entry(n) & kFirstBig) != 0; }
    void MarkBig(u32 n);
    void MarkFirstBig(u32 n);
    void ClearFlags(u32 n);
    // Walking back from n (n included): the first page with bit 30, 0 when none within n steps.
    u32 FirstOfRun(u32 n);
    // Walking forward while the next page continues the run: its last page.
    u32 LastOfRun(u32 n);

  private:
    void WriteRaw(u32 n, u32 entry) { InventoryPage::put_PhysicalPage(n, entry); }

    Index_Imp* mIndex;  // borrowed
};

}  // namespace brik
