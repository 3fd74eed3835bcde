// FindTable by name among 1,000 tables of a database, against a std::unordered_map of the same
// names. After the runs: ns per lookup of each and the ratio database / map.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Services/Seams/TableMaker.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Values/I_Value.h"

#include "RatioReport.h"

namespace {

using namespace brik;

constexpr u32 kTables = 1000;

class NamedTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(NamedTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit NamedTable(const String& name) : mName(name) {}
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        return nullptr;
    }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }
    const String& get_Name() const override { return mName; }

  private:
    String mName;
};

smart_ptr<I_Table> MakeNamedTable(const TableMakeRequest& request) {
    return smart_ptr<I_Table>(new NamedTable(request.name));
}

// Mixed-case names such as "Customer_Orders_417", looked up in the order of a fixed shuffle.
const std::vector<std::u16string>& Names() {
    static const std::vector<std::u16string> names = [] {
        std::vector<std::u16string> out;
        for (u32 i = 0; i < kTables; ++i) {
            const std::string text = "Customer_Orders_" + std::to_string((i * 7919u) % kTables);
            out.emplace_back(text.begin(), text.end());
        }
        return out;
    }();
    return names;
}

void BM_FindTable_Database(benchmark::State& state) {
    SetTableMaker(&MakeNamedTable);
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    auto* imp = dynamic_cast<Database_imp*>(db.get());
    std::vector<String> keys;
    for (const std::u16string& name : Names()) {
        imp->MakeNewTable(String(name.c_str()), kTblPermanent, kStorage_Default, 0);
        keys.emplace_back(name.c_str());
    }
    u64 found = 0;
    for (auto _ : state) {
        for (const String& key : keys) found += imp->FindTable(key) != nullptr ? 1u : 0u;
    }
    benchmark::DoNotOptimize(found);
    if (found != u64(state.iterations()) * kTables) state.SkipWithError("a table was not found");
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kTables);
    SetTableMaker(nullptr);
}

void BM_FindTable_UnorderedMap(benchmark::State& state) {
    std::unordered_map<std::u16string, void*> map;
    int dummy = 0;
    for (const std::u16string& name : Names()) map.emplace(name, &dummy);
    const std::vector<std::u16string>& keys = Names();
    u64 found = 0;
    for (auto _ : state) {
        for (const std::u16string& key : keys) {
            auto it = map.find(key);
            found += it != map.end() && it->second ? 1u : 0u;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kTables);
}

BENCHMARK(BM_FindTable_Database)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindTable_UnorderedMap)->Unit(benchmark::kMicrosecond);

// Run times are in microseconds.
void Summary(zbench::RunTimes& us) {
    const double db = us["BM_FindTable_Database"] * 1e3 / kTables;
    const double map = us["BM_FindTable_UnorderedMap"] * 1e3 / kTables;
    std::printf("\nns/lookup among %u tables: database %.1f, unordered_map %.1f, ratio %.2f\n", kTables, db, map,
                map > 0 ? db / map : 0.0);
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
