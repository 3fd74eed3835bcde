// Simulated power cuts while a hash index of a database changes: after every crash the reopened
// index answers exactly a flushed state and passes its self-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "HashKit.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"

namespace brik::test {
namespace {

constexpr u64 kHashIndexName = 0x0007000600000084ull;

using HashPair = std::pair<std::u16string, REC_ID>;
using HashState = std::vector<HashPair>;

// Record ids are never reused and their values never change: one field serves every state.
smart_ptr<index_test::FakeField>& HashCrashField() {
    static smart_ptr<index_test::FakeField> field(new index_test::FakeField);
    return field;
}

class HashDatabase : public CrashDatabase<Index_Hash> {
  public:
    explicit HashDatabase(std::string path)
        : CrashDatabase(std::move(path), kHashIndexName, [](smart_ptr<I_File> file) {
              return index_test::NewHash(std::move(file), HashCrashField().get(), false);
          }) {}

    Index_Hash* Index() const { return File(); }
};

std::u16string HashText(u32 n) {
    if (n % 50 == 0) return index_test::kTwinA;
    if (n % 50 == 1) return index_test::kTwinB;
    const std::string s = "h" + std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

constexpr u32 kHashSteps = 40;
// A start of a few hundred pages, so a flush writes many of them and a cut falls inside one.
constexpr u32 kHashLoaded = 50000;
constexpr u32 kHashTexts = 60000;

class HashWorkload : public FlushedStates<HashState> {
  public:
    HashWorkload(u64 seed, HashDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < kHashLoaded; ++i) Insert();
        Flush();
    }

    void Step() {
        const u32 op = Below(10);
        if (op == 0) {
            Flush();
            return;
        }
        const u32 batch = 1 + Below(60);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 6 || mModel.empty())
                Insert();
            else
                Remove();
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }

    void Insert() {
        const std::u16string text = HashText(Below(kHashTexts));
        HashCrashField()->values[mNext] = text;
        mDb.Index()->AddRecord(index_test::Text(text).get(), mNext);
        mModel.emplace(text, mNext++);
    }

    void Remove() {
        auto it = mModel.lower_bound(HashPair{HashText(Below(kHashTexts)), 0});
        if (it == mModel.end()) it = mModel.begin();
        mDb.Index()->DeleteRecord(index_test::Text(it->first).get(), it->second);
        mModel.erase(it);
    }

    void Flush() { Flushed([this] { mDb.Flush(); }, HashState(mModel.begin(), mModel.end())); }

    std::mt19937_64 mRng;
    HashDatabase& mDb;
    std::set<HashPair> mModel;
    REC_ID mNext = 1;
};

void RunHashCrash(const std::string& folder, u64 seed) {
    HashCrashField()->values.clear();
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<HashDatabase, HashWorkload>(disk, folder, {seed, 29, seed % 2 == 1, kHashSteps, "hash.zdb"});
    SCOPED_TRACE(crash.where);

    HashDatabase db(folder + "/hash.zdb");
    if (!ReopenAfterCrash(db)) return;
    // The index has no walk of its own: every text of any acceptable state is searched.
    std::set<std::u16string> texts;
    for (const HashState& state : crash.acceptable)
        for (const HashPair& p : state) texts.insert(p.first);
    HashState seen;
    for (const std::u16string& text : texts) {
        for (REC_ID r : index_test::Ids(db.Index()->FindAsArraySet(index_test::Text(text).get(), 0xFFFFFFFFu)))
            seen.emplace_back(text, r);
    }
    std::sort(seen.begin(), seen.end());
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened index answers " << seen.size() << " pairs, not one of the flushed states";
    EXPECT_EQ(db.Index()->get_RecordCount(), seen.size());
    EXPECT_TRUE(db.Index()->Diagnose(nullptr, 0));
    db.Close();
}

TEST(HashCrash, EveryCrashLeavesAFlushedIndex) {
    RunCrashSeeds("zhashcrash", 6, [](const std::string& folder, u64 seed) { RunHashCrash(folder, seed); });
}

}  // namespace
}  // namespace brik::test
