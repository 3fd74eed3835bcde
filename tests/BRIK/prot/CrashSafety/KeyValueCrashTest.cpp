// A key-value store on embedded files of a database with its journal, short, long and compressed
// values inserted, replaced and deleted: after every simulated crash the store opens with exactly
// the pairs of a flushed state and passes its self-check.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "CrashLoop.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "ScratchFolder.h"
#include "StorageDriver.h"
#include "StoredTableKit.h"
#include "Structure/KeyValues/KeyValue_OnIndex.h"

namespace brik::test::kvcrash {
namespace {

constexpr u32 kSteps = 40;
constexpr u32 kIterations = 150;

using Pairs = std::map<std::string, std::vector<u8>>;  // key -> the variant's stored bytes

// The database the store asks for its storage and its index's file id.
class StoreDatabase : public FakeDatabase {
  public:
    using FakeDatabase::FakeDatabase;
    bool get_IsOpen() const override { return true; }
    char16_t get_KeyDelimiter() const override { return u':'; }
    u32 GetNextFileID(bool) override { return 1; }
    u32 GetNextKeyValueID(bool) override { return 1; }
};

struct Store {
    smart_ptr<StoreDatabase> db;
    smart_ptr<KeyValue_OnIndex> kv;

    void Attach(StorageDriver& driver, bool create, bool compressed) {
        db = smart_ptr<StoreDatabase>(new StoreDatabase(smart_ptr<I_DatabaseStorage>(driver.Storage())));
        kv = smart_ptr<KeyValue_OnIndex>(new KeyValue_OnIndex(smart_ptr<I_Database>(db.get()), 1, String("kv"), false));
        if (compressed) kv->put_Compressed(true);
        if (create)
            kv->Create();
        else
            kv->Open();
    }
    void Detach() {
        try {
            if (kv && kv->get_IsOpen()) kv->Close();
        } catch (...) {
        }
        kv = nullptr;
        db = nullptr;
    }
    Pairs ReadAll() {
        Pairs pairs;
        smart_ptr<I_KeyValueIterator> it = kv->CreateIterator();
        I_Value* key = nullptr;
        Value_Variant* value = nullptr;
        for (bool on = it->FirstVariant(&key, &value); on; on = it->NextVariant(&key, &value)) {
            const String keyText = key->get_String();
            const char* text = keyText.getBufferUtf8();
            std::vector<u8> bytes;
            if (!value->get_IsNull()) bytes.assign(value->begin(), value->begin() + value->get_ByteLength());
            pairs[text ? text : ""] = bytes;
        }
        return pairs;
    }
};

std::vector<u8> ValueBytes(std::mt19937_64& rng) {
    // Mostly short, now and then a chain of segments; some NULL.
    const u32 pick = static_cast<u32>(rng() % 10);
    if (pick == 0) return {};
    const u32 length = pick < 3 ? 4089 + static_cast<u32>(rng() % 9000) : 2 + static_cast<u32>(rng() % 200);
    std::vector<u8> bytes(length, static_cast<u8>('a' + rng() % 26));
    bytes[0] = static_cast<u8>(kTypeVarBinary);
    return bytes;
}

struct PairRun {
    Pairs flushed, current, candidate;
    bool inFlush = false;
    bool crashInFlush = false;
    Pairs beforeCrashedFlush;
};

void Work(StorageDriver& driver, Store& store, std::mt19937_64& rng, PairRun& run, const FaultDisk* disk, u32 steps) {
    for (u32 i = 0; i < steps && !(disk && disk->get_Crashed()); ++i) {
        if (rng() % 6 == 0) {
            run.candidate = run.current;
            run.inFlush = true;
            const bool before = disk && disk->get_Crashed();
            store.kv->Flush();
            driver.Flush();
            if (disk && !before && disk->get_Crashed()) {
                run.crashInFlush = true;
                run.beforeCrashedFlush = run.flushed;
            }
            run.flushed = run.candidate;
            run.inFlush = false;
            continue;
        }
        const std::string key = "k" + std::to_string(rng() % 12);
        smart_ptr<I_Value> keyValue = store.kv->MakeKey(String(key.c_str()));
        if (rng() % 4 == 0) {
            store.kv->Delete(keyValue);
            run.current.erase(key);
            continue;
        }
        const std::vector<u8> bytes = ValueBytes(rng);
        smart_ptr<Value_Variant_null> variant(new Value_Variant_null());
        if (bytes.empty())
            variant->put_IsNull(true);
        else
            variant->put_Data(bytes.data(), static_cast<u32>(bytes.size()));
        store.kv->UpsertVariant(keyValue, variant);
        run.current[key] = bytes;
    }
}

std::vector<Pairs> Acceptable(const PairRun& run) {
    if (run.inFlush) return {run.flushed, run.candidate};
    if (run.crashInFlush) return {run.beforeCrashedFlush, run.flushed};
    return {run.flushed};
}

StorageConfig ConfigFor(u64 seed) {
    StorageConfig c;
    c.mode = seed % 3 == 0 ? 1 : 4;
    c.segmentSize = seed % 2 ? 4096 : 32768;
    c.foreignByteOrder = seed % 5 == 0;
    return c;
}

bool Compressed(u64 seed) { return seed % 4 == 1; }

// A new store with a few steps of work made durable: the state a crash run starts from.
void CreateAndSettle(StorageDriver& driver, Store& store, std::mt19937_64& rng, PairRun& run, u64 seed) {
    driver.Create(ConfigFor(seed));
    store.Attach(driver, true, Compressed(seed));
    Work(driver, store, rng, run, nullptr, 5);
    store.kv->Flush();
    driver.Flush();
}

u64 CountChanges(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    disk.Install();
    StorageDriver driver(folder + "/kv.zdb");
    Store store;
    std::mt19937_64 rng(seed);
    PairRun run;
    CreateAndSettle(driver, store, rng, run, seed);
    const u64 start = disk.get_MutationCount();
    Work(driver, store, rng, run, nullptr, kSteps);
    const u64 changes = disk.get_MutationCount() - start;
    store.Detach();
    return changes;
}

TEST(CrashSafety, KeyValuePairsSurviveACleanClose) {
    ScratchFolder folder;
    const std::string path = folder / "clean.zdb";
    for (u64 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        PairRun run;
        {
            StorageDriver driver(path);
            driver.Create(ConfigFor(seed));
            Store store;
            store.Attach(driver, true, Compressed(seed));
            std::mt19937_64 rng(seed);
            Work(driver, store, rng, run, nullptr, kSteps);
            EXPECT_EQ(store.ReadAll(), run.current);
            store.kv->Flush();
            store.Detach();
            driver.Flush();
            driver.Close();
        }
        StorageDriver driver(path);
        driver.Open();
        Store store;
        store.Attach(driver, false, Compressed(seed));
        EXPECT_EQ(store.ReadAll(), run.current);
        EXPECT_TRUE(store.kv->Diagnose(static_cast<I_OStream*>(nullptr), 4));
        store.Detach();
        driver.Close();
    }
}

TEST(CrashSafety, KeyValuePairsSurviveEveryCrash) {
    ScratchFolder folder;
    const std::string path = folder / "kv.zdb";
    CrashLoop loop;
    loop.iterations = kIterations;
    loop.maxFailures = 3;
    loop.Run([&](u64 seed) {
        const u64 changes = CountChanges(folder.path(), seed);
        const u64 crashAt = 1 + std::mt19937_64(seed * 31 + 7)() % (changes + 1);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", crash at change " + std::to_string(crashAt));
        FaultDisk disk(folder.path() + "/", seed);
        disk.Install();
        std::vector<Pairs> acceptable;
        {
            StorageDriver driver(path);
            Store store;
            std::mt19937_64 rng(seed);
            PairRun run;
            CreateAndSettle(driver, store, rng, run, seed);
            run.flushed = run.current;
            disk.CrashAtOperation(crashAt);
            Work(driver, store, rng, run, &disk, kSteps);
            if (!disk.get_Crashed()) disk.CrashNow();
            acceptable = Acceptable(run);
            store.Detach();
            driver.Abandon();
        }
        disk.Restart();
        try {
            StorageDriver driver(path);
            driver.Open();
            Store store;
            store.Attach(driver, false, Compressed(seed));
            const Pairs found = store.ReadAll();
            bool match = false;
            for (const Pairs& expected : acceptable) match = match || found == expected;
            EXPECT_TRUE(match) << "not a flushed state: " << found.size() << " pairs";
            EXPECT_EQ(store.kv->get_PairCount(), found.size());
            EXPECT_TRUE(store.kv->Diagnose(static_cast<I_OStream*>(nullptr), 4));
            store.Detach();
            driver.Close();
        } catch (xException& e) {
            const String message = e.get_ErrorString();
            const char* text = message.getBufferUtf8();
            ADD_FAILURE() << "reopening after the crash failed: error " << std::hex << e.get_ErrorCode() << std::dec
                          << " " << (text ? text : "");
        }
        return true;
    });
}

}  // namespace
}  // namespace brik::test::kvcrash
