// A table "t" with the upkeep stubs, the real table sorter installed, and helpers that sort by items
// and read the sorted records and group starts back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../../Structure/Fields/Upkeep/UpkeepKit.h"
#include "Indexes/Core/I_Index.h"
#include "Indexes/SortMaps/MapSet_OnJoin.h"
#include "Indexes/SortMaps/SM_Imp.h"
#include "Indexes/SortMaps/SM_OnFieldFile.h"
#include "Indexes/Sorters/TableSorter.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Values/Value_Numeric.h"

namespace brik::test::sorter {

using upkeep::StringField;

struct Item {
    I_Field* field;
    bool ascending;
};

struct Sorted {
    std::vector<REC_ID> ids;
    std::vector<u32> starts;  // 1-based group start positions
};

class SorterTest : public upkeep::UpkeepTest {
  protected:
    void SetUp() override {
        UpkeepTest::SetUp();
        InstallTableSorter();
    }

    ZLong& LongField(const char* name, u16 flags, const std::vector<std::optional<i32>>& values) {
        ZLong& f = AddLong(name, flags);
        longs.push_back({&f, values});
        return f;
    }
    StringField& TextField(const char* name, u16 flags, const std::vector<std::optional<std::string>>& values) {
        StringField& f = Add(new StringField(String(name), 40), 19, flags);
        texts.push_back({&f, values});
        return f;
    }
    // Writes record i (1-based) of every column declared so far.
    void WriteRows(size_t count) {
        for (size_t i = 0; i < count; ++i)
            Write([&] {
                for (auto& [f, values] : longs) {
                    if (values[i]) f->get_Value(kForAdd)->put_Long(*values[i]);
                    else f->put_IsNull(true, kForAdd);
                }
                for (auto& [f, values] : texts) {
                    if (values[i]) f->get_Value(kForAdd)->put_String(values[i]->c_str());
                    else f->put_IsNull(true, kForAdd);
                }
            });
    }

    smart_ptr<SortOrder> Order(std::initializer_list<Item> items) {
        smart_ptr<SortOrder> order = makeNewSortOrder();
        for (const Item& i : items) {
            SortItem s;
            s.mpField = i.field;
            s.mAscending = i.ascending ? 1 : 0;
            order->AddSortItem(s);
        }
        return order;
    }
    smart_ptr<I_Set> All() const { return table->SelectAllRecords(); }

    static Sorted Read(I_TableSorter& sorter) {
        Sorted out;
        smart_ptr<I_Set> set = sorter.get_SortedSet();
        if (!set) return out;
        smart_ptr<I_SetIterator> it = set->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) out.ids.push_back(r);
        smart_ptr<I_Set> starts = sorter.get_GroupStarts();
        for (u32 p = 1; starts && p <= out.ids.size(); ++p)
            if (starts->Include(p)) out.starts.push_back(p);
        return out;
    }
    Sorted SortBy(std::initializer_list<Item> items, TableSorterOptions options = {}, smart_ptr<I_Set> set = nullptr) {
        smart_ptr<I_TableSorter> sorter(
            CreateTableSorter(smart_ptr<I_Table>(table.get()), set ? set : All(), Order(items), options));
        sorter->Sort();
        return Read(*sorter);
    }

    std::vector<std::pair<ZLong*, std::vector<std::optional<i32>>>> longs;
    std::vector<std::pair<StringField*, std::vector<std::optional<std::string>>>> texts;
};

}  // namespace brik::test::sorter
