#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Cache/File_Aspect_Cached.h"
#include "Exceptions/Exceptions.h"
#include "FileBytes.h"
#include "Files/File.h"
#include "Streams/Streams.h"
#include "Structure_Storage/PageFile/PageFile.h"
#include "TestStorage.h"

namespace brik {
namespace {

using pagefile_test::Held;
using pagefile_test::Storage;

constexpr u32 kPage = 4096;
constexpr u32 kEntriesPerPage = kPage / 4;

using test::ErrorCodeOf;

std::string Utf8(const String& s) {
    std::string out;
    for (const char16_t* p = s.c_str(); p && *p; ++p) out += static_cast<char>(*p);
    return out;
}

struct Report {
    String text;
    smart_ptr<I_OStream> stream{static_cast<I_OStream*>(new String_Stream(&text))};
    std::string str() const { return Utf8(text); }
};

// The u32 the file holds at offset, in the order the volume stores numbers.
u32 RawU32(I_File* file, u64 offset, bool swapped) {
    u32 v = 0;
    file->Read(reinterpret_cast<char*>(&v), offset, 4);
    return swapped ? __builtin_bswap32(v) : v;
}

// A page whose every u32 names its owner, so a page that lands anywhere else is seen.
std::vector<char> PageImage(u32 tag) {
    std::vector<char> bytes(kPage);
    for (u32 i = 0; i < kPage / 4; ++i) {
        const u32 v = tag * 2654435761u + i;
        std::memcpy(bytes.data() + 4 * i, &v, 4);
    }
    return bytes;
}

class PageFileOn : public ::testing::TestWithParam<Held> {
  protected:
    void SetUp() override {
        // The page file first: it holds the storage's file.
        pf = nullptr;
        storage = std::make_unique<Storage>(GetParam());
        pf = smart_ptr<PageFile>(new PageFile(storage->file, kPage));
        pf->Create();
        const bool cached = GetParam() == Held::Cached || GetParam() == Held::CachedForeign;
        ASSERT_EQ(File_Aspect_Cached::Of(storage->file.get()) != nullptr, cached);
    }

    bool Swapped() const { return pagefile_test::ForeignOrder(GetParam()); }

    u32 Insert(u32 index, u32 tag) {
        const u32 physical = pf->MakeNewLogicalPage(index);
        const auto image = PageImage(tag);
        pf->Write(image.data(), pf->get_PageOffset(physical), kPage);
        return physical;
    }

    std::vector<char> LogicalContent(PageFile* file, u32 logical) {
        const u32 physical = file->get_InventoryPage()->get_PhysicalPage(logical);
        std::vector<char> bytes(kPage);
        file->Read(bytes.data(), file->get_PageOffset(physical), kPage);
        return bytes;
    }

    // Counts, contents, map and self-check agree with the expected tags of logical pages 1..n.
    void ExpectHolds(PageFile* file, const std::vector<u32>& tags, const char* where) {
        SCOPED_TRACE(where);
        const u32 n = static_cast<u32>(tags.size());
        ASSERT_EQ(file->get_LogicalPageCount(), n);
        const u32 inventory = file->get_InventoryPageCount();
        ASSERT_EQ(file->get_PhysicalPageCount(), inventory + n);
        // Enough inventory for n entries, and at most one page to spare (it is given back only
        // once a whole page of entries is free).
        const u32 least = n <= kEntriesPerPage ? 1u : (n - 1) / kEntriesPerPage + 1;
        EXPECT_GE(inventory, least);
        EXPECT_LE(inventory, n / kEntriesPerPage + 1);
        EXPECT_EQ(file->get_Length(), u64(kPage) + u64(file->get_PhysicalPageCount()) * kPage);
        for (u32 i = 1; i <= n; ++i) {
            ASSERT_EQ(LogicalContent(file, i), PageImage(tags[i - 1])) << "logical page " << i;
        }
        // Entries past the last logical page are zero up to the end of the inventory.
        for (u32 i = n + 1; i <= inventory * kEntriesPerPage; i += (i < n + 4 ? 1 : 97))
            ASSERT_EQ(file->Read_ulong(kPage + 4 * u64(i - 1)), 0u) << "entry " << i;
        EXPECT_TRUE(file->Diagnose(nullptr, 0));
    }

    // A second object over the storage file, opened the way its owner opens it.
    smart_ptr<PageFile> Reopen(u32 pageSize = kPage) {
        smart_ptr<PageFile> file(new PageFile(storage->file, pageSize));
        file->Open();
        file->InitOnOpen();
        return file;
    }

    void TearDown() override { pf = nullptr; }

    std::unique_ptr<Storage> storage;
    smart_ptr<PageFile> pf;
};

// ---------------------------------------------------------------- layout

TEST_P(PageFileOn, CreateGivesHeaderAndOneEmptyInventoryPage) {
    EXPECT_EQ(pf->get_Length(), 8192u);
    EXPECT_EQ(pf->get_PhysicalPageCount(), 1u);
    EXPECT_EQ(pf->get_InventoryPageCount(), 1u);
    EXPECT_EQ(pf->get_LogicalPageCount(), 0u);
    EXPECT_EQ(pf->get_HeaderSize(), 4096u);
    EXPECT_EQ(pf->get_MinPhysicalPageCount(), 1u);
    I_File* file = storage->file.get();
    EXPECT_EQ(RawU32(file, 0, Swapped()), 4096u);
    EXPECT_EQ(RawU32(file, 4, Swapped()), 1u);
    std::vector<char> rest(8192 - 8);
    file->Read(rest.data(), 8, static_cast<u32>(rest.size()));
    EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](char c) { return c == 0; }));
    EXPECT_TRUE(pf->Diagnose(nullptr, 0));
}

TEST_P(PageFileOn, PageOffsetsInsideAndOutsideTheFile) {
    Insert(1, 1);
    Insert(2, 2);
    ASSERT_EQ(pf->get_PhysicalPageCount(), 3u);
    const struct {
        u32 page;
        u64 offset;
    } cases[] = {{0, 0}, {1, 4096}, {2, 8192}, {3, 12288}, {4, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases) EXPECT_EQ(pf->get_PageOffset(c.page), c.offset) << c.page;
}

TEST_P(PageFileOn, MapEntriesAreStoredInTheVolumesByteOrder) {
    Insert(1, 10);
    Insert(1, 11);  // in front: the map reads {3, 2}
    pf->Flush();
    EXPECT_EQ(RawU32(storage->file.get(), 4096, Swapped()), 3u);
    EXPECT_EQ(RawU32(storage->file.get(), 4100, Swapped()), 2u);
    EXPECT_EQ(RawU32(storage->file.get(), 4104, Swapped()), 0u);
}

// ---------------------------------------------------------------- logical pages

TEST_P(PageFileOn, InsertAtFrontMiddleAndEndKeepsOrder) {
    std::vector<u32> tags;
    const struct {
        u32 index;
        u32 tag;
    } steps[] = {{1, 100}, {2, 101}, {1, 102}, {2, 103}, {5, 104}, {3, 105}};
    for (const auto& s : steps) {
        const u32 physical = Insert(s.index, s.tag);
        EXPECT_EQ(physical, pf->get_PhysicalPageCount());  // always a new page at the end
        tags.insert(tags.begin() + (s.index - 1), s.tag);
    }
    ExpectHolds(pf.get(), tags, "after inserts");
}

TEST_P(PageFileOn, DeletingThePageOnTheLastPhysicalPageMovesNothing) {
    for (u32 t = 1; t <= 4; ++t) Insert(t, t);  // logical i on physical i + 1
    InventoryPage* inv = pf->get_InventoryPage();
    pf->DeleteLogicalPage(4);  // lives on the last physical page 5
    EXPECT_EQ(inv->get_PhysicalPage(1), 2u);
    EXPECT_EQ(inv->get_PhysicalPage(2), 3u);
    EXPECT_EQ(inv->get_PhysicalPage(3), 4u);
    ExpectHolds(pf.get(), {1, 2, 3}, "last deleted");
}

TEST_P(PageFileOn, DeletingAnotherPageMovesTheLastIntoItsPlace) {
    for (u32 t = 1; t <= 4; ++t) Insert(t, t);
    InventoryPage* inv = pf->get_InventoryPage();
    pf->DeleteLogicalPage(2);  // on physical 3; logical 4 (physical 5) moves there
    EXPECT_EQ(inv->get_PhysicalPage(1), 2u);
    EXPECT_EQ(inv->get_PhysicalPage(2), 4u);
    EXPECT_EQ(inv->get_PhysicalPage(3), 3u);
    EXPECT_EQ(inv->get_PhysicalPage(4), 0u);
    ExpectHolds(pf.get(), {1, 3, 4}, "middle deleted");
}

TEST_P(PageFileOn, DeleteLastPhysicalPageKeepsTheMinimum) {
    pf->DeleteLastPhysicalPage();
    EXPECT_EQ(pf->get_PhysicalPageCount(), 1u);
    EXPECT_EQ(pf->get_Length(), 8192u);
    Insert(1, 7);
    pf->DeleteLogicalPage(1);
    ExpectHolds(pf.get(), {}, "emptied again");
    EXPECT_EQ(pf->get_Length(), 8192u);
}

TEST_P(PageFileOn, PositionsOutsideTheFileAreRefusedWithoutChange) {
    Insert(1, 1);
    Insert(2, 2);
    const struct {
        const char* what;
        bool insert;
        u32 index;
    } cases[] = {{"insert at 0", true, 0},  {"insert past end", true, 4},  {"insert far", true, 0xFFFFFFFFu},
                 {"delete 0", false, 0},    {"delete past end", false, 3}, {"delete far", false, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        const u32 code = ErrorCodeOf([&] {
            if (c.insert)
                pf->MakeNewLogicalPage(c.index);
            else
                pf->DeleteLogicalPage(c.index);
        });
        EXPECT_EQ(code, 0x99000u) << c.what;
    }
    ExpectHolds(pf.get(), {1, 2}, "after refusals");
}

TEST_P(PageFileOn, MapNamingNoDataPageIsRefusedOnDelete) {
    Insert(1, 1);
    Insert(2, 2);
    // Logical 2 claims the inventory page: moving the last page there would destroy the map.
    pf->Write_ulong(4096 + 4, 1);
    pf->get_InventoryPage()->DropMap();
    EXPECT_EQ(ErrorCodeOf([&] { pf->DeleteLogicalPage(2); }), 0x9952Eu);
    EXPECT_EQ(pf->get_PhysicalPageCount(), 3u);
    EXPECT_EQ(LogicalContent(pf.get(), 1), PageImage(1));
}

// ---------------------------------------------------------------- inventory growth

TEST_P(PageFileOn, The1025thPageTakesASecondInventoryPageAndKeepsEveryPage) {
    std::vector<u32> tags;
    for (u32 i = 1; i <= kEntriesPerPage; ++i) {
        Insert(i, 1000 + i);
        tags.push_back(1000 + i);
    }
    ASSERT_EQ(pf->get_InventoryPageCount(), 1u);
    ASSERT_EQ(pf->get_PhysicalPageCount(), 1025u);
    ASSERT_EQ(pf->get_InventoryPage()->get_PhysicalPage(1), 2u);

    const u32 physical = Insert(kEntriesPerPage + 1, 5000);
    tags.push_back(5000);
    EXPECT_EQ(physical, 1026u);
    EXPECT_EQ(pf->get_InventoryPageCount(), 2u);
    EXPECT_EQ(pf->get_PhysicalPageCount(), 1027u);
    // The former physical page 2 went to the end; page 2 is now inventory.
    EXPECT_EQ(pf->get_InventoryPage()->get_PhysicalPage(1), 1027u);
    EXPECT_EQ(pf->get_InventoryPage()->get_PhysicalPage(1025), 1026u);
    pf->Flush();
    EXPECT_EQ(RawU32(storage->file.get(), 4, Swapped()), 2u);
    EXPECT_EQ(RawU32(storage->file.get(), 4096 + 4 * 1024, Swapped()), 1026u);
    ExpectHolds(pf.get(), tags, "after growth");

    // Deleting down below a full first inventory page gives the second one back.
    for (u32 k = 0; k < 3; ++k) {
        pf->DeleteLogicalPage(1);
        tags.erase(tags.begin());
    }
    ExpectHolds(pf.get(), tags, "after shrink");
    EXPECT_EQ(pf->get_InventoryPageCount(), 1u);
    pf->Flush();
    EXPECT_EQ(RawU32(storage->file.get(), 4, Swapped()), 1u);

    // The file reads the same through a fresh object.
    pf->Close();
    smart_ptr<PageFile> again = Reopen();
    ExpectHolds(again.get(), tags, "reopened");
    again->Close();
}

// ---------------------------------------------------------------- random operations

// Swaps the physical places of two logical pages through a scratch page at the end.
void SwapPlaces(PageFile* file, u32 logicalA, u32 logicalB) {
    InventoryPage* inv = file->get_InventoryPage();
    const u32 a = inv->get_PhysicalPage(logicalA);
    const u32 b = inv->get_PhysicalPage(logicalB);
    const u32 scratch = file->AppendPage();
    file->MovePhysicalPage(a, scratch, false);
    file->MovePhysicalPage(b, a, false);
    file->MovePhysicalPage(scratch, b, false);
    file->DeleteLastPhysicalPage();
}

TEST_P(PageFileOn, RandomInsertMoveDeleteAgreesWithAReferenceList) {
    for (u32 seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        SetUp();
        std::mt19937 rng(seed);
        std::vector<u32> tags;
        u32 nextTag = 1;
        for (int step = 0; step < 400; ++step) {
            const u32 n = static_cast<u32>(tags.size());
            const u32 op = static_cast<u32>(rng() % 10);
            if (n == 0 || op < 5) {
                const u32 index = static_cast<u32>(1 + rng() % (n + 1));
                Insert(index, nextTag);
                tags.insert(tags.begin() + (index - 1), nextTag++);
            } else if (op < 8) {
                const u32 index = static_cast<u32>(1 + rng() % n);
                pf->DeleteLogicalPage(index);
                tags.erase(tags.begin() + (index - 1));
            } else if (n >= 2) {
                const u32 a = static_cast<u32>(1 + rng() % n);
                u32 b = static_cast<u32>(1 + rng() % n);
                if (b == a) b = a % n + 1;
                SwapPlaces(pf.get(), a, b);
            }
            if (step % 25 == 0) ExpectHolds(pf.get(), tags, "during");
            if (HasFatalFailure()) return;
        }
        ExpectHolds(pf.get(), tags, "at the end");
        pf->Close();
        smart_ptr<PageFile> again = Reopen();
        ExpectHolds(again.get(), tags, "reopened");
        again->Close();
        if (HasFatalFailure()) return;
    }
}

TEST_P(PageFileOn, RandomOperationsAcrossTheInventoryBoundary) {
    std::mt19937 rng(99);
    std::vector<u32> tags;
    u32 nextTag = 1;
    for (u32 i = 1; i <= kEntriesPerPage - 2; ++i) {
        Insert(i, nextTag);
        tags.push_back(nextTag++);
    }
    // Hover around 1024..1026 logical pages so the second inventory page comes and goes.
    for (int step = 0; step < 60; ++step) {
        const u32 n = static_cast<u32>(tags.size());
        if (n < kEntriesPerPage + 2 && (rng() % 2 == 0 || n < kEntriesPerPage - 2)) {
            const u32 index = static_cast<u32>(1 + rng() % (n + 1));
            Insert(index, nextTag);
            tags.insert(tags.begin() + (index - 1), nextTag++);
        } else {
            const u32 index = static_cast<u32>(1 + rng() % n);
            pf->DeleteLogicalPage(index);
            tags.erase(tags.begin() + (index - 1));
        }
        if (step % 10 == 0) ExpectHolds(pf.get(), tags, "around the boundary");
        if (HasFatalFailure()) return;
    }
    ExpectHolds(pf.get(), tags, "end");
}

// ---------------------------------------------------------------- page objects

TEST_P(PageFileOn, FilePageWalksLogicalAndPhysicalPages) {
    Insert(1, 1);
    Insert(1, 2);  // logical 1 on physical 3, logical 2 on physical 2
    Page* page = pf->get_Page(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->get_PinCount(), 0u);

    const struct {
        bool logical;
        u32 number;
        bool ok;
        u32 physical;
        u32 logicalAfter;
    } cases[] = {{true, 1, true, 3, 1},   {true, 2, true, 2, 2},   {true, 0, false, 0, 0}, {true, 3, false, 0, 0},
                 {false, 2, true, 2, 0},  {false, 1, true, 1, 0},  {false, 4, false, 0, 0}, {false, 0, false, 0, 0}};
    for (const auto& c : cases) {
        page->Reset();
        const bool ok = c.logical ? page->GoToLogicalPage(c.number) : page->GoToPhysicalPage(c.number);
        EXPECT_EQ(ok, c.ok) << c.logical << " " << c.number;
        EXPECT_EQ(page->get_PhysicalPageNumber(), c.physical) << c.logical << " " << c.number;
        EXPECT_EQ(page->get_LogicalPageNumber(), c.logicalAfter) << c.logical << " " << c.number;
        EXPECT_EQ(page->get_PinCount(), c.ok ? 1u : 0u);
        if (c.ok) {
            EXPECT_EQ(page->get_Offset(), pf->get_PageOffset(c.physical));
            EXPECT_NE(page->get_Body(), nullptr);
        }
    }
    page->Reset();
    EXPECT_EQ(page->get_Body(), nullptr);
}

TEST_P(PageFileOn, PinsCountAndTheLastUnloadUnplacesThePage) {
    Insert(1, 1);
    Page* page = pf->get_Page(0);
    ASSERT_TRUE(page->GoToLogicalPage(1));
    page->Load(1);
    EXPECT_EQ(page->get_PinCount(), 2u);
    page->Unload();
    EXPECT_EQ(page->get_PinCount(), 1u);
    EXPECT_EQ(page->get_PhysicalPageNumber(), 2u);
    EXPECT_NE(page->get_Body(), nullptr);
    page->Unload();
    EXPECT_EQ(page->get_PinCount(), 0u);
    EXPECT_EQ(page->get_PhysicalPageNumber(), 0u);
    EXPECT_EQ(page->get_Body(), nullptr);
    page->Unload();  // nothing left to drop
    EXPECT_EQ(page->get_PinCount(), 0u);
}

TEST_P(PageFileOn, MovingToAnotherPageWhilePinnedTwiceLeavesNoPinBehind) {
    Insert(1, 1);
    Insert(2, 2);
    Page* page = pf->get_Page(0);
    ASSERT_TRUE(page->GoToLogicalPage(1));
    page->Load(1);
    ASSERT_TRUE(page->GoToLogicalPage(2));
    EXPECT_EQ(page->get_PinCount(), 1u);
    EXPECT_EQ(page->get_PhysicalPageNumber(), 3u);
    EXPECT_EQ(std::memcmp(page->get_Body(), PageImage(2).data(), kPage), 0);
}

TEST_P(PageFileOn, BodiesShowTheLogicalPagesAfterMoves) {
    std::vector<u32> tags;
    for (u32 t = 1; t <= 6; ++t) {
        Insert(1, t);
        tags.insert(tags.begin(), t);
    }
    pf->DeleteLogicalPage(6);
    tags.pop_back();
    SwapPlaces(pf.get(), 1, 3);
    Page* page = pf->get_Page(0);
    for (u32 i = 1; i <= tags.size(); ++i) {
        ASSERT_TRUE(page->GoToLogicalPage(i));
        EXPECT_EQ(std::memcmp(page->get_Body(), PageImage(tags[i - 1]).data(), kPage), 0) << i;
    }
}

TEST_P(PageFileOn, BodyChangesMarkedDirtyReachTheFile) {
    for (u32 t = 1; t <= 40; ++t) Insert(t, t);  // more pages than the small cache holds
    Page* page = pf->get_Page(0);
    for (u32 i = 1; i <= 40; i += 3) {
        ASSERT_TRUE(page->GoToLogicalPage(i));
        page->SetDirty();
        const auto image = PageImage(1000 + i);
        std::memcpy(page->get_Body(), image.data(), kPage);
    }
    pf->Close();
    smart_ptr<PageFile> again = Reopen();
    std::vector<u32> tags;
    for (u32 i = 1; i <= 40; ++i) tags.push_back((i - 1) % 3 == 0 ? 1000 + i : i);
    ExpectHolds(again.get(), tags, "reopened");
    again->Close();
}

TEST_P(PageFileOn, MoveReturnsTheFilePageToWhereItStood) {
    for (u32 t = 1; t <= 3; ++t) Insert(t, t);
    Page* page = pf->get_Page(0);
    ASSERT_TRUE(page->GoToLogicalPage(1));  // physical 2
    pf->DeleteLogicalPage(2);               // moves physical 4 onto 3
    EXPECT_EQ(page->get_PhysicalPageNumber(), 0u);  // deleting the last page unpins it
    ASSERT_TRUE(page->GoToLogicalPage(1));
    const u32 scratch = pf->AppendPage();
    pf->MovePhysicalPage(3, scratch, false);
    EXPECT_EQ(page->get_PhysicalPageNumber(), 2u);
    EXPECT_EQ(page->get_LogicalPageNumber(), 1u);
}

// ---------------------------------------------------------------- fragmentation

TEST_P(PageFileOn, FragmentationIsOneOnlyForAStrictlyFallingMap) {
    EXPECT_EQ(pf->get_Fragmentation(), 0u);
    Insert(1, 1);
    EXPECT_EQ(pf->get_Fragmentation(), 0u);  // one page
    Insert(1, 2);
    Insert(1, 3);  // map {4, 3, 2}
    EXPECT_EQ(pf->get_Fragmentation(), 1u);
    Insert(4, 4);  // map {4, 3, 2, 5}
    EXPECT_EQ(pf->get_Fragmentation(), 0u);
    pf->DeleteLogicalPage(4);
    EXPECT_EQ(pf->get_Fragmentation(), 1u);
    SwapPlaces(pf.get(), 1, 3);  // map {2, 3, 4}
    EXPECT_EQ(pf->get_Fragmentation(), 0u);
}

// ---------------------------------------------------------------- self-check

TEST_P(PageFileOn, DiagnoseReportsABrokenMap) {
    for (u32 t = 1; t <= 3; ++t) Insert(t, t);
    const struct {
        const char* what;
        u32 entry;
        u32 value;
    } cases[] = {{"zero entry", 2, 0}, {"past the end", 2, 9}, {"page named twice", 3, 2}, {"inventory page", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const u32 old = pf->Read_ulong(4096 + 4 * (c.entry - 1));
        pf->Write_ulong(4096 + 4 * (c.entry - 1), c.value);
        pf->get_InventoryPage()->DropMap();
        Report r;
        EXPECT_FALSE(pf->Diagnose(r.stream.get(), 3));
        EXPECT_NE(r.str().find("Inventory pages have wrong physical page number."), std::string::npos) << r.str();
        pf->Write_ulong(4096 + 4 * (c.entry - 1), old);
        pf->get_InventoryPage()->DropMap();
    }
    Report r;
    EXPECT_TRUE(pf->Diagnose(r.stream.get(), 3));
    EXPECT_NE(r.str().find("Inventory pages OK.\n"), std::string::npos) << r.str();
    EXPECT_NE(r.str().find("PAGE (2, 1) Not tested.\n"), std::string::npos) << r.str();
    EXPECT_EQ(pf->get_Page(0)->get_PinCount(), 0u);
}

TEST_P(PageFileOn, DiagnoseReportsWrongHeaderFields) {
    Insert(1, 1);
    const struct {
        u64 offset;
        u32 value;
        const char* text;
    } cases[] = {{0, 8192, "Wrong page size.\n"}, {4, 3, "Wrong inventory page count.\n"}};
    for (const auto& c : cases) {
        const u32 old = pf->Read_ulong(c.offset);
        pf->Write_ulong(c.offset, c.value);
        pf->ReadHeader();
        Report r;
        EXPECT_FALSE(pf->Diagnose(r.stream.get(), 1));
        EXPECT_EQ(r.str(), c.text);
        Report quiet;
        EXPECT_FALSE(pf->Diagnose(quiet.stream.get(), 0));
        EXPECT_EQ(quiet.str(), "");
        EXPECT_FALSE(pf->Diagnose(nullptr, 4));
        pf->Write_ulong(c.offset, old);
        pf->ReadHeader();
    }
    EXPECT_TRUE(pf->Diagnose(nullptr, 0));
}

TEST_P(PageFileOn, DamagedInventoryCountIsRefusedNotFollowed) {
    Insert(1, 1);
    Insert(2, 2);
    pf->Close();
    for (u32 count : {0u, 4u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        {
            smart_ptr<PageFile> writer(new PageFile(storage->file, kPage));
            writer->Open();
            writer->Write_ulong(4, count);
            writer->Close();
        }
        smart_ptr<PageFile> again = Reopen();
        EXPECT_EQ(again->get_LogicalPageCount(), count == 0 ? 3u : 0u);
        const u64 length = again->get_Length();
        EXPECT_EQ(ErrorCodeOf([&] { again->MakeNewLogicalPage(1); }), 0x9952Eu);
        EXPECT_EQ(again->get_Length(), length);
        Report r;
        EXPECT_FALSE(again->Diagnose(r.stream.get(), 1));
        if (count != 0) {
            EXPECT_EQ(r.str(), "Wrong inventory page count.\n");
        }
        again->Close();
    }
}

// Reaches the protected header bookkeeping heirs use.
class HeaderPageFile : public PageFile {
  public:
    using PageFile::PageFile;
    using PageFile::put_HeaderChanged;
    using PageFile::RestoreHeader;
    using PageFile::StoreHeader;
};

TEST_P(PageFileOn, HeaderIsWrittenOnlyWhenMarkedChanged) {
    pf->Close();
    smart_ptr<HeaderPageFile> hp(new HeaderPageFile(storage->file, kPage));
    hp->Open();
    hp->InitOnOpen();
    I_File* file = storage->file.get();

    hp->put_InventoryPageCount(7);
    hp->Flush();
    EXPECT_EQ(RawU32(file, 4, Swapped()), 1u);  // not marked: the file keeps its header
    hp->RestoreHeader();
    EXPECT_EQ(hp->get_InventoryPageCount(), 7u);  // nothing marked, nothing re-read

    hp->put_HeaderChanged();
    hp->RestoreHeader();
    EXPECT_EQ(hp->get_InventoryPageCount(), 1u);

    hp->put_InventoryPageCount(5);
    hp->put_HeaderChanged();
    hp->StoreHeader();
    hp->Flush();
    EXPECT_EQ(RawU32(file, 4, Swapped()), 5u);

    hp->put_InventoryPageCount(6);
    hp->put_HeaderChanged();
    hp->Flush();
    EXPECT_EQ(RawU32(file, 4, Swapped()), 6u);
    hp->put_InventoryPageCount(1);
    hp->put_HeaderChanged();
    hp->Close();
    file->Open();
    EXPECT_EQ(RawU32(file, 4, Swapped()), 1u);
    file->Close();
}

// ---------------------------------------------------------------- open and close

TEST_P(PageFileOn, ReopenReadsPageSizeAndCountsFromTheFile) {
    for (u32 t = 1; t <= 5; ++t) Insert(1, t);
    pf->Close();
    // The size given to the object gives way to the header's.
    smart_ptr<PageFile> again = Reopen(512);
    EXPECT_EQ(again->get_PageSize(), 4096u);
    EXPECT_EQ(again->get_InventoryPage()->get_EntriesPerPage(), 1024u);
    ExpectHolds(again.get(), {5, 4, 3, 2, 1}, "reopened");
    again->Close();
}

TEST_P(PageFileOn, StateErrorsNameTheirPlace) {
    pf->Close();
    EXPECT_EQ(ErrorCodeOf([&] { pf->InitOnOpen(); }), 0x59505u);
    try {
        pf->Close();
        FAIL() << "closing a closed page file";
    } catch (const xInternalError& x) {
        EXPECT_EQ(x.get_ErrorCode(), 0x99517u);
        const std::string where = Utf8(x.get_Param(1));
        EXPECT_NE(where.find("FUNCTION: brik::PageFile::Close LINE: 192"), std::string::npos) << where;
        EXPECT_NE(where.find("BRIK_PageFile"), std::string::npos) << where;
    }
}

TEST_P(PageFileOn, HeaderWithZeroOrUnevenPageSizeIsRefusedOnOpen) {
    Insert(1, 1);
    pf->Close();
    const struct {
        u32 size;
        const char* text;
    } cases[] = {{0, "zero page size"}, {6, "wrong page size"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        smart_ptr<PageFile> writer(new PageFile(storage->file, kPage));
        writer->Open();
        writer->Write_ulong(0, c.size);
        writer->Close();
        smart_ptr<PageFile> again(new PageFile(storage->file, kPage));
        again->Open();
        try {
            again->InitOnOpen();
            FAIL() << "page size accepted";
        } catch (const xInternalError& x) {
            EXPECT_EQ(x.get_ErrorCode(), 0x9952Eu);
            EXPECT_NE(Utf8(x.get_Param(1)).find("FUNCTION: brik::PageFile::InitOnOpen LINE: 728"), std::string::npos);
            EXPECT_EQ(Utf8(x.get_Param(2)), c.text);
        }
        // Nothing of the refused header is kept: an owner that opens on demand tries again.
        EXPECT_EQ(again->get_InventoryPageCount(), 0u);
        EXPECT_EQ(again->get_PhysicalPageCount(), 0u);
        EXPECT_EQ(again->get_LogicalPageCount(), 0u);
        EXPECT_EQ(ErrorCodeOf([&] { again->MakeNewLogicalPage(1); }), 0x9952Eu);
        again->Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, PageFileOn,
                         ::testing::Values(Held::Ram, Held::Disk, Held::Embedded, Held::EmbeddedForeign,
                                           Held::Cached, Held::CachedForeign),
                         [](const auto& info) { return std::string(pagefile_test::Name(info.param)); });

// ---------------------------------------------------------------- without a storage kind

TEST(PageFile, ShortFileOpensWithoutPages) {
    smart_ptr<I_File> file(new File_RAM());
    file->Create();
    const u32 header[2] = {4096, 0};
    file->Write(reinterpret_cast<const char*>(header), 0, 8);
    file->put_Length(4096);
    file->Close();
    smart_ptr<PageFile> pf(new PageFile(file, kPage));
    pf->Open();
    pf->InitOnOpen();
    EXPECT_EQ(pf->get_PhysicalPageCount(), 0u);
    EXPECT_EQ(pf->get_LogicalPageCount(), 0u);
    EXPECT_EQ(pf->get_PageOffset(1), 0u);
    EXPECT_FALSE(pf->get_Page(0)->GoToPhysicalPage(1));
}

TEST(PageFile, PageSizesThatCannotHoldEntriesAreRefused) {
    for (u32 size : {0u, 6u, 4097u}) {
        smart_ptr<I_File> file(new File_RAM());
        smart_ptr<PageFile> pf(new PageFile(file, size));
        EXPECT_EQ(ErrorCodeOf([&] { pf->Create(); }), 0x9952Eu) << size;
    }
}

// A header naming fewer inventory pages than the logical pages need: nothing may move before the
// map is found too small.
TEST(PageFile, MapSmallerThanTheLogicalPagesIsRefusedBeforeAnyChange) {
    constexpr u32 kSmall = 64;  // 16 entries per inventory page
    // On disk: an in-memory file reopens at whole 4096-byte pages, which would add pages here.
    pagefile_test::Storage storage(Held::Disk);
    smart_ptr<I_File> file = storage.file;
    {
        smart_ptr<PageFile> pf(new PageFile(file, kSmall));
        pf->Create();
        for (u32 i = 1; i <= 17; ++i) pf->MakeNewLogicalPage(i);
        ASSERT_EQ(pf->get_InventoryPageCount(), 2u);
        pf->Write_ulong(4, 1);
        pf->Close();
    }
    smart_ptr<PageFile> pf(new PageFile(file, kSmall));
    pf->Open();
    pf->InitOnOpen();
    ASSERT_EQ(pf->get_LogicalPageCount(), 18u);
    std::vector<char> before(static_cast<size_t>(pf->get_Length()));
    pf->Read(before.data(), 0, static_cast<u32>(before.size()));
    for (u32 index : {1u, 16u, 18u}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ErrorCodeOf([&] { pf->DeleteLogicalPage(index); }), 0x9952Eu);
        EXPECT_EQ(ErrorCodeOf([&] { pf->MakeNewLogicalPage(index); }), 0x9952Eu);
        std::vector<char> after(static_cast<size_t>(pf->get_Length()));
        pf->Read(after.data(), 0, static_cast<u32>(after.size()));
        EXPECT_TRUE(after == before);
    }
    EXPECT_FALSE(pf->Diagnose(nullptr, 0));
    pf->Close();
}

TEST(PageFile, InterfacesShareOneCount) {
    smart_ptr<PageFile> pf(new PageFile(smart_ptr<I_File>(new File_RAM()), kPage));
    auto* asPageFile = static_cast<I_PageFile*>(pf->QueryInterface(iid::I_PageFile));
    auto* asLogical = static_cast<I_LogicalFile*>(pf->QueryInterface(iid::I_LogicalFile));
    auto* asStorage = static_cast<I_Storage*>(pf->QueryInterface(iid::I_Storage));
    EXPECT_EQ(asPageFile, static_cast<I_PageFile*>(pf.get()));
    EXPECT_EQ(asLogical, static_cast<I_LogicalFile*>(pf.get()));
    EXPECT_EQ(asStorage, static_cast<I_Storage*>(pf.get()));
    EXPECT_EQ(pf->QueryInterface(iid::I_Unknown), static_cast<void*>(asPageFile));
    EXPECT_EQ(pf->QueryInterface(iid::I_File), nullptr);
    {
        smart_ptr<I_PageFile> a(asPageFile);
        smart_ptr<I_LogicalFile> b(asLogical);
        EXPECT_EQ(pf->get_RefsCount(), 3u);
        EXPECT_EQ(asLogical->get_RefsCount(), 3u);
    }
    EXPECT_EQ(pf->get_RefsCount(), 1u);
}

TEST(PageFile, ZeroBufferIsSharedAndZero) {
    const char* a = PageFile::GetZeroBufferFor(1);
    const char* b = PageFile::GetZeroBufferFor(8192);
    ASSERT_EQ(a, b);
    EXPECT_EQ(PageFile::sZerosSize, 8192u);
    EXPECT_TRUE(std::all_of(a, a + PageFile::sZerosSize, [](char c) { return c == 0; }));
}

}  // namespace
}  // namespace brik
