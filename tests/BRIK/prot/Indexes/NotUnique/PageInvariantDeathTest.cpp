// Dev builds stop at a broken page invariant (Indexes/Pages, NotUnique and Core READMEs). Each case runs a
// page kind with one step made wrong, the way a bug in the page code would be, and shows which check
// stops it; the same run with the sound page goes through. A damaged page on disk is not such a case:
// it is refused on load (Indexes/Corruption), and a forged key order is split without a stop (below).
#include <gtest/gtest.h>

#include "IndexKit.h"

namespace brik::index_test {
namespace {

enum class PageFault { kNone, kSplitLosesRecID, kMergeLosesRecID, kEntryMisplaced, kInsertOvercounted };

class FaultyNotUniquePage : public Index_NotUnique_Page {
  public:
    FaultyNotUniquePage(Index_Imp* index, PageFault fault) : Index_NotUnique_Page(index), mFault(fault) {}

    void SplitInto(u8* copy) override {
        Index_NotUnique_Page::SplitInto(copy);
        if (mFault == PageFault::kSplitLosesRecID) put_RecIDsCount(static_cast<u16>(get_RecIDsCount() - 1));
    }
    void MergeInto(u8* copy, u32 physical) override {
        Index_NotUnique_Page::MergeInto(copy, physical);
        if (mFault == PageFault::kMergeLosesRecID) put_RecIDsCount(static_cast<u16>(get_RecIDsCount() - 1));
    }
    bool LocateInPage(IndexLocator& locator) override {
        const bool found = Index_NotUnique_Page::LocateInPage(locator);
        // A new value placed one entry too far towards the page's end.
        if (mFault == PageFault::kEntryMisplaced && locator.ForInsert && !found && mCurrent < get_ValuesCount())
            ++mCurrent;
        return found;
    }
    void Insert(IndexLocator& locator) override {
        Index_NotUnique_Page::Insert(locator);
        if (mFault == PageFault::kInsertOvercounted && locator.RecIDsDelta == 1) locator.RecIDsDelta = 2;
    }

  private:
    PageFault mFault;
};

class FaultyNotUniqueIndex : public Index_NotUnique {
  public:
    FaultyNotUniqueIndex(smart_ptr<I_File> file, PageFault fault)
        : Index_NotUnique(smart_ptr<I_Value>(new Value_long(0)).get(), nullptr, std::move(file), 7, String("idx")),
          mFault(fault) {}
    smart_ptr<Index_Page_imp> CreatePageObject() override {
        return smart_ptr<Index_Page_imp>(new FaultyNotUniquePage(this, mFault));
    }

  private:
    PageFault mFault;
};

// What makes the page driver run the faulty step.
enum class PageRun { kSplit, kMerge, kDescendingInserts };

void RunPages(Index_Imp* index, PageRun run) {
    switch (run) {
        case PageRun::kSplit:
            // A full page of 341 entries, then a value before them: a split, not an append.
            for (i32 v = 1; v <= 341; ++v) index->AddRecord(Long(v).get(), static_cast<REC_ID>(v));
            index->AddRecord(Long(0).get(), 1000);
            break;
        case PageRun::kMerge:
            // Pages 2 (1..341) and 3 (342..400); page 2 made roomy, then page 3 nearly emptied.
            for (i32 v = 1; v <= 400; ++v) index->AddRecord(Long(v).get(), static_cast<REC_ID>(v));
            for (i32 v = 1; v <= 150; ++v) index->DeleteRecord(Long(v).get(), static_cast<REC_ID>(v));
            index->DeleteRecord(Long(400).get(), 400);
            break;
        case PageRun::kDescendingInserts:
            for (i32 v = 10; v >= 1; --v) index->AddRecord(Long(v).get(), static_cast<REC_ID>(v));
            break;
    }
}

struct PageInvariantCase {
    const char* name;
    PageFault fault;
    PageRun run;
    const char* stop;  // the check that must stop it
};

const PageInvariantCase kPageInvariantCases[] = {
    {"split", PageFault::kSplitLosesRecID, PageRun::kSplit, "invariant broken: 2: a split leaves both pages"},
    {"merge", PageFault::kMergeLosesRecID, PageRun::kMerge, "invariant broken: 7: a merge moves every record id"},
    {"placement", PageFault::kEntryMisplaced, PageRun::kDescendingInserts,
     "invariant broken: 1: a new entry lies between its neighbours"},
    {"counting", PageFault::kInsertOvercounted, PageRun::kDescendingInserts,
     "invariant broken: 1: an insert stores one pair at most"},
};

TEST(PageInvariantDeathTest, EachBrokenPageStepStopsAtItsCheck) {
#ifdef NDEBUG
    GTEST_SKIP() << "invariant checks are compiled out in Release";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const PageInvariantCase& c : kPageInvariantCases) {
        SCOPED_TRACE(c.name);
        {
            // The run itself is sound: with the page as built it goes through.
            IndexStorage storage(Held::Ram);
            smart_ptr<FaultyNotUniqueIndex> index(new FaultyNotUniqueIndex(storage.file, PageFault::kNone));
            index->Create();
            RunPages(index.get(), c.run);
            EXPECT_TRUE(index->Diagnose(nullptr, 0));
            index->Close();
        }
        EXPECT_DEATH(
            {
                IndexStorage storage(Held::Ram);
                smart_ptr<FaultyNotUniqueIndex> index(new FaultyNotUniqueIndex(storage.file, c.fault));
                index->Create();
                RunPages(index.get(), c.run);
            },
            c.stop);
    }
#endif
}

// Keys out of order on a page come from the file, not from the code: the split check of the key order
// holds only for a page that was in order, so such a page is split (and reported by the self-check)
// instead of stopping the process.
TEST(PageInvariantDeathTest, ForgedKeyOrderIsSplitWithoutAStop) {
    IndexStorage storage(Held::Ram);
    smart_ptr<Index_NotUnique> index = NewIndex(storage.file);
    index->Create();
    for (i32 v = 1; v <= 341; ++v) index->AddRecord(Long(v * 10).get(), static_cast<REC_ID>(v));
    // Swap the keys of the page's first two entries, as a damaged file would hold them.
    Index_NotUnique_Page* page = index->get_NotUniquePage();
    ASSERT_TRUE(page->Load(2, false));
    ASSERT_EQ(page->get_ValuesCount(), 341);
    std::vector<u8> first(page->Entry(0), page->Entry(0) + page->get_ValueSize());
    page->SetDirty();
    std::memcpy(page->Entry(0), page->Entry(1), page->get_ValueSize());
    std::memcpy(page->Entry(1), first.data(), page->get_ValueSize());
    EXPECT_FALSE(page->KeysAscend());

    // A value in the middle of the page: the page is full and splits.
    index->AddRecord(Long(1705).get(), 1000);
    EXPECT_EQ(index->get_DataPageCount(), 2u);
    EXPECT_FALSE(index->Diagnose(nullptr, 0));
    index->Close();
}

}  // namespace
}  // namespace brik::index_test
