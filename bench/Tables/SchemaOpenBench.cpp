// Opening a database whose 200 tables of 20 fields each come back from its system tables, against
// making the same tables and fields from a description held in memory (as code defining them does)
// over the same files. ZELORA_BENCH_FIELDS sets the field count (20 by default).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../tests/support/SysTablesDatabase.h"
#include "Properties/Properties.h"
#include "RatioReport.h"

namespace {

using brik::test::SysTablesDatabase;

constexpr int kTables = 200;
int Fields() {
    static const int n = [] {
        const char* text = std::getenv("ZELORA_BENCH_FIELDS");
        const int v = text ? std::atoi(text) : 0;
        return v > 0 ? v : 20;
    }();
    return n;
}

struct FieldDef {
    std::string name;
    brik::u32 type;
    brik::u16 flags;
};

// Table name to its fields, in order.
using SchemaMap = std::map<std::string, std::vector<FieldDef>>;

const SchemaMap& Schema() {
    static const SchemaMap map = [] {
        SchemaMap m;
        for (int t = 0; t < kTables; ++t) {
            char name[16];
            std::snprintf(name, sizeof name, "t%03d", t);
            std::vector<FieldDef>& fields = m[name];
            for (int f = 0; f < Fields(); ++f) {
                const brik::u32 type = f % 3 == 0 ? brik::kTypeLLong : f % 3 == 1 ? brik::kTypeLong : brik::kTypeDouble;
                const brik::u16 flags = 0;
                char field[16];
                std::snprintf(field, sizeof field, "f%d", f);
                fields.push_back({field, type, flags});
            }
        }
        return m;
    }();
    return map;
}

void AddFields(brik::Table& table, const std::vector<FieldDef>& fields) {
    for (const FieldDef& f : fields) {
        brik::smart_ptr<brik::I_PropertyContainer> properties;
        if (f.type == brik::kTypeVarChar) {
            properties = brik::smart_ptr<brik::I_PropertyContainer>(new brik::PropertyContainer());
            properties->Add(brik::smart_ptr<brik::I_Property>(new brik::Prop_MaxLen(40)));
        }
        table.CreateField(brik::String(f.name.c_str()), f.type, f.flags, properties);
    }
}

// The database made once, flushed and closed.
const std::string& DatabasePath() {
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zschemaopen_XXXXXX").string();
        const char* folder = ::mkdtemp(pattern.data());
        if (!folder) std::abort();
        const std::string file = std::string(folder) + "/schema.zdb";
        brik::smart_ptr<SysTablesDatabase> db(new SysTablesDatabase());
        db->CreateOnDisk(file);
        for (const auto& [name, fields] : Schema())
            AddFields(*db->CreateTable(name.c_str()), fields);
        db->Flush();
        db->Close();
        return file;
    }();
    return path;
}

void BM_OpenFromSystemTables(benchmark::State& state) {
    const std::string& path = DatabasePath();
    for (auto _ : state) {
        brik::smart_ptr<SysTablesDatabase> db(new SysTablesDatabase());
        db->OpenOnDisk(path);
        if (db->tables.size() != kTables) state.SkipWithError("tables missing");
        db->Close();
    }
}
BENCHMARK(BM_OpenFromSystemTables)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same objects from the map, over the same files: the tables (ids in the order the database
// gave them) and their fields made in code and their storages opened; no system table is read.
void BM_BuildFromMemoryMap(benchmark::State& state) {
    const std::string& path = DatabasePath();
    for (auto _ : state) {
        brik::smart_ptr<brik::DbStorage> storage = brik::test::OpenDbStorage(path);
        brik::smart_ptr<brik::test::TableTestDatabase> db(new brik::test::TableTestDatabase(storage.get()));
        std::vector<brik::smart_ptr<brik::Table>> tables;
        brik::u32 id = 3;
        for (const auto& [name, fields] : Schema()) {
            brik::smart_ptr<brik::Table> t(
                new brik::Table(db.get(), brik::String(name.c_str()), id++, 0, 0, brik::kStorageSeparate));
            AddFields(*t, fields);
            t->get_TableStorage()->Open();
            tables.push_back(t);
        }
        if (tables.size() != kTables || tables.back()->get_FieldCount() != Fields()) state.SkipWithError("tables missing");
        for (const brik::smart_ptr<brik::Table>& t : tables) t->get_TableStorage()->Close();
        tables.clear();
        db = nullptr;
        storage->Close();
    }
}
BENCHMARK(BM_BuildFromMemoryMap)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    std::set_terminate([] {
        try {
            throw;
        } catch (brik::xException& e) {
            std::fprintf(stderr, "error %x %s\n", e.get_ErrorCode(), e.get_ErrorString().getBufferUtf8());
        } catch (...) {
        }
        std::abort();
    });
    return zbench::RunWithSummary(argc, argv, [](zbench::RunTimes& times) {
        std::printf("\nOpen %d tables x %d fields from the system tables / built from a map in memory: %.2f\n", kTables,
                    Fields(), zbench::Ratio(times, "BM_OpenFromSystemTables", "BM_BuildFromMemoryMap"));
    });
}
