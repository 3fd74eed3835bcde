// Long values and row storages against the plain ways of doing the same: 10,000 BLOB values of
// 64 KiB written and read back through a field's segment file against pwrite/pread of the same
// bytes in a plain file; 1,000,000 var-char values of 0-100 bytes read in record order against a
// std::vector<std::string>; a 1,000,000-row join storage reordered by put_ArraySet and narrowed by
// KeepRows against the same gathers over std::vector.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "../../tests/support/StoredTableKit.h"
#include "Files/File.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Start/KernelStart.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"
#include "TableStorage/TableStorage_Join.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kBlobs = 10000;
constexpr u32 kBlobSize = 65536;
constexpr u32 kTexts = 1000000;
constexpr u32 kRows = 1000000;

using TempDir = zbench::TempDir;

class Kernel {
  public:
    Kernel() { ZeloraInit(256u << 20); }
    ~Kernel() { ZeloraShutDown(); }
};

std::vector<char> Payload() {
    std::vector<char> bytes(kBlobSize);
    for (u32 i = 0; i < kBlobSize; ++i) bytes[i] = static_cast<char>(i * 31u);
    return bytes;
}

void BM_BlobSegmentFile(benchmark::State& state) {
    Kernel kernel;
    const std::vector<char> payload = Payload();
    std::vector<char> back(kBlobSize);
    for (auto _ : state) {
        TempDir dir;
        smart_ptr<DbStorage> storage = CreateDbStorage(dir.File("blob.zdb"), false);
        smart_ptr<RollbackJournal> journal = StartJournal(CreateRollbackJournal(storage.get()));
        smart_ptr<FakeDatabase> db(new FakeDatabase(storage.get()));
        smart_ptr<FakeTable> table(new FakeTable(db.get(), 40, "blobs"));
        table->Storage().Create();
        smart_ptr<SegmentFile> segments(
            new SegmentFile(table->Storage().MakeFile(kFileKindSegments, 1, 0, false, false), 32768, String("blobs.v")));
        segments->Create();
        std::vector<u32> ids(kBlobs);
        for (u32 i = 0; i < kBlobs; ++i) ids[i] = segments->WriteRecord(payload.data(), kBlobSize, 0);
        segments->Flush();
        FlushDatabaseStorage(storage.get(), journal.get());
        for (u32 id : ids) segments->ReadRecord(back.data(), kBlobSize, id);
        benchmark::DoNotOptimize(back.data());
        segments->Close();
        table->Storage().Close();
        table = nullptr;
        StopJournal(journal.get());
        storage->Close();
    }
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * 2 * kBlobs * kBlobSize);
}
BENCHMARK(BM_BlobSegmentFile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BlobPlainFile(benchmark::State& state) {
    const std::vector<char> payload = Payload();
    std::vector<char> back(kBlobSize);
    for (auto _ : state) {
        TempDir dir;
        const int fd = ::open(dir.File("plain.bin").c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
        for (u32 i = 0; i < kBlobs; ++i)
            benchmark::DoNotOptimize(::pwrite(fd, payload.data(), kBlobSize, off_t(i) * kBlobSize));
        ::fsync(fd);
        for (u32 i = 0; i < kBlobs; ++i)
            benchmark::DoNotOptimize(::pread(fd, back.data(), kBlobSize, off_t(i) * kBlobSize));
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * 2 * kBlobs * kBlobSize);
}
BENCHMARK(BM_BlobPlainFile)->Unit(benchmark::kMillisecond)->Iterations(2);

std::vector<std::string> Texts() {
    std::mt19937 rng(7);
    std::vector<std::string> texts(kTexts);
    for (auto& t : texts) t.assign(rng() % 101, static_cast<char>('a' + rng() % 26));
    return texts;
}

void BM_VarCharReadInOrder(benchmark::State& state) {
    Kernel kernel;
    const std::vector<std::string> texts = Texts();
    smart_ptr<VarCharFile> file(new VarCharFile(smart_ptr<I_File>(new File_RAM())));
    smart_ptr<LogicalFile_Imp> refs(MakeLogicalFileOnRAM(smart_ptr<I_File>(new File_RAM())));
    file->put_RefFile(refs.get());
    file->Create();
    refs->Create();
    for (u32 r = 1; r <= kTexts; ++r) file->WriteRecord(r, texts[r - 1].data(), static_cast<u32>(texts[r - 1].size()));
    char buffer[128];
    for (auto _ : state) {
        u64 total = 0;
        for (u32 r = 1; r <= kTexts; ++r) {
            file->LoadPageFor(r);
            total += file->get_CurrentPage()->Read(r, buffer, sizeof buffer);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kTexts);
}
BENCHMARK(BM_VarCharReadInOrder)->Unit(benchmark::kMillisecond);

void BM_VectorOfStringsReadInOrder(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    char buffer[128];
    for (auto _ : state) {
        u64 total = 0;
        for (const std::string& t : texts) {
            std::memcpy(buffer, t.data(), t.size());
            total += t.size();
        }
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kTexts);
}
BENCHMARK(BM_VectorOfStringsReadInOrder)->Unit(benchmark::kMillisecond);

// A shuffled order of all rows, then every second row of it.
std::vector<u32> Order() {
    std::vector<u32> order(kRows);
    for (u32 i = 0; i < kRows; ++i) order[i] = i + 1;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    return order;
}

void BM_JoinReorderAndNarrow(benchmark::State& state) {
    const std::vector<u32> order = Order();
    smart_ptr<ArraySet> byOrder(new ArraySet(kRows));
    byOrder->AppendItems(order.data(), kRows);
    smart_ptr<ArraySet> half(new ArraySet(kRows / 2));
    for (u32 i = 1; i <= kRows / 2; ++i) half->Append(2 * i);
    for (auto _ : state) {
        state.PauseTiming();
        smart_ptr<TableStorage_Join_Array> join(new TableStorage_Join_Array(nullptr));
        for (u32 r = 1; r <= kRows; ++r) join->AppendPair(r, kRows - r + 1);
        state.ResumeTiming();
        join->put_ArraySet(byOrder);
        join->KeepRows(smart_ptr<I_Set>(half.get()));
        benchmark::DoNotOptimize(join->get_RecID(0, 0));
    }
}
BENCHMARK(BM_JoinReorderAndNarrow)->Unit(benchmark::kMillisecond);

void BM_VectorReorderAndNarrow(benchmark::State& state) {
    const std::vector<u32> order = Order();
    std::vector<u32> half(kRows / 2);
    for (u32 i = 0; i < kRows / 2; ++i) half[i] = 2 * (i + 1);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<u32> rows(2 * kRows);
        for (u32 r = 1; r <= kRows; ++r) {
            rows[2 * (r - 1)] = r;
            rows[2 * (r - 1) + 1] = kRows - r + 1;
        }
        state.ResumeTiming();
        std::vector<u32> reordered(2 * kRows);
        for (u32 i = 0; i < kRows; ++i) {
            reordered[2 * i] = rows[2 * (order[i] - 1)];
            reordered[2 * i + 1] = rows[2 * (order[i] - 1) + 1];
        }
        std::vector<u32> narrowed(kRows);
        for (u32 i = 0; i < kRows / 2; ++i) {
            narrowed[2 * i] = reordered[2 * (half[i] - 1)];
            narrowed[2 * i + 1] = reordered[2 * (half[i] - 1) + 1];
        }
        benchmark::DoNotOptimize(narrowed.data());
    }
}
BENCHMARK(BM_VectorReorderAndNarrow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
