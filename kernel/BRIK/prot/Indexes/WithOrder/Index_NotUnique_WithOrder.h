// A not-unique index whose RecID lists keep the order the caller gives instead of ascending order:
// the caller hands over a value's whole list and the index replaces the stored one with it. Page
// format, searches, iteration, single inserts and removes are those of the not-unique index.
#pragma once

#include <vector>

#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/NotUnique/Index_NotUnique_Page.h"

namespace brik {

class Index_NotUnique_WithOrder_Page;

class Index_NotUnique_WithOrder : public Index_NotUnique {
  public:
    Index_NotUnique_WithOrder(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id,
                              const String& name, I_Converter* converter = nullptr);

    smart_ptr<Index_Page_imp> CreatePageObject() override;
    // Replaces the list of value by the records of the set in the set's order; no set or an empty
    // one removes the value. A record 0 or one named twice is refused (0x83000) before any change.
    void SetRecIDsOrdered(const I_Value* value, smart_ptr<I_Set> records) override;
    // A list in the caller's order is not flagged sorted.
    smart_ptr<I_RowSet> FindAsArraySet(const I_Value* value, u32 limit) override;
    using Index_NotUnique::FindAsArraySet;

    Index_NotUnique_WithOrder_Page* get_WithOrderPage() const;
};

// The with-order page: the list of a value lies from the lowest address of its region upward in the
// caller's order, and a value's search reads it that way; a big run holds the list page after page
// in the same way. A RecID is found in a list by a linear scan.
class Index_NotUnique_WithOrder_Page : public Index_NotUnique_Page {
  public:
    explicit Index_NotUnique_WithOrder_Page(Index_Imp* index);

    // A big run's RecIDs are in no order: the pair is searched on every page of the run.
    bool PairExists(IndexLocator& locator) override;
    void RemoveHere(IndexLocator& locator) override;
    // A value's list in the caller's order, page after page of a run.
    void AddValueRecIDs(I_Set* set, const I_Value* value, u32 limit) override;
    // A run page splits and merges keeping the caller's order across its pages: the later half of
    // the page goes to the new page, a merged page's RecIDs come after the predecessor's.
    void SplitInto(u8* copy) override;
    void MergeInto(u8* copy, u32 physical) override;

    // The page-level step of SetRecIDsOrdered on the located page; sets the locator's deltas.
    void ReplaceList(IndexLocator& locator, const std::vector<REC_ID>& ids);

  private:
    void GrowList(IndexLocator& locator, const std::vector<REC_ID>& ids, u32 old);
    void ShrinkList(IndexLocator& locator, const std::vector<REC_ID>& ids, u32 old);
    void ReplaceRun(IndexLocator& locator, const std::vector<REC_ID>& ids);
    // Empties the way for the value's big run at the located place and loads the run's first page.
    void MoveValueToOwnPage(IndexLocator& locator);
    // The located page is empty: the value with all of ids as a run from it on.
    void WriteBigRun(IndexLocator& locator, const std::vector<REC_ID>& ids);
    // ids[from..from+count) into slots [start, start + count), the first at the lowest address.
    void WriteList(u32 start, const std::vector<REC_ID>& ids, size_t from, u32 count);
    void Relocate(IndexLocator& locator);
    // The list of entry i from its lowest address up, at most limit RecIDs (limit goes down).
    void AddListInOrder(I_Set* set, u32 i, u32& limit);
    // The page of the run holding r, 0 when none.
    u32 RunPageOf(REC_ID r);
    void DeletePage(u32 n);
};

}  // namespace brik
