// Result tables: the walk over an indirect table of 1,000,000 rows (FirstRecord/NextRecord and one
// field read) against the same walk over its base table; and the per-statement monitoring check of
// a database not monitored (one word compare) against a monitored one (the check and the statistics
// row update of the statement).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "../../tests/support/TableTestKit.h"
#include "RatioReport.h"
#include "Services/Seams/ConstraintFactory.h"
#include "Structure/Tables/Constraints.h"
#include "Structure/Tables/QueryStatistics.h"
#include "Structure/Tables/Table_Indirect.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kRows = 1000000;
constexpr u32 kStatements = 10000;

class BenchDatabase : public TableTestDatabase {
  public:
    smart_ptr<I_Table> CreateTable(const String& name, u32 kind, u32, u32) override {
        smart_ptr<Table> t(new Table(this, name, ++mNextID, kind, kTableStorage_RAM, kStorageSeparate));
        t->get_TableStorage()->Create();
        tables.push_back(t);
        return smart_ptr<I_Table>(t.get());
    }
    void DropTable(smart_ptr<I_Table> table) override {
        if (I_TableStorage* storage = table->get_TableStorage()) storage->ThrowOut();
        tables.erase(std::remove_if(tables.begin(), tables.end(), [&](const smart_ptr<Table>& t) { return t.get() == table.get(); }),
                     tables.end());
    }
    smart_ptr<I_Table> get_Table(const String& name) const override {
        for (const smart_ptr<Table>& t : tables)
            if (t->get_Name().caseCompare(name) == 0) return smart_ptr<I_Table>(t.get());
        return nullptr;
    }
    std::vector<smart_ptr<Table>> tables;

  private:
    u32 mNextID = 100;
};

smart_ptr<I_Constraint> MakeIndex(I_Table* table, const String& name, u32, i32 level, bool temporary,
                                  smart_ptr<I_PropertyContainer> properties) {
    smart_ptr<I_Property> p = properties ? properties->get_Property(1) : nullptr;
    smart_ptr<I_Constraint> c(
        new Constraint_Index(name, level, temporary, p ? dynamic_cast<I_Field*>(p->get_I_Unknown().get()) : nullptr));
    dynamic_cast<Table*>(table)->AddConstraint(c.get());
    return c;
}

struct Walks {
    Walks() {
        db = smart_ptr<BenchDatabase>(new BenchDatabase());
        base = MakeMemoryTable(db.get(), "base", 40);
        n = FieldImp(base->CreateField(String("n"), 8, 0, nullptr));
        for (u32 i = 1; i <= kRows; ++i)
            AddThroughBuffer(*base, [&] { n->get_Value(kForAdd)->put_Long(static_cast<i32>(i)); });
        indirect = smart_ptr<Table_Indirect>(
            new Table_Indirect(smart_ptr<I_TableEx>(base.get()), 0xFFFFFF00u, kStorageIndirectArraySet));
        column = AddIndirectColumn(indirect.get(), n, String());
        SelectRecords(indirect.get(), false, nullptr);
    }
    ~Walks() {
        column = nullptr;
        indirect = nullptr;
        base = nullptr;
        db = nullptr;
    }
    smart_ptr<BenchDatabase> db;
    smart_ptr<Table> base;
    Field_Imp* n = nullptr;
    smart_ptr<Table_Indirect> indirect;
    smart_ptr<I_Field> column;
};

// Made on first use; let go in the summary, while the kernel still runs.
std::unique_ptr<Walks> gWalks;

Walks& TheWalks() {
    if (!gWalks) gWalks = std::make_unique<Walks>();
    return *gWalks;
}

void BM_IndirectWalk(benchmark::State& state) {
    Walks& w = TheWalks();
    I_Value* value = w.column->get_Value().get();
    for (auto _ : state) {
        i64 sum = 0;
        for (bool more = w.indirect->FirstRecord(); more; more = w.indirect->NextRecord()) sum += value->get_Long();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_IndirectWalk)->Unit(benchmark::kMillisecond);

void BM_BaseWalk(benchmark::State& state) {
    Walks& w = TheWalks();
    I_Value* value = w.n->get_ValuePtr();
    for (auto _ : state) {
        i64 sum = 0;
        for (bool more = w.base->FirstRecord(); more; more = w.base->NextRecord()) sum += value->get_Long();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_BaseWalk)->Unit(benchmark::kMillisecond);

// kStatements statements; the check alone while the database is not monitored.
void BM_MonitoringOff(benchmark::State& state) {
    smart_ptr<BenchDatabase> db(new BenchDatabase());
    u32 monitored = kMonitoringUnknown;
    for (auto _ : state) {
        u32 recorded = 0;
        for (u32 i = 0; i < kStatements; ++i)
            if (IsMonitoredCached(db.get(), monitored)) ++recorded;
        benchmark::DoNotOptimize(recorded);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStatements);
}
BENCHMARK(BM_MonitoringOff)->Unit(benchmark::kMillisecond);

// The same statements on a monitored database: the check and the statement's row update.
void BM_MonitoringOn(benchmark::State& state) {
    SetConstraintMaker(&MakeIndex);
    smart_ptr<BenchDatabase> db(new BenchDatabase());
    u32 monitored = kMonitoringUnknown;
    SetQueryStatisticsMonitored(db.get(), true, monitored);
    const String statement("select 1");
    for (auto _ : state) {
        for (u32 i = 0; i < kStatements; ++i)
            if (IsMonitoredCached(db.get(), monitored)) RecordQueryStatistic(db.get(), statement, 5);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStatements);
    db = nullptr;
    SetConstraintMaker(nullptr);
}
BENCHMARK(BM_MonitoringOn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zbench::RunWithSummary(argc, argv, [](zbench::RunTimes& ms) {
        gWalks.reset();
        std::printf("\nindirect walk / base walk: %.2f\n", zbench::Ratio(ms, "BM_IndirectWalk", "BM_BaseWalk"));
        std::printf("monitoring on / off, per statement: %.1f\n", zbench::Ratio(ms, "BM_MonitoringOn", "BM_MonitoringOff"));
    });
}
