// Joins of 100,000 persons with 1,000,000 phones (ten each) over a 1:M binary link, by nested loops
// (a left outer join, which a binary link always runs that way; every person has phones, so its
// rows are the inner join's) and by the index walk the cost rule chooses for the inner join,
// against a hand-written hash join over the same keys. Links on values do not exist yet: the
// binary link stands in for one. After the runs: ms of each and their ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "FileLocks/FileLocks.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Nodes/Joins/Join.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Interfaces/I_TableStorage.h"

#include "CountTable.h"
#include "RatioReport.h"

namespace {

using namespace brik;
using bench::CountTable;

constexpr u32 kPhones = 1000000;
constexpr u32 kPersons = 100000;


struct Fixture {
    Fixture() {
        db = CreateDatabase(kStorage_RAM, false);
        persons = smart_ptr<CountTable>(new CountTable("Person", kPersons));
        phones = smart_ptr<CountTable>(new CountTable("Phone", kPhones));
        link = smart_ptr<Binary_Link_Imp>(new Binary_Link_1M(db, 1, String("owns"), persons.get(), phones.get(),
                                                             kOnDelete_SetNull, kStorage_RAM, true, 0));
        link->Create();
        keys.reserve(kPhones);
        for (REC_ID r = 1; r <= kPhones; ++r) {
            const REC_ID owner = r % kPersons + 1;
            link->LinkRecords({owner, r});
            keys.emplace_back(r, owner);
        }
        link->Flush();
    }
    ~Fixture() { link->ThrowOut(); }
    static RowSetPtr All(u32 n) {
        smart_ptr<BitSet> set(new BitSet(n + 1));
        for (REC_ID r = 1; r <= n; ++r) set->Append(r);
        return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
    }
    smart_ptr<I_Database> db;
    smart_ptr<CountTable> persons, phones;
    smart_ptr<Binary_Link_Imp> link;
    // (phone, its person's key) as the hash join reads them.
    std::vector<std::pair<REC_ID, REC_ID>> keys;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void RunJoin(benchmark::State& state, EJoinType type, const char* suffix) {
    Fixture& f = Shared();
    for (auto _ : state) {
        JoinPairs pairs;
        smart_ptr<TableOrAlias> p(new TableOrAlias(smart_ptr<I_Table>(f.persons.get())));
        smart_ptr<TableOrAlias> q(new TableOrAlias(smart_ptr<I_Table>(f.phones.get())));
        pairs.emplace_back(JoinOperand(p, Fixture::All(kPersons)), JoinOperand(q, Fixture::All(kPhones)),
                           smart_ptr<I_Link>(f.link.get()), type, kFromParentToChild);
        smart_ptr<Node_Explain> root(new Node_Explain());
        JoinContext context(std::move(pairs), nullptr, root.get());
        context.JoinRows();
        if (!context.mStorage || context.mStorage->get_RecordCount() != kPhones) state.SkipWithError("wrong row count");
        const std::string text(root->mSteps.empty() ? "" : root->mSteps[0]->mAction.getBufferUtf8());
        if (text.find(suffix) == std::string::npos) state.SkipWithError("other strategy");
    }
}

void BM_NestedLoops(benchmark::State& state) { RunJoin(state, kLeftOuterJoin, "(Nested Loops)"); }
void BM_SortMerge(benchmark::State& state) { RunJoin(state, kInnerJoin, "(Sort Merge)"); }

void BM_HashJoin(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        std::unordered_set<REC_ID> build;
        build.reserve(kPersons);
        for (REC_ID r = 1; r <= kPersons; ++r) build.insert(r);
        std::vector<std::pair<REC_ID, REC_ID>> rows;
        rows.reserve(kPhones);
        for (const auto& [phone, owner] : f.keys)
            if (build.count(owner)) rows.emplace_back(owner, phone);
        if (rows.size() != kPhones) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows.data());
    }
}

BENCHMARK(BM_HashJoin)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NestedLoops)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortMerge)->Unit(benchmark::kMillisecond)->Iterations(3);

void Summary(zbench::RunTimes& ms) {
    std::printf("\n");
    std::printf("nested loops %.1f ms, hash join %.1f ms, ratio %.2f\n", ms["BM_NestedLoops"], ms["BM_HashJoin"],
                zbench::Ratio(ms, "BM_NestedLoops", "BM_HashJoin"));
    std::printf("sort merge %.1f ms, hash join %.1f ms, ratio %.2f\n", ms["BM_SortMerge"], ms["BM_HashJoin"],
                zbench::Ratio(ms, "BM_SortMerge", "BM_HashJoin"));
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
