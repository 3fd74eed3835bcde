// A table's heavy upkeep: ConvertField Long to Double over a table on a database storage against
// converting a std::vector<i32> to std::vector<double> and pwriting it; and Diagnose at level 4 of
// a table with three indexed fields against one Reindex of the same table. ZELORA_BENCH_RECORDS
// sets the record count (1,000,000 by default).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "../../tests/support/TableTestKit.h"
#include "RatioReport.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Values/I_Value.h"

namespace {

using namespace brik;
using namespace brik::test;

u32 Records() {
    const char* text = std::getenv("ZELORA_BENCH_RECORDS");
    const long n = text ? std::atol(text) : 0;
    return n > 0 ? static_cast<u32>(n) : 1000000u;
}

using TempDir = zbench::TempDir;

// Table "bench" on a database storage with its journal: Long "n", and (indexed when asked) Long
// "a", "b", "c".
struct DiskTable {
    DiskTable(const TempDir& dir, bool indexed) {
        storage = CreateDbStorage(dir.File("bench.zdb"), false);
        journal = StartJournal(CreateRollbackJournal(storage.get()));
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase(storage.get()));
        table = smart_ptr<Table>(new Table(db.get(), String("bench"), 31, 0, 0, kStorageSeparate));
        table->CreateField(String("n"), kTypeLong, 0, nullptr);
        for (const char* name : {"a", "b", "c"}) table->CreateField(String(name), kTypeLong, 0, nullptr);
        table->get_TableStorage()->Create();
        Field_Imp* fields[4];
        for (u16 i = 0; i < 4; ++i) fields[i] = FieldImp(table->get_Field(static_cast<u16>(i + 1)));
        const u32 n = Records();
        for (u32 r = 1; r <= n; ++r) {
            table->SetBlank(kForAdd);
            for (u16 i = 0; i < 4; ++i) fields[i]->get_Value(kForAdd)->put_Long(static_cast<i32>(r * (i + 3) % 1000003u));
            table->AddRecord();
        }
        if (indexed)
            for (u16 i = 1; i < 4; ++i) fields[i]->put_Indexed(true);
        Flush();
    }
    ~DiskTable() {
        table->get_TableStorage()->Close();
        table = nullptr;
        StopJournal(journal.get());
        storage->Close();
    }
    DiskTable(const DiskTable&) = delete;
    DiskTable& operator=(const DiskTable&) = delete;
    void Flush() {
        table->get_TableStorage()->Flush();
        FlushDatabaseStorage(storage.get(), journal.get());
    }
    smart_ptr<DbStorage> storage;
    smart_ptr<RollbackJournal> journal;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
};

void BM_ConvertFieldLongToDouble(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<TempDir>();
        auto t = std::make_unique<DiskTable>(*dir, false);
        state.ResumeTiming();
        smart_ptr<I_Field> converted = t->table->ConvertField(t->table->get_Field(String("n")), kTypeDouble, 0, nullptr);
        t->Flush();
        benchmark::DoNotOptimize(converted.get());
        state.PauseTiming();
        converted = nullptr;
        t.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Records());
}
BENCHMARK(BM_ConvertFieldLongToDouble)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_VectorConvertAndPwrite(benchmark::State& state) {
    const u32 n = Records();
    std::vector<i32> values(n);
    for (u32 r = 0; r < n; ++r) values[r] = static_cast<i32>((r + 1) * 3u % 1000003u);
    TempDir dir;
    const std::string path = dir.File("doubles.bin");
    for (auto _ : state) {
        std::vector<double> doubles(values.begin(), values.end());
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        const auto bytes = static_cast<size_t>(doubles.size()) * sizeof(double);
        if (fd < 0 || ::pwrite(fd, doubles.data(), bytes, 0) != static_cast<ssize_t>(bytes)) state.SkipWithError("pwrite");
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorConvertAndPwrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DiagnoseLevel4ThreeIndexes(benchmark::State& state) {
    TempDir dir;
    DiskTable t(dir, true);
    for (auto _ : state) benchmark::DoNotOptimize(t.table->Diagnose(static_cast<I_OStream*>(nullptr), 4));
    state.SetItemsProcessed(state.iterations() * Records());
}
BENCHMARK(BM_DiagnoseLevel4ThreeIndexes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReindexThreeIndexes(benchmark::State& state) {
    TempDir dir;
    DiskTable t(dir, true);
    for (auto _ : state) t.table->Reindex();
    state.SetItemsProcessed(state.iterations() * Records());
}
BENCHMARK(BM_ReindexThreeIndexes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return zbench::RunWithSummary(argc, argv, [](zbench::RunTimes& times) {
        std::printf("\nConvertField Long to Double + Flush / vector<i32> to vector<double> + pwrite (%u records): %.2f\n",
                    Records(), zbench::Ratio(times, "BM_ConvertFieldLongToDouble", "BM_VectorConvertAndPwrite"));
        std::printf("Diagnose level 4, three indexes / Reindex of the same table: %.2f\n",
                    zbench::Ratio(times, "BM_DiagnoseLevel4ThreeIndexes", "BM_ReindexThreeIndexes"));
    });
}
