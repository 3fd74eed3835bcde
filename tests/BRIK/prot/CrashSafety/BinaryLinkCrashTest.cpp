// Binary links of every kind on a database storage with its journal: pairs linked, unlinked, set
// in order and links dropped and made again, flushed now and then; after every simulated crash
// the links reopen to exactly the pairs of a flushed state and pass their self-check.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "../LogicalFile/CrashDatabase.h"
#include "../Structure/Links/BinaryLinkKit.h"
#include "CrashLoop.h"
#include "FaultDisk.h"
#include "ScratchFolder.h"
#include "StorageDriver.h"

namespace brik::test {
namespace binarylinkcrash {

using binlinktest::DiskDatabase;
using binlinktest::Kind;
using Pairs = std::set<std::pair<REC_ID, REC_ID>>;
using State = std::vector<Pairs>;  // one per link, in kKinds order

constexpr Kind kKinds[] = {Kind::k11, Kind::k1M, Kind::kM1, Kind::kMM, Kind::k1M_Ordered, Kind::kMM_Ordered};
constexpr size_t kLinkCount = sizeof(kKinds) / sizeof(kKinds[0]);
constexpr u32 kRecords = 40;
constexpr u32 kSteps = 40;
constexpr u32 kIterations = 80;

struct Links {
    smart_ptr<DiskDatabase> db;
    std::vector<smart_ptr<Binary_Link_Imp>> links;

    void Attach(StorageDriver& driver, I_Table* left, I_Table* right, bool create) {
        db = smart_ptr<DiskDatabase>(new DiskDatabase(smart_ptr<I_DatabaseStorage>(driver.Storage())));
        for (size_t i = 0; i < kLinkCount; ++i) {
            links.push_back(binlinktest::MakeLink(kKinds[i], db.get(), static_cast<u32>(i + 1), left, right));
            if (create)
                links.back()->Create();
            else
                links.back()->Open();
        }
    }
    void Flush(StorageDriver& driver) {
        for (auto& link : links) link->Flush();
        driver.Flush();
    }
    // What a crashed run leaves: every failure swallowed, nothing kept.
    void Detach() {
        for (auto& link : links) {
            try {
                link->Close();
            } catch (...) {
            }
        }
        links.clear();
        db = nullptr;
    }
};

Pairs PairsOf(Binary_Link_Imp& link) { return binlinktest::PairsOf(link, kRecords); }

// The pairs the links hold now, and the flushed states a crash may leave.
class LinkRun : public FlushedStates<State> {
  public:
    void Flush(StorageDriver& driver, Links& links) {
        Flushed([&] { links.Flush(driver); }, current);
    }

    State current = State(kLinkCount);
};

void Work(StorageDriver& driver, Links& links, std::mt19937_64& rng, LinkRun& run, const FaultDisk* disk, u32 steps) {
    for (u32 i = 0; i < steps && !(disk && disk->get_Crashed()); ++i) {
        const size_t n = rng() % kLinkCount;
        Binary_Link_Imp& link = *links.links[n];
        Pairs& model = run.current[n];
        const u32 what = static_cast<u32>(rng() % 12);
        if (what == 0) {
            run.Flush(driver, links);
        } else if (what == 1) {
            // Dropped and made again: empty.
            link.ThrowOut();
            link.Create();
            model.clear();
        } else if (what == 2 && link.get_IsOrdered()) {
            const REC_ID record = 1 + static_cast<REC_ID>(rng() % kRecords);
            smart_ptr<ArraySet> list(new ArraySet(4));
            for (u32 k = static_cast<u32>(rng() % 4); k > 0; --k) list->Append(1 + static_cast<REC_ID>(rng() % kRecords));
            try {
                binlinktest::Ordered(&link)->LinkRecordsInOrder(record, list);
            } catch (xException&) {
                continue;  // a record of the list taken by another one: nothing changed
            }
            for (auto it = model.begin(); it != model.end();)
                it = it->first == record ? model.erase(it) : std::next(it);
            smart_ptr<I_SetIterator> li = list->MakeNewIterator();
            for (REC_ID r = li->FirstItem(); r != 0; r = li->NextItem()) model.emplace(record, r);
        } else if (what < 6 && !model.empty()) {
            auto it = model.begin();
            std::advance(it, static_cast<long>(rng() % model.size()));
            link.UnlinkRecords(LinkedPair{it->first, it->second});
            model.erase(it);
        } else {
            const LinkedPair pair{1 + static_cast<REC_ID>(rng() % kRecords), 1 + static_cast<REC_ID>(rng() % kRecords)};
            try {
                link.LinkRecords(pair);
                model.emplace(pair.left, pair.right);
            } catch (xException& e) {
                // Refusals leave the link as it was.
                if (e.get_ErrorCode() != ERR_LINK_POWER_VIOLATION && e.get_ErrorCode() != ERR_LINKED_RECORDS_ALREADY_LINKED)
                    throw;
            }
        }
    }
}

StorageConfig ConfigFor(u64 seed) {
    StorageConfig c;
    c.mode = seed % 3 == 0 ? 1 : 4;
    c.segmentSize = seed % 2 ? 4096 : 32768;
    c.foreignByteOrder = seed % 5 == 0;
    return c;
}

struct Tables {
    binlinktest::HooksInstalled hooks;
    smart_ptr<binlinktest::TestTable> left{new binlinktest::TestTable("Left", 1, kRecords)};
    smart_ptr<binlinktest::TestTable> right{new binlinktest::TestTable("Right", 2, kRecords)};
};

u64 CountChanges(const std::string& folder, u64 seed) {
    Tables tables;
    FaultDisk disk(folder + "/", seed);
    disk.Install();
    StorageDriver driver(folder + "/links.zdb");
    driver.Create(ConfigFor(seed));
    Links links;
    links.Attach(driver, tables.left.get(), tables.right.get(), true);
    std::mt19937_64 rng(seed);
    LinkRun run;
    Work(driver, links, rng, run, nullptr, 10);
    links.Flush(driver);
    const u64 start = disk.get_MutationCount();
    Work(driver, links, rng, run, nullptr, kSteps);
    const u64 changes = disk.get_MutationCount() - start;
    links.Detach();
    driver.Abandon();
    return changes;
}

TEST(CrashSafety, BinaryLinksReopenToAFlushedState) {
    ScratchFolder folder;
    const std::string path = folder / "links.zdb";
    CrashLoop loop;
    loop.iterations = kIterations;
    loop.maxFailures = 3;
    loop.Run([&](u64 seed) {
        const u64 changes = CountChanges(folder.path(), seed);
        const u64 crashAt = 1 + std::mt19937_64(seed * 31 + 7)() % (changes + 1);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", crash at change " + std::to_string(crashAt));
        Tables tables;
        FaultDisk disk(folder.path() + "/", seed);
        disk.Install();
        std::vector<State> acceptable;
        {
            StorageDriver driver(path);
            driver.Create(ConfigFor(seed));
            Links links;
            links.Attach(driver, tables.left.get(), tables.right.get(), true);
            std::mt19937_64 rng(seed);
            LinkRun run;
            Work(driver, links, rng, run, nullptr, 10);
            run.Flush(driver, links);
            run.WatchCrashes(&disk);
            disk.CrashAtOperation(crashAt);
            Work(driver, links, rng, run, &disk, kSteps);
            if (!disk.get_Crashed()) disk.CrashNow();
            acceptable = run.Acceptable();
            links.Detach();
            driver.Abandon();
        }
        disk.Restart();
        bool matched = false;
        try {
            StorageDriver driver(path);
            driver.Open();
            Links links;
            links.Attach(driver, tables.left.get(), tables.right.get(), false);
            State found;
            for (auto& link : links.links) found.push_back(PairsOf(*link));
            for (const State& expected : acceptable) matched = matched || found == expected;
            EXPECT_TRUE(matched) << "the pairs are not those of a flushed state";
            for (size_t i = 0; i < kLinkCount; ++i)
                EXPECT_TRUE(links.links[i]->Diagnose(nullptr, kVerbose_None)) << binlinktest::KindName(kKinds[i]);
            links.Detach();
            driver.Close();
        } catch (xException& e) {
            const String message = e.get_ErrorString();
            const char* text = message.getBufferUtf8();
            ADD_FAILURE() << "reopening after the crash failed: error " << std::hex << e.get_ErrorCode() << std::dec
                          << " " << (text ? text : "");
        }
        return matched;
    });
}

}  // namespace binarylinkcrash
}  // namespace brik::test
