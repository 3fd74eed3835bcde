// Simulated power cuts while a byte index of a database changes: after every crash the reopened
// index holds exactly a flushed state and passes its self-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../LogicalFile/CrashDatabase.h"
#include "ByteKit.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"

namespace brik::test {
namespace {

using byte_test::Byte;
using byte_test::ByteModel;

constexpr u64 kByteCrashIndexName = 0x0007000200000071ull;
constexpr u32 kByteCrashSteps = 40;
// Groups filling more pages than the kernel's smallest cache holds, so dirty pages are evicted
// between flushes.
constexpr u32 kBulkValues = 100;
constexpr u32 kBulkRecords = 2700;

class ByteIndexDatabase : public CrashDatabase<Index_Byte> {
  public:
    explicit ByteIndexDatabase(std::string path)
        : CrashDatabase(std::move(path), kByteCrashIndexName, [](smart_ptr<I_File> file) {
              Value_byte key(0);
              return smart_ptr<Index_Byte>(new Index_Byte(&key, nullptr, std::move(file), 3, String("crashByte")));
          }) {}

    Index_Byte* Index() const { return File(); }
};

using ByteState = std::vector<std::pair<u32, REC_ID>>;

ByteState StateOf(const ByteModel& model) {
    ByteState state;
    for (const auto& [v, ids] : model)
        for (REC_ID r : ids) state.emplace_back(v, r);
    return state;
}

class ByteIndexWorkload : public FlushedStates<ByteState> {
  public:
    ByteIndexWorkload(u64 seed, ByteIndexDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        // Built in value order through the iterator, as a bulk build does.
        Index_Byte* index = mDb.Index();
        smart_ptr<I_IndexIterator> it = index->CreateIterator();
        auto* builder = static_cast<Index_Byte_Iterator*>(it.get());
        for (u32 k = 0; k < kBulkValues; ++k) {
            const u32 v = 2 * k + 20;
            builder->AppendValue(Byte(v).get(), kBulkRecords);
            for (u32 i = 0; i < kBulkRecords; ++i) {
                builder->AppendRecID(mNext);
                mModel[v].insert(mNext++);
            }
        }
        index->AddToRecordCount(static_cast<i32>(kBulkValues * kBulkRecords));
        index->AddValueCount(static_cast<i32>(kBulkValues));
        Flush();
    }

    void Step() {
        const u32 op = static_cast<u32>(mRng() % 10);
        if (op == 0) {
            Flush();
            return;
        }
        const u32 batch = 1 + static_cast<u32>(mRng() % 40);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 6 || mModel.empty())
                Insert();
            else
                Remove();
        }
    }

  private:
    void Insert() {
        // A stored value or a new one; a record id from anywhere, stored already now and then.
        const u32 v = static_cast<u32>(mRng() % 2 == 0 ? 20 + 2 * (mRng() % kBulkValues) : mRng() % 256);
        const REC_ID r = mRng() % 8 == 0 ? static_cast<REC_ID>(1 + mRng() % (mNext - 1)) : mNext++;
        mDb.Index()->AddRecord(Byte(v).get(), r);
        mModel[v].insert(r);
    }

    void Remove() {
        auto group = mModel.lower_bound(static_cast<u32>(mRng() % 256));
        if (group == mModel.end()) group = mModel.begin();
        auto it = group->second.lower_bound(static_cast<REC_ID>(mRng() % mNext));
        if (it == group->second.end()) it = group->second.begin();
        mDb.Index()->DeleteRecord(Byte(group->first).get(), *it);
        group->second.erase(it);
        if (group->second.empty()) mModel.erase(group);
    }

    void Flush() {
        Flushed([this] { mDb.Flush(); }, StateOf(mModel));
    }

    std::mt19937_64 mRng;
    ByteIndexDatabase& mDb;
    ByteModel mModel;
    REC_ID mNext = 1;
};

// The index's pairs in walk order.
ByteState Walk(Index_Byte& index) {
    ByteState pairs;
    smart_ptr<I_IndexIterator> it = index.CreateIterator();
    smart_ptr<I_Value> value = Byte(0);
    bool starts = true;
    for (REC_ID id = it->First(); id != 0; id = it->Next(&starts)) {
        it->GetValue(value.get());
        pairs.emplace_back(value->get_Byte(), id);
    }
    return pairs;
}

void RunByteIndexCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<ByteIndexDatabase, ByteIndexWorkload>(
        disk, folder, {seed, 13, seed % 3 == 0, kByteCrashSteps, "byte.zdb"});
    SCOPED_TRACE(crash.where);

    ByteIndexDatabase db(folder + "/byte.zdb");
    if (!ReopenAfterCrash(db)) return;
    const ByteState seen = Walk(*db.Index());
    const ByteState* matched = nullptr;
    for (const ByteState& state : crash.acceptable)
        if (state == seen) matched = &state;
    EXPECT_NE(matched, nullptr) << "the reopened index holds " << seen.size() << " pairs, not a flushed state";
    if (matched) {
        ByteModel model;
        REC_ID highest = 1;
        for (const auto& [v, r] : *matched) {
            model[v].insert(r);
            highest = std::max(highest, r);
        }
        EXPECT_EQ(byte_test::CompareWithModel(db.Index(), model, highest), "");
    }
    EXPECT_TRUE(db.Index()->Diagnose(nullptr, 0));
    db.Close();
}

TEST(ByteIndexCrash, EveryCrashLeavesAFlushedIndex) {
    RunCrashSeeds("zbytecrash", 8, [](const std::string& folder, u64 seed) { RunByteIndexCrash(folder, seed); });
}

}  // namespace
}  // namespace brik::test
