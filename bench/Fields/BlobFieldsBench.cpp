// BLOB fields against plain files and zlib: WriteData + ReadData of a 1 MiB value against pwrite +
// pread of the same bytes to a file; WriteData of a compressed field against compress2 at level 9
// of the same bytes. The summary prints each ratio (field time / other time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tests/support/TableTestKit.h"
#include "RatioReport.h"
#include "Structure/Fields/ZField_Blob.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kValue = 1048576;

// Compressible bytes: short runs of a few letters.
std::vector<char> Data() {
    std::vector<char> bytes(kValue);
    u32 x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>('a' + ((x >> 16) % 6));
    }
    return bytes;
}

struct BlobTableData {
    explicit BlobTableData(u16 flags) {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), flags ? "zipped" : "plain", flags ? 44 : 43);
        field = dynamic_cast<ZBlob*>(table->CreateField(String("b"), kTypeBLOB, flags, nullptr).get());
        bytes = Data();
        back.resize(kValue);
    }
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    ZBlob* field = nullptr;
    std::vector<char> bytes;
    std::vector<char> back;
};

BlobTableData& Plain() {
    static BlobTableData data(0);
    return data;
}

BlobTableData& Zipped() {
    static BlobTableData data(0x0010);
    return data;
}

void BM_Blob_WriteRead(benchmark::State& state) {
    BlobTableData& d = Plain();
    for (auto _ : state) {
        d.field->WriteData(d.bytes.data(), kValue);
        d.field->ReadData(d.back.data(), kValue);
        benchmark::DoNotOptimize(d.back.data());
    }
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * 2 * kValue);
}
BENCHMARK(BM_Blob_WriteRead)->Unit(benchmark::kMicrosecond);

void BM_File_PwritePread(benchmark::State& state) {
    const std::vector<char> bytes = Data();
    std::vector<char> back(kValue);
    char path[] = "/tmp/zblobbenchXXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    for (auto _ : state) {
        if (::pwrite(fd, bytes.data(), kValue, 0) != static_cast<ssize_t>(kValue)) state.SkipWithError("pwrite");
        if (::pread(fd, back.data(), kValue, 0) != static_cast<ssize_t>(kValue)) state.SkipWithError("pread");
        benchmark::DoNotOptimize(back.data());
    }
    ::close(fd);
    ::unlink(path);
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * 2 * kValue);
}
BENCHMARK(BM_File_PwritePread)->Unit(benchmark::kMicrosecond);

void BM_Blob_CompressedWrite(benchmark::State& state) {
    BlobTableData& d = Zipped();
    for (auto _ : state) d.field->WriteData(d.bytes.data(), kValue);
    state.counters["stored"] = d.field->get_StoredDataSize();
}
BENCHMARK(BM_Blob_CompressedWrite)->Unit(benchmark::kMillisecond);

void BM_Zlib_Compress2(benchmark::State& state) {
    const std::vector<char> bytes = Data();
    std::vector<Bytef> out(compressBound(kValue));
    uLongf size = 0;
    for (auto _ : state) {
        size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()), kValue, 9);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["stored"] = static_cast<double>(size);
}
BENCHMARK(BM_Zlib_Compress2)->Unit(benchmark::kMillisecond);

void Summary(zbench::RunTimes& t) {
    std::printf("\nBLOB WriteData+ReadData of 1 MiB / pwrite+pread: %.2f\n",
                zbench::Ratio(t, "BM_Blob_WriteRead", "BM_File_PwritePread"));
    std::printf("Compressed BLOB WriteData of 1 MiB / compress2 level 9: %.2f\n",
                zbench::Ratio(t, "BM_Blob_CompressedWrite", "BM_Zlib_Compress2"));
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
