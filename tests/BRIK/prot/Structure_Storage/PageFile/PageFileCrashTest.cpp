// Simulated power cuts while a page file of a database changes: after every crash the reopened
// page file must hold exactly a flushed state and pass its self-check.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../LogicalFile/CrashDatabase.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "CrashLoop.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"
#include "Structure_Storage/PageFile/PageFile.h"

namespace brik::test {
namespace {

constexpr u32 kPage = 4096;
constexpr u64 kName = 0x0011000300000042ull;
constexpr u32 kBroken = 0xFFFFFFFFu;

// Word 0 names the page; the rest follows from it, so a torn or misplaced page is seen.
std::vector<char> Image(u32 tag) {
    std::vector<char> bytes(kPage);
    for (u32 i = 0; i < kPage / 4; ++i) {
        const u32 v = i == 0 ? tag : tag * 2654435761u + i;
        std::memcpy(bytes.data() + 4 * i, &v, 4);
    }
    return bytes;
}

class Database : public CrashDatabase<PageFile> {
  public:
    explicit Database(std::string path)
        : CrashDatabase(
              std::move(path), kName,
              [](smart_ptr<I_File> file) { return smart_ptr<PageFile>(new PageFile(std::move(file), kPage)); }, {},
              [](PageFile& pages) { pages.InitOnOpen(); }) {}

    PageFile* Pages() const { return File(); }
};

// The tags of the logical pages in order; kBroken for a page that is not a whole image.
std::vector<u32> Observe(PageFile* pf) {
    std::vector<u32> tags;
    std::vector<char> bytes(kPage);
    for (u32 i = 1; i <= pf->get_LogicalPageCount(); ++i) {
        const u32 physical = pf->get_InventoryPage()->get_PhysicalPage(i);
        const u64 offset = pf->get_PageOffset(physical);
        if (offset == 0) {
            tags.push_back(kBroken);
            continue;
        }
        pf->Read(bytes.data(), offset, kPage);
        u32 tag = 0;
        std::memcpy(&tag, bytes.data(), 4);
        tags.push_back(bytes == Image(tag) ? tag : kBroken);
    }
    return tags;
}

constexpr u32 kSteps = 60;
// More pages than the cache holds, so dirty pages are evicted between flushes.
constexpr u32 kPopulated = 300;

// Inserts, deletes and physical swaps of pages, with a flush now and then.
class Workload : public FlushedStates<std::vector<u32>> {
  public:
    Workload(u64 seed, Database& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < kPopulated; ++i) Insert();
        Flush();
    }

    void Step() {
        const u32 op = static_cast<u32>(mRng() % 10);
        if (op == 0) {
            Flush();
        } else if (mTags.empty() || op < 6) {
            Insert();
        } else if (op < 9) {
            const u32 index = static_cast<u32>(1 + mRng() % mTags.size());
            mDb.Pages()->DeleteLogicalPage(index);
            mTags.erase(mTags.begin() + (index - 1));
        } else if (mTags.size() >= 2) {
            PageFile* pf = mDb.Pages();
            const u32 n = static_cast<u32>(mTags.size());
            const u32 a = pf->get_InventoryPage()->get_PhysicalPage(static_cast<u32>(1 + mRng() % n));
            const u32 b = pf->get_InventoryPage()->get_PhysicalPage(static_cast<u32>(1 + mRng() % n));
            if (a == b) return;
            const u32 scratch = pf->AppendPage();
            pf->MovePhysicalPage(a, scratch, false);
            pf->MovePhysicalPage(b, a, false);
            pf->MovePhysicalPage(scratch, b, false);
            pf->DeleteLastPhysicalPage();
        }
    }

  private:
    void Insert() {
        const u32 index = static_cast<u32>(1 + mRng() % (mTags.size() + 1));
        const u32 physical = mDb.Pages()->MakeNewLogicalPage(index);
        const auto image = Image(mNextTag);
        mDb.Pages()->Write(image.data(), mDb.Pages()->get_PageOffset(physical), kPage);
        mTags.insert(mTags.begin() + (index - 1), mNextTag++);
    }

    void Flush() {
        Flushed([this] { mDb.Flush(); }, mTags);
    }

    std::mt19937_64 mRng;
    Database& mDb;
    std::vector<u32> mTags;
    u32 mNextTag = 1;
};


void RunCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<Database, Workload>(disk, folder, {seed, 7, seed % 3 == 0, kSteps, "pages.zdb"});
    SCOPED_TRACE(crash.where);
    const std::vector<std::vector<u32>>& acceptable = crash.acceptable;
    const std::string path = folder + "/pages.zdb";

    Database db(path);
    try {
        db.Open();
    } catch (xException& e) {
        ADD_FAILURE() << "reopening after the crash failed: error " << std::hex << e.get_ErrorCode();
        return;
    }
    ASSERT_NE(db.Pages(), nullptr) << "the page file is gone";
    const std::vector<u32> seen = Observe(db.Pages());
    bool matched = false;
    for (const auto& state : acceptable) matched = matched || state == seen;
    auto show = [](const std::vector<u32>& tags) {
        std::string text;
        for (u32 t : tags) text += (t == kBroken ? std::string("?") : std::to_string(t)) + " ";
        return text;
    };
    std::string expected;
    for (const auto& state : acceptable) expected.append("{").append(show(state)).append("} ");
    EXPECT_TRUE(matched) << "the reopened page file holds {" << show(seen) << "}, not one of " << expected;
    EXPECT_TRUE(db.Pages()->Diagnose(nullptr, 0));
    db.Close();
}

// The kernel started with its smallest main cache, so the database's volumes are cached and
// the page file's pages are evicted while it works.
class KernelStarted {
  public:
    KernelStarted() { ZeloraInit(1048576); }
    ~KernelStarted() { ZeloraShutDown(); }
};

TEST(PageFileCrash, EveryCrashLeavesAFlushedPageFile) {
    KernelStarted kernel;
    CrashLoop loop;
    loop.iterations = 12;
    loop.maxFailures = 1;
    loop.Run([&](u64 seed) {
        ScratchFolder folder("zpagecrash");
        RunCrash(folder.path(), seed);
        return true;
    });
}

}  // namespace
}  // namespace brik::test
