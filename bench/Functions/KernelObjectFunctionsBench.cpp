// nextval through its function node against the sequence's own NextValue, and count_linked per row
// through its node against the link's CountLinked, over a kernel database in memory (1,000 owners
// with 10 linked items each). After the runs: ns per read of each pair and their ratio.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure/Tables/Sequence.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"

#include "RatioReport.h"

namespace {

using namespace brik;

constexpr u32 kOwners = 1000;
constexpr u32 kItemsPerOwner = 10;
constexpr u32 kReads = 100000;

struct World {
    World() : db(CreateDatabase(kStorage_RAM, false)) {
        auto* imp = dynamic_cast<Database_imp*>(db.get());
        sequence = smart_ptr<Sequence>(new Sequence(db.get(), String("s"), 1, false, true, 0, i64{1} << 62, 1, false, 0));
        imp->RegisterSequence(sequence.get());
        owners = MakeTable(*imp, "owners");
        items = MakeTable(*imp, "items");
        link = smart_ptr<Binary_Link_Imp>(new Binary_Link_1M(db, 2, String("L"), owners.get(), items.get(),
                                                             kOnDelete_SetNull, kStorage_RAM, true, kLinkStorage_Ordinary));
        link->Create();
        imp->RegisterLink(link.get());
        for (u32 o = 1; o <= kOwners; ++o) owners->AddRecord();
        for (u32 o = 1; o <= kOwners; ++o)
            for (u32 i = 0; i < kItemsPerOwner; ++i) link->LinkRecords({o, items->AddRecord()});
    }

    static smart_ptr<Table> MakeTable(Database_imp& imp, const char* name) {
        smart_ptr<I_Table> made = imp.MakeNewTable(String(name), kTblPermanent, kStorage_RAM, 0);
        smart_ptr<Table> table(dynamic_cast<Table*>(made.get()));
        if (!table) throw std::logic_error("not a table object");
        if (!table->get_TableStorage()->get_IsOpen()) table->get_TableStorage()->Create();
        table->CreateField(String("v"), kTypeLong, 0, nullptr);
        return table;
    }

    smart_ptr<ENode_Func> Prepared(const char* name, std::initializer_list<I_ENode*> arguments) {
        smart_ptr<FuncArgs> args(new FuncArgs(3));
        for (I_ENode* argument : arguments) args->AddItem(argument);
        smart_ptr<ENode_Func> node = MakeFunction(name, args);
        Environment env(db, nullptr, nullptr);
        env.mTables = smart_ptr<TablesInScope>(new TablesInScope());
        env.mTables->AddItem(new TableOrAlias(smart_ptr<I_Table>(owners.get())));
        node->Preprocess(env);
        return node;
    }

    smart_ptr<I_Database> db;
    smart_ptr<Sequence> sequence;
    smart_ptr<Table> owners;
    smart_ptr<Table> items;
    smart_ptr<Binary_Link_Imp> link;
};

// Made on first use, dropped by the summary while the kernel still runs.
std::unique_ptr<World> gWorld;

World& TheWorld() {
    if (!gWorld) gWorld = std::make_unique<World>();
    return *gWorld;
}

void BM_NextValNode(benchmark::State& state) {
    World& w = TheWorld();
    smart_ptr<ENode_Func> next = w.Prepared("nextval", {new ENode_Str("s")});
    for (auto _ : state) {
        i64 sum = 0;
        for (REC_ID r = 1; r <= kReads; ++r) sum += next->get_LLong(r);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_NextValSequence(benchmark::State& state) {
    I_Sequence& sequence = *TheWorld().sequence;
    for (auto _ : state) {
        i64 sum = 0;
        for (u32 i = 0; i < kReads; ++i) sum += sequence.NextValue();
        benchmark::DoNotOptimize(sum);
    }
}

void BM_CountLinkedNode(benchmark::State& state) {
    World& w = TheWorld();
    smart_ptr<ENode_Func> count = w.Prepared(
        "count_linked", {new ENode_Field_Desc(String("owners")), new ENode_Field_Desc(String("L"))});
    for (auto _ : state) {
        i64 sum = 0;
        for (u32 i = 0; i < kReads; ++i) sum += count->get_Long(i % kOwners + 1);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_CountLinkedLink(benchmark::State& state) {
    World& w = TheWorld();
    smart_ptr<const I_Table> owners(w.owners.get()), items(w.items.get());
    for (auto _ : state) {
        i64 sum = 0;
        for (u32 i = 0; i < kReads; ++i) sum += w.link->CountLinked(i % kOwners + 1, owners, items, kFromParentToChild);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_NextValNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextValSequence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLinkedNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLinkedLink)->Unit(benchmark::kMillisecond);

void Summary(zbench::RunTimes& ms) {
    gWorld.reset();
    zbench::PrintNsPerRead(ms, {{"BM_NextValNode", "BM_NextValSequence"}, {"BM_CountLinkedNode", "BM_CountLinkedLink"}},
                           kReads);
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
