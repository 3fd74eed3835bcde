// FindDescendants(root, -1) over a 1,000,000-record tree of an in-memory link kind, against a plain
// breadth-first walk over a std::unordered_multimap of the same pairs: the cost of the row-set
// machinery around the kind's primitives. After the runs: ms per walk of each and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"

#include "RatioReport.h"

namespace {

using namespace brik;

constexpr u32 kRecords = 1000000;
constexpr u32 kFanOut = 4;

class PlainTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PlainTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        return nullptr;
    }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }
};

// Record r's parent is (r - 2) / kFanOut + 1: a complete tree rooted at 1.
REC_ID ParentOf(REC_ID r) { return (r - 2) / kFanOut + 1; }

class TreeLink : public Link2Ex_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TreeLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit TreeLink(I_Table* table)
        : Link2Ex_Imp(nullptr, 1, String("Tree"), kOnDelete_SetNull, kOnUpdate_SetNull, false, true),
          mTable(table) {
        for (REC_ID r = 2; r <= kRecords; ++r) mChildren[ParentOf(r)].push_back(r);
    }
    ELinkKind get_Kind() const override { return kBinaryLink; }
    smart_ptr<I_Table> get_Table(u32) const override { return mTable; }
    smart_ptr<I_Table> get_Owner() const override { return nullptr; }
    void put_Owner(smart_ptr<I_Table>) override {}
    void LinkRecords(const LinkedPair&) override {}
    void UnlinkRecords(const LinkedPair&) override {}
    void OnTriggerAdded(I_Trigger*) override {}
    void OnTriggerRemoved(I_Trigger*) override {}
    u16 get_LeftType() const override { return kLinkSide_One; }
    u16 get_RightType() const override { return kLinkSide_Many; }
    u32 CountLinkedFrom1ToMany(REC_ID r) const override {
        auto it = mChildren.find(r);
        return it == mChildren.end() ? 0 : static_cast<u32>(it->second.size());
    }
    u32 CountLinkedFromManyTo1(REC_ID r) const override { return r > 1 ? 1 : 0; }
    RowSetPtr FindLinkedFrom1ToMany(REC_ID r) const override {
        auto it = mChildren.find(r);
        if (it == mChildren.end()) return nullptr;
        smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(it->second.size())));
        for (REC_ID c : it->second) set->Append(c);
        return MakeNewRowSet(smart_ptr<I_Set>(set));
    }
    RowSetPtr FindLinkedFromManyTo1(REC_ID r) const override {
        if (r <= 1) return nullptr;
        smart_ptr<ArraySet> set(new ArraySet(1));
        set->Append(ParentOf(r));
        return MakeNewRowSet(smart_ptr<I_Set>(set));
    }
    RowSetPtr FindAllLinkedInManyTable() const override { return nullptr; }
    RowSetPtr FindAllLinkedIn1Table() const override { return nullptr; }
    void LinkRecords_Checked(const LinkedPair&, const bool[2], bool) override {}

  private:
    smart_ptr<I_Table> mTable;
    std::unordered_map<REC_ID, std::vector<REC_ID>> mChildren;
};

void BM_FindDescendants_Link(benchmark::State& state) {
    smart_ptr<PlainTable> table(new PlainTable());
    smart_ptr<TreeLink> link(new TreeLink(table.get()));
    for (auto _ : state) {
        RowSetPtr all = link->FindDescendants(1, 0xFFFFFFFFu, false, false);
        if (!all || all->get_Count() != kRecords - 1) state.SkipWithError("wrong descendant count");
        benchmark::DoNotOptimize(all);
    }
}

void BM_FindDescendants_Multimap(benchmark::State& state) {
    std::unordered_multimap<REC_ID, REC_ID> children;
    for (REC_ID r = 2; r <= kRecords; ++r) children.emplace(ParentOf(r), r);
    for (auto _ : state) {
        std::vector<REC_ID> found;
        std::vector<REC_ID> current{1}, next;
        while (!current.empty()) {
            next.clear();
            for (REC_ID r : current) {
                auto range = children.equal_range(r);
                for (auto it = range.first; it != range.second; ++it) next.push_back(it->second);
            }
            found.insert(found.end(), next.begin(), next.end());
            current.swap(next);
        }
        if (found.size() != kRecords - 1) state.SkipWithError("wrong descendant count");
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_FindDescendants_Link)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindDescendants_Multimap)->Unit(benchmark::kMillisecond);

void Summary(zbench::RunTimes& ms) {
    const double link = ms["BM_FindDescendants_Link"];
    const double map = ms["BM_FindDescendants_Multimap"];
    std::printf("\nms per walk of %u records: link %.1f, unordered_multimap %.1f, ratio %.2f\n", kRecords, link, map,
                map > 0 ? link / map : 0.0);
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
