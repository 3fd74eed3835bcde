// Dev builds stop at a broken page-file invariant (PageFile/README.md): a page file whose map step is
// made wrong, the way a bug in the map code would be, stops at the check that guards that step; the same
// steps over the sound map go through.
#include <gtest/gtest.h>

#include "Structure_Storage/PageFile/PageFile.h"
#include "TestStorage.h"

namespace brik {
namespace {

using pagefile_test::Held;
using pagefile_test::Storage;

enum class MapFault { kNone, kNewEntryDropped, kMovedEntryKept };

// The map page: a moved page's entry is not written when it should follow the page.
class FaultyInventoryPage : public InventoryPage {
  public:
    FaultyInventoryPage(PageFile* owner, MapFault fault) : InventoryPage(owner, 0), mFault(fault) {}
    void put_PhysicalPage(u32 logical, u32 physical) override {
        if (mFault != MapFault::kMovedEntryKept) InventoryPage::put_PhysicalPage(logical, physical);
    }

  private:
    MapFault mFault;
};

class FaultyMapPageFile : public PageFile {
  public:
    FaultyMapPageFile(smart_ptr<I_File> file, MapFault fault) : PageFile(std::move(file), 4096), mFault(fault) {}
    void MakeNewPages() override {
        if (!get_InventoryPage()) put_InventoryPage(new FaultyInventoryPage(this, mFault));
        PageFile::MakeNewPages();
    }
    // A new logical page whose entry never reaches the map.
    void OnMakeNewLogicalPage(u32 logical, u32 physical) override {
        if (mFault != MapFault::kNewEntryDropped) PageFile::OnMakeNewLogicalPage(logical, physical);
    }

  private:
    MapFault mFault;
};

// Three logical pages, then the first deleted: the last physical page moves into its hole.
void InsertThreeDeleteFirst(PageFile* file) {
    for (u32 m = 1; m <= 3; ++m) file->MakeNewLogicalPage(m);
    file->DeleteLogicalPage(1);
}

struct MapFaultCase {
    const char* name;
    MapFault fault;
    const char* stop;
};

const MapFaultCase kMapFaultCases[] = {
    {"new entry", MapFault::kNewEntryDropped, "invariant broken: 1: a new logical page's map entry names"},
    {"moved entry", MapFault::kMovedEntryKept, "invariant broken: 3: a moved page's map entry follows it"},
};

TEST(PageFileInvariantDeathTest, EachBrokenMapStepStopsAtItsCheck) {
#ifdef NDEBUG
    GTEST_SKIP() << "invariant checks are compiled out in Release";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        Storage storage(Held::Ram);
        smart_ptr<FaultyMapPageFile> file(new FaultyMapPageFile(storage.file, MapFault::kNone));
        file->Create();
        InsertThreeDeleteFirst(file.get());
        EXPECT_EQ(file->get_LogicalPageCount(), 2u);
        EXPECT_TRUE(file->Diagnose(nullptr, 0));
        file->Close();
    }
    for (const MapFaultCase& c : kMapFaultCases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                Storage storage(Held::Ram);
                smart_ptr<FaultyMapPageFile> file(new FaultyMapPageFile(storage.file, c.fault));
                file->Create();
                InsertThreeDeleteFirst(file.get());
            },
            c.stop);
    }
#endif
}

}  // namespace
}  // namespace brik
