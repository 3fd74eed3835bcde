// The kernel's record roads against SQLite over the same rows (ZBENCH_ROWS, default 1,000,000) of a table
// t(id Long, d Double, s VarChar(40), dt Date; SQLite keeps the date as an INTEGER yyyymmdd), each side on
// disk in its own folder under /tmp with a page cache of ZBENCH_CACHE_MB (64 MB unless set; ZBENCH_SEGMENT_KB
// sets our database's segment size):
//  1. rows added and made durable (our journaled database's Flush; SQLite one transaction through one
//     prepared INSERT, DELETE journal, synchronous=FULL), without and with an index on id, with the bytes
//     written, the fsync calls and the write amplification (bytes written / database size);
//  2. the indexed database reopened and d read from every record: First/Next loading the whole record,
//     First/Next loading d alone, and a walk of the table's record set reading d per record, against
//     SELECT sum(d) stepped to its end;
//  3. 100,000 random ids found through the index and s read, against SQLite's prepared SELECT s by id
//     through its index on id, and by rowid (its INTEGER PRIMARY KEY road: ids equal rowids here), in one
//     read transaction; and by id with a transaction per lookup;
//  4. 10% of the records found through the index and updated (d, s), then flushed; another 10% deleted,
//     then flushed; SQLite the same statements by id in one transaction each;
//  and the database sizes after 1 and 4 and each side's peak resident memory.
// All SQLite runs come first, then the kernel's, so each side's memory peak is its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "DiskDatabase.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Files/Location.h"
#include "Interfaces/I_FldStorage.h"
#include "RatioReport.h"
#include "RecordRoadsKit.h"
#include "Sqlite/SqlitePeer.h"
#include "Sets/I_Set.h"
#include "Start/KernelStart.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Values/DateTime/DateTimeHelpers.h"
#include "Values/Value_Numeric.h"

std::atomic<std::uint64_t> zroads::gSyncCalls{0};

// Counting wrappers: the executable's definitions stand in for libc's, for the kernel's calls and for
// those of the SQLite library alike.
extern "C" int fsync(int fd) {
    zroads::gSyncCalls.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
extern "C" int fdatasync(int fd) {
    zroads::gSyncCalls.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

using namespace brik;
using namespace zroads;
using Clock = std::chrono::steady_clock;

constexpr int kOurs = 0;
constexpr int kSqlite = 1;

PeakMemory gPeak;

// What the summary prints beside the times.
struct Figures {
    IoFigures insert[2][2];  // [side][indexed]
    IoFigures update[2];
    IoFigures erase[2];
    std::uint64_t sizeAfterInsert[2][2] = {};  // [side][indexed]
    std::uint64_t sizeAfterDeletes[2] = {};
};
Figures gFigures;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One timed pass: the body answers its own seconds (setup and checks stay outside them).
void RunOnce(benchmark::State& state, int side, const std::function<double()>& body) {
    gPeak.Enter(side);
    for (auto _ : state) {
        try {
            state.SetIterationTime(body());
        } catch (xException& e) {
            state.SkipWithError(e.get_ErrorString().getBufferUtf8());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}

void Check(bool holds, const char* what) {
    if (!holds) throw std::runtime_error(what);
}

// The sum of d over every row as inserted.
double ExpectedSumD() {
    double sum = 0;
    Row row{};
    for (std::uint32_t i = 1; i <= Rows(); ++i) {
        MakeRow(i, row);
        sum += row.d;
    }
    return sum;
}

bool SameSum(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// ---------------------------------------------------------------------------------------------------
// Ours: a journaled database on disk.

// One side's indexed database of road 1, kept for the roads after it, and its adds: Db is OursDb or SqliteDb
// (Create, Insert, Count, Close, folder).
template <class Db>
struct SideOf {
    explicit SideOf(const char* prefix) : indexedDir(prefix), indexed(indexedDir.Path()) {}
    TempDir indexedDir;
    Db indexed;
    bool indexedBuilt = false;
};

// The indexed database, made untimed when road 1 was filtered out.
template <class Db>
Db& IndexedOf(SideOf<Db>& side, int who) {
    if (!side.indexedBuilt) {
        side.indexed.Create(true);
        side.indexed.Insert();
        side.indexed.Close();
        side.indexedBuilt = true;
        gFigures.sizeAfterInsert[who][1] = FolderBytes(side.indexed.folder);
    }
    return side.indexed;
}

// Road 1 on one side: the rows added and made durable, timed; the plain table in a folder of its own.
template <class Db>
double InsertOn(SideOf<Db>& side, int who, bool indexed, const char* plainPrefix) {
    std::unique_ptr<TempDir> scratch;
    if (!indexed) scratch = std::make_unique<TempDir>(plainPrefix);
    Db plain(indexed ? std::string() : scratch->Path());
    Db& db = indexed ? side.indexed : plain;
    if (indexed && side.indexedBuilt) throw std::runtime_error("the indexed database is made once");
    db.Create(indexed);
    const IoFigures before = IoFigures::Now();
    const auto start = Clock::now();
    db.Insert();
    const double seconds = Seconds(start);
    gFigures.insert[who][indexed] = IoFigures::Now() - before;
    Check(db.Count() == Rows(), "rows missing after the adds");
    db.Close();
    gFigures.sizeAfterInsert[who][indexed] = FolderBytes(db.folder);
    if (indexed) side.indexedBuilt = true;
    return seconds;
}

struct OursDb {
    explicit OursDb(std::string folderPath) : folder(std::move(folderPath)), path(folder + "/roads.zdb") {}

    void Create(bool indexed) {
        db = NewObject();
        // The kernel's default segment size unless ZBENCH_SEGMENT_KB asks for another.
        if (const std::uint32_t kb = EnvCount("ZBENCH_SEGMENT_KB", 0)) db->put_SegmentSize(kb * 1024u);
        db->Create();
        smart_ptr<I_Table> t = db->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(t, String("id"), kTypeLong, indexed ? kFldIndexed : 0, String());
        CreateDoubleField(t, String("d"), 0, String(), 0, 0);
        CreateVarCharField(t, String("s"), 40, 0, String());
        CreateNumericField(t, String("dt"), kTypeDate, 0, String());
        db->Flush();
        Bind();
    }
    void Open() {
        db = NewObject();
        db->Open();
        Bind();
    }
    void Close() {
        table = nullptr;
        id = d = s = dt = nullptr;
        if (db) db->Close();
        db = nullptr;
    }
    void Insert() {
        Row row{};
        for (std::uint32_t i = 1; i <= Rows(); ++i) {
            MakeRow(i, row);
            table->SetBlank(kForAdd);
            id->get_Value(kForAdd)->put_Long(row.id);
            d->get_Value(kForAdd)->put_Double(row.d);
            s->get_Value(kForAdd)->put_String(row.s, row.s + row.sLength);
            dt->get_Value(kForAdd)->put_Long(DateEncoded(row.year, row.month, row.day).encoded);
            table->AddRecord();
        }
        db->Flush();
    }
    // The record of an id through the index on id (0: none).
    REC_ID Find(std::int32_t value) {
        key->put_Long(value);
        return id->FindSingleValue(key, nullptr, 0);
    }
    std::int64_t Count() const { return static_cast<std::int64_t>(table->get_RecordCount()); }

    std::string folder;
    std::string path;
    smart_ptr<I_Database> db;
    Table* table = nullptr;
    Field_Imp* id = nullptr;
    Field_Imp* d = nullptr;
    Field_Imp* s = nullptr;
    Field_Imp* dt = nullptr;
    smart_ptr<I_Value> key{new Value_long(0)};

  private:
    smart_ptr<I_Database> NewObject() const {
        return zbench::DatabaseAt(path);
    }
    void Bind() {
        table = dynamic_cast<Table*>(db->get_Table(String("t")).get());
        Check(table != nullptr, "table t missing");
        id = FieldNamed("id");
        d = FieldNamed("d");
        s = FieldNamed("s");
        dt = FieldNamed("dt");
    }
    Field_Imp* FieldNamed(const char* name) const {
        auto* field = dynamic_cast<Field_Imp*>(table->get_Field(String(name)).get());
        Check(field != nullptr, "field missing");
        return field;
    }
};

SideOf<OursDb>& Ours() {
    static SideOf<OursDb> side("zroads_ours_idx");
    return side;
}
OursDb& OursIndexed() { return IndexedOf(Ours(), kOurs); }
double OursInsert(bool indexed) { return InsertOn(Ours(), kOurs, indexed, "zroads_ours_plain"); }

void BM_OursAddFlush(benchmark::State& state) {
    RunOnce(state, kOurs, [] { return OursInsert(false); });
}
void BM_OursAddFlushIndexed(benchmark::State& state) {
    RunOnce(state, kOurs, [] { return OursInsert(true); });
}

// Road 2: the database reopened (untimed), then one walk reading d.
double OursScan(const std::function<double(OursDb&)>& walk) {
    OursDb& db = OursIndexed();
    db.Open();
    const auto start = Clock::now();
    const double sum = walk(db);
    const double seconds = Seconds(start);
    db.Close();
    Check(SameSum(sum, ExpectedSumD()), "the walk's sum of d differs from the rows'");
    return seconds;
}

void BM_OursScanFirstNext(benchmark::State& state) {
    RunOnce(state, kOurs, [] {
        return OursScan([](OursDb& db) {
            double sum = 0;
            I_Value* d = db.d->get_ValuePtr();
            for (bool more = db.table->FirstRecord(); more; more = db.table->NextRecord()) sum += d->get_Double();
            return sum;
        });
    });
}

void BM_OursScanFirstNextOneField(benchmark::State& state) {
    RunOnce(state, kOurs, [] {
        return OursScan([](OursDb& db) {
            ArrayOfFields only(1);
            only.AddItem(db.d);
            double sum = 0;
            I_Value* d = db.d->get_ValuePtr();
            for (bool more = db.table->FirstRecordEx(&only); more; more = db.table->NextRecordEx(&only))
                sum += d->get_Double();
            return sum;
        });
    });
}

void BM_OursScanRecordSet(benchmark::State& state) {
    RunOnce(state, kOurs, [] {
        return OursScan([](OursDb& db) {
            smart_ptr<I_Set> all = db.table->SelectAllRecords();
            smart_ptr<I_SetIterator> it = all->MakeNewIterator();
            smart_ptr<I_Value> value = db.d->get_Value()->Clone(false);
            double sum = 0;
            for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
                db.d->ReadValue(r, value.get());
                sum += value->get_Double();
            }
            return sum;
        });
    });
}

// Road 3: each id found through the index, then s read into a value (the field's read) or into the
// record buffer (put_RecID loads the record).
double OursLookups(bool throughBuffer) {
    OursDb& db = OursIndexed();
    db.Open();
    const Workload& w = Workload::Get();
    smart_ptr<I_Value> value = db.s->get_Value()->Clone(false);
    std::uint64_t bytes = 0;
    std::uint32_t found = 0;
    const auto start = Clock::now();
    for (std::int32_t key : w.lookups) {
        const REC_ID r = db.Find(key);
        if (r == 0) continue;
        ++found;
        const I_Value* text = value.get();
        if (throughBuffer) {
            db.table->put_RecID(r);
            text = db.s->get_ValuePtr();
        } else {
            db.s->ReadValue(r, value.get());
        }
        bytes += text->get_ByteLength() + static_cast<unsigned char>(*text->begin());
    }
    const double seconds = Seconds(start);
    benchmark::DoNotOptimize(bytes);
    db.Close();
    Check(found == w.lookups.size(), "ids not found through the index");
    return seconds;
}

void BM_OursLookupReadValue(benchmark::State& state) {
    RunOnce(state, kOurs, [] { return OursLookups(false); });
}
void BM_OursLookupRecord(benchmark::State& state) {
    RunOnce(state, kOurs, [] { return OursLookups(true); });
}

// Road 4: the writes and the flush timed; the database opened and closed outside.
double OursUpdates() {
    OursDb& db = OursIndexed();
    db.Open();
    char text[48];
    const IoFigures before = IoFigures::Now();
    const auto start = Clock::now();
    for (std::int32_t key : Workload::Get().updates) {
        const REC_ID r = db.Find(key);
        Check(r != 0, "an id to update is missing");
        db.table->put_RecID(r);
        const std::uint32_t length = UpdatedText(text, static_cast<std::uint32_t>(key));
        db.d->get_Value(kForUpdate)->put_Double(UpdatedD(static_cast<std::uint32_t>(key)));
        db.s->get_Value(kForUpdate)->put_String(text, text + length);
        db.table->UpdateRecord(r);
    }
    db.db->Flush();
    const double seconds = Seconds(start);
    gFigures.update[kOurs] = IoFigures::Now() - before;
    db.Close();
    return seconds;
}

double OursDeletes() {
    OursDb& db = OursIndexed();
    db.Open();
    const IoFigures before = IoFigures::Now();
    const auto start = Clock::now();
    for (std::int32_t key : Workload::Get().deletes) {
        const REC_ID r = db.Find(key);
        Check(r != 0, "an id to delete is missing");
        db.table->DeleteRecord(r);
    }
    db.db->Flush();
    const double seconds = Seconds(start);
    gFigures.erase[kOurs] = IoFigures::Now() - before;
    Check(db.table->get_RecordCount() == Rows() - Workload::Get().deletes.size(), "record count after deletes");
    db.Close();
    gFigures.sizeAfterDeletes[kOurs] = FolderBytes(db.folder);
    return seconds;
}

void BM_OursUpdateFlush(benchmark::State& state) {
    RunOnce(state, kOurs, OursUpdates);
}
void BM_OursDeleteFlush(benchmark::State& state) {
    RunOnce(state, kOurs, OursDeletes);
}

// ---------------------------------------------------------------------------------------------------
// SQLite: DELETE journal, synchronous=FULL, the same page cache size.

using zbench::Exec;
using zbench::Statement;

struct SqliteDb {
    explicit SqliteDb(std::string folderPath) : folder(std::move(folderPath)), path(folder + "/roads.sqlite") {}

    void Open() {
        db = zbench::OpenDurable(path);
        const std::string cache = "PRAGMA cache_size=-" + std::to_string(CacheMegabytes() * 1024u);
        Exec(db, cache.c_str());
    }
    void Create(bool indexed) {
        Open();
        Exec(db, "CREATE TABLE t(id INTEGER, d REAL, s VARCHAR(40), dt INTEGER)");
        if (indexed) Exec(db, "CREATE INDEX t_id ON t(id)");
    }
    void Close() {
        sqlite3_close(db);
        db = nullptr;
    }
    void Insert() {
        Statement insert(db, "INSERT INTO t(id, d, s, dt) VALUES(?, ?, ?, ?)");
        Row row{};
        Exec(db, "BEGIN");
        for (std::uint32_t i = 1; i <= Rows(); ++i) {
            MakeRow(i, row);
            sqlite3_bind_int(insert.stmt, 1, row.id);
            sqlite3_bind_double(insert.stmt, 2, row.d);
            sqlite3_bind_text(insert.stmt, 3, row.s, static_cast<int>(row.sLength), SQLITE_STATIC);
            sqlite3_bind_int(insert.stmt, 4, row.Ymd());
            insert.Run();
        }
        Exec(db, "COMMIT");
    }
    std::int64_t Count() {
        Statement count(db, "SELECT count(*) FROM t");
        sqlite3_step(count.stmt);
        return sqlite3_column_int64(count.stmt, 0);
    }

    std::string folder;
    std::string path;
    sqlite3* db = nullptr;
};

SideOf<SqliteDb>& Sqlite() {
    static SideOf<SqliteDb> side("zroads_sqlite_idx");
    return side;
}
SqliteDb& SqliteIndexed() { return IndexedOf(Sqlite(), kSqlite); }
double SqliteInsert(bool indexed) { return InsertOn(Sqlite(), kSqlite, indexed, "zroads_sqlite_plain"); }

void BM_SqliteInsertCommit(benchmark::State& state) {
    RunOnce(state, kSqlite, [] { return SqliteInsert(false); });
}
void BM_SqliteInsertCommitIndexed(benchmark::State& state) {
    RunOnce(state, kSqlite, [] { return SqliteInsert(true); });
}

void BM_SqliteSumD(benchmark::State& state) {
    RunOnce(state, kSqlite, [] {
        SqliteDb& db = SqliteIndexed();
        db.Open();
        double sum = 0;
        const auto start = Clock::now();
        {
            Statement select(db.db, "SELECT sum(d) FROM t");
            while (sqlite3_step(select.stmt) == SQLITE_ROW) sum = sqlite3_column_double(select.stmt, 0);
        }
        const double seconds = Seconds(start);
        db.Close();
        Check(SameSum(sum, ExpectedSumD()), "sum(d) differs from the rows'");
        return seconds;
    });
}

// Road 3: the prepared SELECT (by the index on id, or by rowid) stepped and s read as UTF-8, in one read
// transaction (as ours reads without one) or each statement in its own (a lock and a journal check each).
double SqliteLookups(const char* sql, bool oneTransaction) {
    SqliteDb& db = SqliteIndexed();
    db.Open();
    const Workload& w = Workload::Get();
    std::uint64_t bytes = 0;
    std::uint32_t found = 0;
    const auto start = Clock::now();
    {
        Statement select(db.db, sql);
        if (oneTransaction) Exec(db.db, "BEGIN");
        for (std::int32_t key : w.lookups) {
            sqlite3_bind_int(select.stmt, 1, key);
            if (sqlite3_step(select.stmt) == SQLITE_ROW) {
                ++found;
                const unsigned char* text = sqlite3_column_text(select.stmt, 0);
                bytes += static_cast<std::uint64_t>(sqlite3_column_bytes(select.stmt, 0)) + (text ? text[0] : 0u);
            }
            sqlite3_reset(select.stmt);
        }
        if (oneTransaction) Exec(db.db, "COMMIT");
    }
    const double seconds = Seconds(start);
    benchmark::DoNotOptimize(bytes);
    db.Close();
    Check(found == w.lookups.size(), "ids not found");
    return seconds;
}

void BM_SqliteLookupIndex(benchmark::State& state) {
    RunOnce(state, kSqlite, [] { return SqliteLookups("SELECT s FROM t WHERE id = ?", true); });
}
void BM_SqliteLookupRowid(benchmark::State& state) {
    RunOnce(state, kSqlite, [] { return SqliteLookups("SELECT s FROM t WHERE rowid = ?", true); });
}
void BM_SqliteLookupIndexAutocommit(benchmark::State& state) {
    RunOnce(state, kSqlite, [] { return SqliteLookups("SELECT s FROM t WHERE id = ?", false); });
}

double SqliteUpdates() {
    SqliteDb& db = SqliteIndexed();
    db.Open();
    char text[48];
    const IoFigures before = IoFigures::Now();
    const auto start = Clock::now();
    {
        Statement update(db.db, "UPDATE t SET d = ?, s = ? WHERE id = ?");
        Exec(db.db, "BEGIN");
        for (std::int32_t key : Workload::Get().updates) {
            const std::uint32_t length = UpdatedText(text, static_cast<std::uint32_t>(key));
            sqlite3_bind_double(update.stmt, 1, UpdatedD(static_cast<std::uint32_t>(key)));
            sqlite3_bind_text(update.stmt, 2, text, static_cast<int>(length), SQLITE_STATIC);
            sqlite3_bind_int(update.stmt, 3, key);
            update.Run();
        }
        Exec(db.db, "COMMIT");
    }
    const double seconds = Seconds(start);
    gFigures.update[kSqlite] = IoFigures::Now() - before;
    db.Close();
    return seconds;
}

double SqliteDeletes() {
    SqliteDb& db = SqliteIndexed();
    db.Open();
    const IoFigures before = IoFigures::Now();
    const auto start = Clock::now();
    {
        Statement erase(db.db, "DELETE FROM t WHERE id = ?");
        Exec(db.db, "BEGIN");
        for (std::int32_t key : Workload::Get().deletes) {
            sqlite3_bind_int(erase.stmt, 1, key);
            erase.Run();
        }
        Exec(db.db, "COMMIT");
    }
    const double seconds = Seconds(start);
    gFigures.erase[kSqlite] = IoFigures::Now() - before;
    Check(db.Count() == static_cast<std::int64_t>(Rows() - Workload::Get().deletes.size()), "row count after deletes");
    db.Close();
    gFigures.sizeAfterDeletes[kSqlite] = FolderBytes(db.folder);
    return seconds;
}

void BM_SqliteUpdateCommit(benchmark::State& state) {
    RunOnce(state, kSqlite, SqliteUpdates);
}
void BM_SqliteDeleteCommit(benchmark::State& state) {
    RunOnce(state, kSqlite, SqliteDeletes);
}

#define ZROAD(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime()
// SQLite's first, then ours, in the order of the roads (each road needs the one before on its side): SQLite
// gives its memory back when it closes, while our page cache stays mapped.
ZROAD(BM_SqliteInsertCommit);
ZROAD(BM_SqliteInsertCommitIndexed);
ZROAD(BM_SqliteSumD);
ZROAD(BM_SqliteLookupIndex);
ZROAD(BM_SqliteLookupRowid);
ZROAD(BM_SqliteLookupIndexAutocommit);
ZROAD(BM_SqliteUpdateCommit);
ZROAD(BM_SqliteDeleteCommit);
ZROAD(BM_OursAddFlush);
ZROAD(BM_OursAddFlushIndexed);
ZROAD(BM_OursScanFirstNext);
ZROAD(BM_OursScanFirstNextOneField);
ZROAD(BM_OursScanRecordSet);
ZROAD(BM_OursLookupReadValue);
ZROAD(BM_OursLookupRecord);
ZROAD(BM_OursUpdateFlush);
ZROAD(BM_OursDeleteFlush);
// ---------------------------------------------------------------------------------------------------
// The summary.

double Quotient(double a, double b) { return b > 0 ? a / b : 0.0; }

// Pairs where either side did not run (filtered out, or failed) print nothing.
void PrintTime(zbench::RunTimes& ms, const char* what, const char* ours, const char* sqlite) {
    if (ms[ours] <= 0 || ms[sqlite] <= 0) return;
    std::printf("%-58s %9.1f ms / %9.1f ms = %6.2f\n", what, ms[ours], ms[sqlite], zbench::Ratio(ms, ours, sqlite));
}

void PrintValue(const char* what, double ours, double sqlite, const char* unit) {
    if (ours <= 0 && sqlite <= 0) return;
    std::printf("%-58s %9.1f %s / %9.1f %s = %6.2f\n", what, ours, unit, sqlite, unit, Quotient(ours, sqlite));
}

void PrintWrites(const char* what, const IoFigures& ours, const IoFigures& sqlite, double oursSize,
                 double sqliteSize) {
    const double mb = 1048576.0;
    if (ours.wchar == 0 && sqlite.wchar == 0) return;
    std::printf("%s\n", what);
    PrintValue("  bytes passed to write calls (wchar)", static_cast<double>(ours.wchar) / mb,
               static_cast<double>(sqlite.wchar) / mb, "MB");
    PrintValue("  bytes sent towards the disk (write_bytes)", static_cast<double>(ours.writeBytes) / mb,
               static_cast<double>(sqlite.writeBytes) / mb, "MB");
    PrintValue("  fsync + fdatasync calls", static_cast<double>(ours.syncs), static_cast<double>(sqlite.syncs), "  ");
    if (oursSize > 0 && sqliteSize > 0) {
        PrintValue("  write amplification (wchar / database size)", static_cast<double>(ours.wchar) / oursSize,
                   static_cast<double>(sqlite.wchar) / sqliteSize, "x ");
        PrintValue("  write amplification (write_bytes / database size)",
                   static_cast<double>(ours.writeBytes) / oursSize, static_cast<double>(sqlite.writeBytes) / sqliteSize,
                   "x ");
    }
}

void Summary(zbench::RunTimes& ms) {
    gPeak.Leave();
    const Figures& f = gFigures;
    const double mb = 1048576.0;
    std::printf("\nRecord roads, %u rows, page cache %u MB each; ours / sqlite (below 1: ours is faster or smaller)\n",
                Rows(), CacheMegabytes());
    std::printf("1. adds and flush / INSERT in one transaction and COMMIT\n");
    PrintTime(ms, "  no index", "BM_OursAddFlush", "BM_SqliteInsertCommit");
    PrintTime(ms, "  index on id (SQLite: CREATE INDEX on id)", "BM_OursAddFlushIndexed", "BM_SqliteInsertCommitIndexed");
    PrintWrites(" writes, no index", f.insert[kOurs][0], f.insert[kSqlite][0],
                static_cast<double>(f.sizeAfterInsert[kOurs][0]), static_cast<double>(f.sizeAfterInsert[kSqlite][0]));
    PrintWrites(" writes, index on id", f.insert[kOurs][1], f.insert[kSqlite][1],
                static_cast<double>(f.sizeAfterInsert[kOurs][1]), static_cast<double>(f.sizeAfterInsert[kSqlite][1]));
    std::printf("2. reopened, d of every record / SELECT sum(d)\n");
    PrintTime(ms, "  FirstRecord/NextRecord (whole record)", "BM_OursScanFirstNext", "BM_SqliteSumD");
    PrintTime(ms, "  FirstRecordEx/NextRecordEx (d alone)", "BM_OursScanFirstNextOneField", "BM_SqliteSumD");
    PrintTime(ms, "  record set walk, ReadValue of d", "BM_OursScanRecordSet", "BM_SqliteSumD");
    std::printf("3. %u ids through the index, s read / prepared SELECT s\n", kLookups);
    PrintTime(ms, "  ReadValue / WHERE id = ? (index on id)", "BM_OursLookupReadValue", "BM_SqliteLookupIndex");
    PrintTime(ms, "  put_RecID / WHERE id = ? (index on id)", "BM_OursLookupRecord", "BM_SqliteLookupIndex");
    PrintTime(ms, "  ReadValue / WHERE rowid = ? (INTEGER PRIMARY KEY road)", "BM_OursLookupReadValue",
              "BM_SqliteLookupRowid");
    PrintTime(ms, "  ReadValue / WHERE id = ?, a transaction per lookup", "BM_OursLookupReadValue",
              "BM_SqliteLookupIndexAutocommit");
    std::printf("4. 10%% found through the index and changed, then flushed / one transaction\n");
    PrintTime(ms, "  update d, s", "BM_OursUpdateFlush", "BM_SqliteUpdateCommit");
    PrintTime(ms, "  delete", "BM_OursDeleteFlush", "BM_SqliteDeleteCommit");
    PrintWrites(" writes, update", f.update[kOurs], f.update[kSqlite], 0, 0);
    PrintWrites(" writes, delete", f.erase[kOurs], f.erase[kSqlite], 0, 0);
    std::printf("9. sizes and memory\n");
    PrintValue("  database size after 1, no index", static_cast<double>(f.sizeAfterInsert[kOurs][0]) / mb,
               static_cast<double>(f.sizeAfterInsert[kSqlite][0]) / mb, "MB");
    PrintValue("  database size after 1, index on id", static_cast<double>(f.sizeAfterInsert[kOurs][1]) / mb,
               static_cast<double>(f.sizeAfterInsert[kSqlite][1]) / mb, "MB");
    PrintValue("  database size after 4", static_cast<double>(f.sizeAfterDeletes[kOurs]) / mb,
               static_cast<double>(f.sizeAfterDeletes[kSqlite]) / mb, "MB");
    PrintValue("  peak resident memory (VmHWM)", static_cast<double>(gPeak.PeakKb(kOurs)) / 1024.0,
               static_cast<double>(gPeak.PeakKb(kSqlite)) / 1024.0, "MB");
    PrintValue("  peak growth over the side's starting resident size", static_cast<double>(gPeak.GrowthKb(kOurs)) / 1024.0,
               static_cast<double>(gPeak.GrowthKb(kSqlite)) / 1024.0, "MB");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ZeloraInit(CacheMegabytes() << 20);
    {
        zbench::RatioReporter reporter(Summary);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    // The databases and their folders go before the kernel stops.
    Ours().indexed.Close();
    ZeloraShutDown();
    return 0;
}
