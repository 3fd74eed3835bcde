// What all index page kinds share: loading a logical page, the insert driver with splits, the
// remove driver with merges and page deletion, the page head of a dump; and the catalog page
// object, whose key operations are empty.
#pragma once

#include "Indexes/Pages/I_Index_Page.h"
#include "Structure_Storage/PageFile/PageFile.h"

namespace brik {

class Index_Imp;

class Index_Page_imp : public I_Index_Page, public Page {
  public:
    Index_Page_imp(Index_Imp* index, u16 headerSize);

    // The count and identity are the page's.
    u32 AddRef() const override { return Page::AddRef(); }
    u32 Release() const override { return Page::Release(); }
    u32 get_RefsCount() const override { return Page::get_RefsCount(); }
    void* QueryInterface(u32 id) const override;

    // I_Index_Page: the kinds give the key operations; these defaults hold no keys.
    u16 FreeSpace() const override { return 0; }
    u16 get_ValuesCount() const override { return 0; }
    void put_ValuesCount(u16) override {}
    u16 get_RecIDsCount() const override { return 0; }
    void Insert(IndexLocator& locator) override;
    void Remove(IndexLocator& locator) override;
    void ComparePosition(IndexLocator& locator) override { locator.Page = mLogical; }
    u16 InsertSize(IndexLocator&) override { return 0; }
    u16 RemoveEntries(u16, u16) override { return 0; }
    u16 RemoveEntries(u16) override { return 0; }
    bool FindValue(const I_Value*, u32* count) override {
        if (count) *count = 0;
        return false;
    }
    void AddValueRecIDs(I_Set*, const I_Value*, u32) override {}
    void EstimateRange(IndexKeyRange& range) override { range.Estimate = 0; }
    bool AddRangeRecIDs(I_Set*, const IndexKeyRange&, u32, I_ValueMatcher*) override { return false; }
    IndexKeyPosition LowerBound(const I_Value*, bool, u32) override { return kIndexOpenRight; }
    IndexKeyPosition UpperBound(const I_Value*, bool, u32) override { return kIndexOpenLeft; }
    // The page head; the kinds print their entries after it.
    void Dump(I_OStream* stream, I_IndexIterator* iterator, I_Value* value) override;
    void AttachData(u8*, bool) override {}
    smart_ptr<I_Value> FirstValue() override { return nullptr; }
    void OnPageInserted(u32 page) override;
    void OnPageDeleted(u32 page) override;

    Index_Imp* get_Index() const { return mIndex; }
    virtual void InsertHere(IndexLocator&) {}
    virtual void RemoveHere(IndexLocator&) {}
    virtual bool LocateInPage(IndexLocator&) { return false; }
    // Inserts logical page n + 1, loads it zeroed.
    virtual void AppendNewPage(bool big);
    virtual bool IsAppendPosition(IndexLocator& locator);
    virtual void SplitInto(u8*) {}
    virtual void Split(IndexLocator& locator);
    // The physical page of the predecessor when it can take this page, else 0.
    virtual u32 FindMergeTarget();
    virtual void MergeInto(u8*, u32) {}
    virtual bool NeedsMerge(IndexLocator& locator);
    virtual void AfterRemove(IndexLocator& locator);
    // The pair is stored already: an insert changes nothing.
    virtual bool PairExists(IndexLocator&) { return false; }

    // Points the object at logical page m; false when it cannot be read, 0x83502 when the page's
    // counts do not fit it. learn: teach the key points this page's first value.
    bool Load(u32 m, bool learn);
    // Whether the counts of the page just placed keep every read and write of the kind inside the
    // page. Asked once per load, before anything else reads the page; it must not throw.
    virtual bool LayoutFits() const { return true; }
    bool get_LayoutFits() const { return mLayoutFits; }
    // Whether the loaded page's keys ascend strictly; must not throw. Asked by the invariant checks
    // of a split (Dev builds only), before and after it.
    virtual bool KeysAscend() const { return true; }
    // The object still stands on its logical page (nothing moved under it since the load), and the
    // page was not refused.
    bool IsLoaded() const;
    u32 get_Logical() const { return mLogical; }
    u8* get_Data() const { return mBody; }
    u32 get_PageSize() const { return mPageSize; }
    u16 get_HeaderSize() const { return mHeaderSize; }
    // Inserts a zeroed logical page at m (key points and inventory told) and loads it.
    void InsertNewPage(u32 m, bool big);

  protected:
    void OnLoad() override;
    void OnUnload() override;
    // Marks the loaded page changed before it is written to.
    void Touch() { SetDirty(); }
    // This page's first value changed to the key at entry (index form, the file's byte order).
    void UpdateFirstKeyPoint(const u8* entry);

    Index_Imp* mIndex;  // borrowed: the index owns its page objects
    bool mLayoutFits = true;  // LayoutFits of the placed page, asked when it was placed
    u16 mHeaderSize;
    u32 mPageSize;
    u16 mValueSize;
    u32 mMergeTargetRecIDs = 0;  // the merge target's RecIDs before a merge, for its invariant check

  private:
    // Load without the layout check; same: the object stood on m already.
    bool Place(u32 m, bool* same);
};

// Logical pages before the data pages: no keys; loading is the plain page load.
class Index_Page_Catalog : public Index_Page_imp {
  public:
    explicit Index_Page_Catalog(Index_Imp* index) : Index_Page_imp(index, 0) {}
};

}  // namespace brik
