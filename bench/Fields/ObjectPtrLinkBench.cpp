// 100,000 LinkRecords of an object-pointer field (owner records re-pointed into 10,000 target
// records, index kept) and FindLinkedFrom1ToMany of every target record, against the same pairs in
// a std::unordered_multimap (insert, equal_range). After the runs: ns per operation and the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "FieldHelpers/FieldHelpers.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Type.h"
#include "Structure/Fields/ZField_ObjectPtr.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"

#include "RatioReport.h"

namespace {

using namespace brik;

constexpr u32 kTargets = 10000;
constexpr u32 kOwners = 100000;

// What tables and a pointer field ask of their database: open, a name, a link registry.
class BenchDatabase : public I_Database, public I_DatabaseEx {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(BenchDatabase)
    BRIK_INTERFACE(I_Database, iid::I_Database)
    BRIK_INTERFACE(I_DatabaseEx, iid::I_DatabaseEx)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }
    I_DatabaseStorage* get_Storage() const override { return nullptr; }
    u32 get_DefaultIndexStyle(bool temporary) const override { return temporary ? 7 : 0; }
    bool HasIndexNamed(const String&) const override { return false; }
    String MakeUniqueIndexName(const String& name, u32) const override { return name; }
    void RegisterIndex(I_Storage*) override {}
    void UnregisterIndex(I_Storage*) override {}
    bool get_IsOpen() const override { return true; }
    String get_Name() const override { return String("bench"); }
    bool get_IdentsCaseSensitive() const override { return false; }
    smart_ptr<I_Table> get_Table(const String&) const override { return nullptr; }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }
    void RegisterLink(I_Link*) override {}
    void UnregisterLink(I_Link*) override {}
    void RenameLink(I_Link*, const String&, const String&) override {}
    u32 GetNextLinkID(bool) override { return ++mLinks; }

  private:
    u32 mLinks = 0;
};

smart_ptr<Table> MakeTable(BenchDatabase* db, const char* name, u32 id, u32 records) {
    smart_ptr<Table> t(new Table(db, String(name), id, 0, kTableStorage_RAM, kStorageSeparate));
    t->get_TableStorage()->Create();
    for (u32 i = 0; i < records; ++i) {
        t->SetBlank(kForAdd);
        t->AddRecord();
    }
    return t;
}

// Both tables and the field, the owner records pointing nowhere yet.
struct Pointers {
    Pointers() {
        db = smart_ptr<BenchDatabase>(new BenchDatabase());
        target = MakeTable(db.get(), "target", 1, kTargets);
        owner = MakeTable(db.get(), "owner", 2, 0);
        smart_ptr<I_Field> f = CreateObjectPtr(smart_ptr<I_Table>(owner.get()), String("ref"),
                                               smart_ptr<I_Table>(target.get()), kOnDelete_SetNull, 0, String());
        field = dynamic_cast<ZObjectPtr*>(f.get());
        for (u32 i = 0; i < kOwners; ++i) {
            owner->SetBlank(kForAdd);
            owner->AddRecord();
        }
    }
    ~Pointers() {
        field->put_Target(nullptr);
        owner = nullptr;
        target = nullptr;
    }
    // Round k points owner r to target (r + k) % kTargets + 1: every pair differs from the last round's.
    void LinkAll(u32 round) {
        for (REC_ID r = 1; r <= kOwners; ++r) field->LinkRecords({(r + round) % kTargets + 1, r});
    }

    smart_ptr<BenchDatabase> db;
    smart_ptr<Table> target;
    smart_ptr<Table> owner;
    ZObjectPtr* field = nullptr;
};

void BM_LinkRecords_ObjectPtr(benchmark::State& state) {
    Pointers p;
    u32 round = 0;
    for (auto _ : state) p.LinkAll(round++);
    if (p.field->get_Count() != kOwners) state.SkipWithError("wrong link count");
}

void BM_LinkRecords_Multimap(benchmark::State& state) {
    u32 round = 0;
    for (auto _ : state) {
        std::unordered_multimap<REC_ID, REC_ID> pairs;
        for (REC_ID r = 1; r <= kOwners; ++r) pairs.emplace((r + round) % kTargets + 1, r);
        ++round;
        benchmark::DoNotOptimize(pairs);
    }
}

void BM_FindLinked_ObjectPtr(benchmark::State& state) {
    Pointers p;
    p.LinkAll(0);
    for (auto _ : state) {
        u64 found = 0;
        for (REC_ID t = 1; t <= kTargets; ++t) {
            RowSetPtr set = p.field->FindLinkedFrom1ToMany(t);
            found += set ? set->get_Count() : 0;
        }
        if (found != kOwners) state.SkipWithError("wrong found count");
    }
}

void BM_FindLinked_Multimap(benchmark::State& state) {
    std::unordered_multimap<REC_ID, REC_ID> pairs;
    for (REC_ID r = 1; r <= kOwners; ++r) pairs.emplace(r % kTargets + 1, r);
    for (auto _ : state) {
        u64 found = 0;
        for (REC_ID t = 1; t <= kTargets; ++t) {
            std::vector<REC_ID> set;
            auto range = pairs.equal_range(t);
            for (auto it = range.first; it != range.second; ++it) set.push_back(it->second);
            found += set.size();
        }
        if (found != kOwners) state.SkipWithError("wrong found count");
    }
}

BENCHMARK(BM_LinkRecords_ObjectPtr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkRecords_Multimap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLinked_ObjectPtr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLinked_Multimap)->Unit(benchmark::kMillisecond);

void Summary(zbench::RunTimes& ms) {
    const auto line = [&](const char* what, const char* a, const char* b, double operations) {
        const double first = ms[a] * 1e6 / operations;
        const double second = ms[b] * 1e6 / operations;
        std::printf("%s: object pointer %.1f ns, unordered_multimap %.1f ns, ratio %.1f\n", what, first, second,
                    second > 0 ? first / second : 0.0);
    };
    std::printf("\n");
    line("LinkRecords", "BM_LinkRecords_ObjectPtr", "BM_LinkRecords_Multimap", kOwners);
    line("FindLinkedFrom1ToMany", "BM_FindLinked_ObjectPtr", "BM_FindLinked_Multimap", kTargets);
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
