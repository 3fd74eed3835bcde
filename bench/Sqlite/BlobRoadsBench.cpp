// BLOBs on disk against SQLite and a plain file: 10,000 values of 64 KiB written through a BLOB field
// and flushed, then read back; the same bytes in an SQLite BLOB column in one transaction
// (synchronous=FULL, DELETE journal), then read back by a SELECT; and the same bytes pwrite'd to a
// file with one fsync, then pread back. ZBENCH_ROWS / 100 sets the value count (10,000 by default).
// Each run is one iteration; the summary prints each ratio (ours / peer).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "Sqlite/SqlitePeer.h"
#include "DiskDatabase.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Files/Location.h"
#include "RatioReport.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/ZField_Blob.h"
#include "Structure/Tables/Table.h"

namespace {

using namespace brik;

constexpr u32 kValue = 65536;

u32 Values() {
    static const u32 n = [] {
        const char* text = std::getenv("ZBENCH_ROWS");
        const long rows = text ? std::atol(text) : 0;
        return rows >= 100 ? static_cast<u32>(rows / 100) : 10000u;
    }();
    return n;
}

using TempDir = zbench::TempDir;

TempDir& Dir() {
    static TempDir dir;
    return dir;
}

// Value i: its number in the first bytes so no two values are equal, the rest pseudo-random
// (incompressible, as photos are).
void FillValue(u32 i, std::vector<char>& bytes) {
    u32 x = 2463534242u ^ (i * 2654435761u);
    for (size_t k = 0; k < bytes.size(); k += 4) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::memcpy(bytes.data() + k, &x, 4);
    }
    std::memcpy(bytes.data(), &i, 4);
}

// Every value the runs write, made once so the runs time only their own work.
const std::vector<std::vector<char>>& AllValues() {
    static const std::vector<std::vector<char>> all = [] {
        std::vector<std::vector<char>> v(Values(), std::vector<char>(kValue));
        for (u32 i = 0; i < Values(); ++i) FillValue(i + 1, v[i]);
        return v;
    }();
    return all;
}

bool SameValue(u32 i, const std::vector<char>& back) { return std::memcmp(back.data(), AllValues()[i].data(), kValue) == 0; }

// ---- the kernel: one table with a BLOB field, on disk

struct KernelRoad {
    smart_ptr<I_Database> db;
    Table* table = nullptr;
    ZBlob* blob = nullptr;

    void Create() {
        db = zbench::DatabaseAt(Dir().File("blobs.zdb"));
        db->Create();
        smart_ptr<I_Table> t = db->CreateTable(String("photos"), kTblPermanent, kStorage_Default, 0);
        CreateBLOBField(t, String("b"), 16384, 0);
        table = dynamic_cast<Table*>(t.get());
        blob = dynamic_cast<ZBlob*>(table->get_Field(u16(1)).get());
    }
    void Write() {
        for (const std::vector<char>& v : AllValues()) {
            table->SetBlank(kForAdd);
            blob->WriteData(v.data(), kValue);
            table->AddRecord();
        }
        db->Flush();
    }
    bool Read() {
        std::vector<char> back(kValue);
        bool same = true;
        for (u32 i = 0; i < Values(); ++i) {
            table->put_RecID(i + 1);
            if (blob->ReadData(back.data(), kValue) != kValue || !SameValue(i, back)) same = false;
        }
        return same;
    }
};

KernelRoad& Kernel() {
    static KernelRoad road;
    return road;
}

void BM_Kernel_WriteFlush(benchmark::State& state) {
    KernelRoad& k = Kernel();
    AllValues();
    for (auto _ : state) {
        k.Create();
        k.Write();
    }
}
BENCHMARK(BM_Kernel_WriteFlush)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Kernel_Read(benchmark::State& state) {
    KernelRoad& k = Kernel();
    if (!k.table) {
        k.Create();
        k.Write();
    }
    for (auto _ : state)
        if (!k.Read()) state.SkipWithError("values differ");
    k.table = nullptr;
    k.blob = nullptr;
    k.db->Close();
    k.db = nullptr;
}
BENCHMARK(BM_Kernel_Read)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- SQLite: a BLOB column, one transaction

struct SqliteRoad {
    sqlite3* db = nullptr;

    void Create() {
        db = zbench::OpenDurable(Dir().File("blobs.sqlite"));
        zbench::Exec(db, "CREATE TABLE photos(b BLOB)");
    }
    void Write() {
        zbench::Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO photos(b) VALUES(?)", -1, &insert, nullptr);
        for (const std::vector<char>& v : AllValues()) {
            sqlite3_bind_blob(insert, 1, v.data(), static_cast<int>(kValue), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        zbench::Exec(db, "COMMIT");
    }
    bool Read() {
        std::vector<char> back(kValue);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT b FROM photos WHERE rowid = ?", -1, &select, nullptr);
        bool same = true;
        for (u32 i = 0; i < Values(); ++i) {
            sqlite3_bind_int(select, 1, static_cast<int>(i + 1));
            if (sqlite3_step(select) != SQLITE_ROW || sqlite3_column_bytes(select, 0) != static_cast<int>(kValue)) {
                same = false;
            } else {
                std::memcpy(back.data(), sqlite3_column_blob(select, 0), kValue);
                if (!SameValue(i, back)) same = false;
            }
            sqlite3_reset(select);
        }
        sqlite3_finalize(select);
        return same;
    }
};

SqliteRoad& Sqlite() {
    static SqliteRoad road;
    return road;
}

void BM_SQLite_WriteCommit(benchmark::State& state) {
    SqliteRoad& s = Sqlite();
    AllValues();
    for (auto _ : state) {
        s.Create();
        s.Write();
    }
}
BENCHMARK(BM_SQLite_WriteCommit)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SQLite_Read(benchmark::State& state) {
    SqliteRoad& s = Sqlite();
    if (!s.db) {
        s.Create();
        s.Write();
    }
    for (auto _ : state)
        if (!s.Read()) state.SkipWithError("values differ");
    sqlite3_close(s.db);
    s.db = nullptr;
}
BENCHMARK(BM_SQLite_Read)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- a plain file: the values end to end, one fsync where the others flush

struct FileRoad {
    int fd = -1;

    void Create() { fd = ::open(Dir().File("blobs.bin").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644); }
    bool Write() {
        bool done = true;
        for (u32 i = 0; i < Values(); ++i)
            if (::pwrite(fd, AllValues()[i].data(), kValue, static_cast<off_t>(i) * kValue) != static_cast<ssize_t>(kValue))
                done = false;
        return ::fsync(fd) == 0 && done;
    }
    bool Read() {
        std::vector<char> back(kValue);
        bool same = true;
        for (u32 i = 0; i < Values(); ++i)
            if (::pread(fd, back.data(), kValue, static_cast<off_t>(i) * kValue) != static_cast<ssize_t>(kValue) ||
                !SameValue(i, back))
                same = false;
        return same;
    }
};

FileRoad& PlainFile() {
    static FileRoad road;
    return road;
}

void BM_File_PwriteFsync(benchmark::State& state) {
    FileRoad& f = PlainFile();
    AllValues();
    for (auto _ : state) {
        f.Create();
        if (!f.Write()) state.SkipWithError("pwrite");
    }
}
BENCHMARK(BM_File_PwriteFsync)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_File_Pread(benchmark::State& state) {
    FileRoad& f = PlainFile();
    if (f.fd < 0) {
        f.Create();
        f.Write();
    }
    for (auto _ : state)
        if (!f.Read()) state.SkipWithError("values differ");
    ::close(f.fd);
    f.fd = -1;
}
BENCHMARK(BM_File_Pread)->Unit(benchmark::kMillisecond)->Iterations(1);

void Summary(zbench::RunTimes& t) {
    if (Kernel().db) {
        Kernel().table = nullptr;
        Kernel().blob = nullptr;
        Kernel().db->Close();
        Kernel().db = nullptr;
    }
    std::printf("\n%u BLOBs of %u KiB, ours / peer:\n", Values(), kValue / 1024);
    std::printf("write + flush / SQLite insert + COMMIT: %.2f\n", zbench::Ratio(t, "BM_Kernel_WriteFlush", "BM_SQLite_WriteCommit"));
    std::printf("write + flush / pwrite + fsync:         %.2f\n", zbench::Ratio(t, "BM_Kernel_WriteFlush", "BM_File_PwriteFsync"));
    std::printf("read back / SQLite SELECT:              %.2f\n", zbench::Ratio(t, "BM_Kernel_Read", "BM_SQLite_Read"));
    std::printf("read back / pread:                      %.2f\n", zbench::Ratio(t, "BM_Kernel_Read", "BM_File_Pread"));
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
