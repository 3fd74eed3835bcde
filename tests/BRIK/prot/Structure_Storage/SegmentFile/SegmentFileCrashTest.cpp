// Simulated power cuts while records are written to a segment file of a database: after the
// journal's playback the file holds exactly the records of a flushed state, and is sound.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "AbandonStorage.h"
#include "FaultDisk.h"
#include "Files/Location.h"
#include "Interfaces/I_Volume.h"
#include "RollbackJournal/RollbackJournal.h"
#include "CrashLoop.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"
#include "SegmentFileKit.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik {
namespace {

using segtest::Pattern;
using segtest::ReadAll;

// With the kernel started a database's volumes get the process's page caches, which hand the
// journal the old image of every page before it first changes.
class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ZeloraInit(1048576); }
    void TearDown() override { ZeloraShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const kKernel = ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

constexpr u32 kSize = 512;
constexpr u64 kName = 0x0000000700000064ull;  // table 100, kind 7
constexpr u32 kSteps = 40;

using Records = std::map<u32, std::pair<u32, u32>>;  // id -> (length, pattern seed)

// A database's storage and journal run the way the database object runs them, with one segment
// file in its BLOB volume.
struct Db {
    explicit Db(std::string p) : path(std::move(p)) {}
    ~Db() { Abandon(); }

    void Create(u32 volumeSegment, bool foreign) {
        storage = smart_ptr<DbStorage>(new DbStorage(nullptr, 1));
        storage->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
        storage->put_Mode(4);
        storage->put_SegmentSize(volumeSegment);
        storage->put_IsForeignByteOrder(foreign);
        storage->Create();
        journal = StartJournal(CreateRollbackJournal(storage.get()));
        file = storage->get_Volume(kSlotBlobs)->CreateEmbeddedFile(kName);
        seg = smart_ptr<SegmentFile>(new SegmentFile(file, kSize, String(u"T.blob")));
        seg->Create();
    }
    void Open() {
        storage = smart_ptr<DbStorage>(new DbStorage(nullptr, 1));
        storage->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
        storage->Open();
        smart_ptr<RollbackJournal> j = CreateRollbackJournal(storage.get());
        if (RestoreFromJournal(j.get())) {
            for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot)
                if (storage->IsOwnVolume(slot)) storage->get_Volume(slot)->Reload();
        }
        journal = StartJournal(j);
        file = storage->get_Volume(kSlotBlobs)->CreateEmbeddedFile(kName);
        seg = smart_ptr<SegmentFile>(new SegmentFile(file, 4096, String(u"T.blob")));
        seg->Open();
    }
    void Flush() {
        seg->Flush();
        FlushDatabaseStorage(storage.get(), journal.get());
    }
    void Close() {
        seg->Close();
        seg = nullptr;
        file = nullptr;
        StopJournal(journal.get());
        journal = nullptr;
        storage->Close();
        storage = nullptr;
    }
    // What is left of a crashed run, dropped with every failure swallowed.
    void Abandon() {
        try {
            if (seg) seg->Close();
        } catch (...) {
        }
        seg = nullptr;
        file = nullptr;
        test::AbandonStorage(storage, journal);
    }

    std::string path;
    smart_ptr<DbStorage> storage;
    smart_ptr<RollbackJournal> journal;
    smart_ptr<I_File> file;
    smart_ptr<SegmentFile> seg;
};

// Random record operations with flushes; stops at the crash and says which states may survive.
struct Workload {
    Workload(u64 seed, Db& d) : rng(seed), db(d) {}

    void Populate() {
        for (int i = 0; i < 4; ++i) New();
        db.Flush();
        flushed = current;
    }
    void New() {
        const u32 length = Length();
        const u32 seed = nextSeed++;
        const auto data = Pattern(length, seed);
        current[db.seg->WriteRecord(data.data(), length, 0)] = {length, seed};
    }
    u32 Length() { return rng() % 3 == 0 ? u32(rng() % 40) : u32(rng() % (8 * (kSize - 36))); }
    u32 Pick() {
        auto it = current.begin();
        std::advance(it, rng() % current.size());
        return it->first;
    }
    // Runs until the steps end or the disk crashes; answers the acceptable states.
    std::vector<Records> Run(const test::FaultDisk* disk) {
        for (u32 i = 0; i < kSteps && !(disk && disk->get_Crashed()); ++i) {
            const u32 op = static_cast<u32>(rng() % 100);
            if (current.empty() || op < 40) {
                New();
            } else if (op < 65) {
                const u32 id = Pick();
                const u32 length = Length();
                const u32 seed = nextSeed++;
                const auto data = Pattern(length, seed);
                current.erase(id);
                current[db.seg->WriteRecord(data.data(), length, id)] = {length, seed};
            } else if (op < 85) {
                const u32 id = Pick();
                db.seg->DeleteRecord(id);
                current.erase(id);
            } else if (op < 88) {
                db.seg->CutDeletedTail();
            } else {
                db.Flush();
                if (disk && disk->get_Crashed()) return {flushed, current};
                flushed = current;
            }
        }
        return {flushed};
    }

    std::mt19937_64 rng;
    Db& db;
    Records current;
    Records flushed;
    u32 nextSeed = 1;
};

// Empty when the file holds exactly these records and is sound, else what is wrong.
std::string Mismatch(SegmentFile& seg, const Records& records) {
    try {
        std::vector<u32> ids;
        for (const auto& [id, v] : records) {
            if (id > seg.get_SegmentCount() || seg.get_RecordLength(id) != v.first) return "length of " + std::to_string(id);
            if (ReadAll(seg, id) != Pattern(v.first, v.second)) return "bytes of " + std::to_string(id);
            ids.push_back(id);
        }
        const auto report = segtest::Check(seg, ids);
        if (!report.ok || report.text.find("WARNING") != std::string::npos) return report.text;
    } catch (xException& e) {
        return segtest::ToStd(e.get_ErrorString());
    }
    return std::string();
}

TEST(SegmentFileCrash, EveryCrashLeavesTheRecordsOfAFlushedState) {
    test::ScratchFolder folder("zsegcrash");
    test::CrashLoop loop;
    loop.iterations = 12;
    loop.maxFailures = 3;
    loop.Run([&](u64 seed) {
        const u32 volumeSegment = seed % 2 ? 4096 : 32768;
        const bool foreign = seed % 3 == 0;
        // The workload's disk changes when nothing crashes, to place the crash among them.
        u64 changes = 0;
        {
            test::FaultDisk disk(folder.path() + "/", seed);
            disk.Install();
            Db db(folder.path() + "/db.zdb");
            db.Create(volumeSegment, foreign);
            Workload w(seed, db);
            w.Populate();
            const u64 start = disk.get_MutationCount();
            w.Run(nullptr);
            db.Close();
            changes = disk.get_MutationCount() - start;
        }
        std::mt19937_64 pick(seed * 0x9E3779B97F4A7C15ull);
        const u64 crashAt = 1 + pick() % (changes + 1);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", crash at change " + std::to_string(crashAt) + " of " +
                     std::to_string(changes));

        test::FaultDisk disk(folder.path() + "/", seed);
        disk.Install();
        std::vector<Records> acceptable;
        {
            Db db(folder.path() + "/db.zdb");
            db.Create(volumeSegment, foreign);
            Workload w(seed, db);
            w.Populate();
            disk.CrashAtOperation(crashAt);
            acceptable = w.Run(&disk);
            if (!disk.get_Crashed()) disk.CrashNow();
            db.Abandon();
        }
        disk.Restart();

        Db db(folder.path() + "/db.zdb");
        try {
            db.Open();
        } catch (xException& e) {
            ADD_FAILURE() << "reopening after the crash failed: " << segtest::ToStd(e.get_ErrorString());
            return false;
        }
        std::string why;
        bool matched = false;
        for (const Records& r : acceptable) {
            const std::string m = Mismatch(*db.seg, r);
            matched = matched || m.empty();
            why += m + " | ";
        }
        EXPECT_TRUE(matched) << why;

        if (!matched) return false;
        // The recovered file keeps working across a clean close.
        try {
            const auto data = Pattern(3000, 77);
            const u32 id = db.seg->WriteRecord(data.data(), 3000, 0);
            db.Close();
            db.Open();
            EXPECT_EQ(ReadAll(*db.seg, id), data);
            db.Close();
        } catch (xException& e) {
            ADD_FAILURE() << "the recovered file failed: " << segtest::ToStd(e.get_ErrorString());
        }
        return true;
    });
}

}  // namespace
}  // namespace brik
