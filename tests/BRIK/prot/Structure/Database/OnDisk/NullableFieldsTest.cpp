// NULL records of nullable fields of every storage kind, indexed or not, in a disk database: the
// NULL searches answer exactly the records a scan reads as NULL, an index holds exactly the others,
// and the table's diagnose is sound - before and after a close and reopen.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "FieldHelpers/FieldHelpers.h"
#include "Indexes/Core/I_Index.h"
#include "Indexes/Sorters/TableSorter.h"
#include "OnDiskKit.h"
#include "ScratchFolder.h"
#include "Sets/I_Set.h"
#include "Sets/Range.h"
#include "Sets/RowSet.h"
#include "Streams/Streams.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik::dbdisk {
namespace {

using Records = std::set<REC_ID>;

struct NullPattern {
    const char* name;
    std::function<bool(u32)> isNull;  // of the i-th record added, from 1
};

void PrintTo(const NullPattern& p, std::ostream* os) { *os << p.name; }

const NullPattern kPatterns[] = {
    {"EverySeventh", [](u32 i) { return i % 7 == 0; }},
    {"AllButThree", [](u32 i) { return i > 3; }},
    {"All", [](u32) { return true; }},
    {"None", [](u32) { return false; }},
};

constexpr u32 kRecords = 120;

// Each kind of field twice: indexed and not.
void MakeFields(const smart_ptr<I_Table>& t) {
    for (const bool indexed : {true, false}) {
        const u16 flags = static_cast<u16>(kFldNullable | (indexed ? kFldIndexed : 0));
        const std::string suffix = indexed ? "_i" : "_p";
        CreateStringField(t, String(("str" + suffix).c_str()), 40, flags, String());
        CreateVarCharField(t, String(("vc" + suffix).c_str()), 300, flags, String());
        CreateVarBinaryField(t, String(("vb" + suffix).c_str()), 100, flags, String());
        CreateTextField(t, String(("txt" + suffix).c_str()), 512, flags, String());
        CreateNumericField(t, String(("long" + suffix).c_str()), kTypeLong, flags, String());
    }
}

Field_Imp* FieldAt(Table* t, u16 i) { return dynamic_cast<Field_Imp*>(t->get_Field(i).get()); }

void PutValue(Field_Imp* f, u32 i) {
    const std::string text = "v" + std::to_string(i % 17);
    smart_ptr<I_Value> v = f->get_Value(kForAdd);
    if (f->get_Type() == kTypeLong) v->put_Long(static_cast<i32>(i % 17));
    else v->put_String(String(text.c_str()));
}

Records SetOf(const smart_ptr<I_RowSet>& rows) {
    Records out;
    smart_ptr<I_SetIterator> it = rows ? rows->MakeNewIterator() : nullptr;
    if (!it) return out;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) out.insert(r);
    return out;
}

Records LiveRecords(Table* t) {
    smart_ptr<I_RowSet> all = t->get_TableStorage()->get_Selection();
    return SetOf(all);
}

class NullableFields : public ::testing::TestWithParam<NullPattern> {
  protected:
    void Build(const std::string& path) {
        db = DatabaseAt(path);
        db->Create();
        MakeFields(db->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0));
        Table* t = TableOf();
        for (u32 i = 1; i <= kRecords; ++i) {
            t->SetBlank(kForAdd);
            for (u16 k = 1; k <= t->get_FieldCount(); ++k) {
                Field_Imp* f = FieldAt(t, k);
                if (GetParam().isNull(i)) f->put_IsNull(true, kForAdd);
                else PutValue(f, i);
            }
            t->AddRecord();
        }
        // Deleted records, NULL or not, belong to neither side.
        for (REC_ID r = 5; r <= kRecords; r += 23) t->DeleteRecord(r);
        db->Flush();
    }
    Table* TableOf() { return AsTable(db->get_Table(String("t"))); }

    // Every field: the searches against the records read one by one; the diagnose sound.
    void Check(const char* when) {
        Table* t = TableOf();
        ASSERT_NE(t, nullptr);
        const Records live = LiveRecords(t);
        for (u16 k = 1; k <= t->get_FieldCount(); ++k) {
            Field_Imp* f = FieldAt(t, k);
            SCOPED_TRACE(std::string(when) + " " + f->get_Name().getBufferUtf8());
            Records nulls, values;
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            for (REC_ID r : live) {
                f->ReadValue(r, v.get());
                (v->get_IsNull() ? nulls : values).insert(r);
            }
            // The scan itself must see the pattern: every record's NULL state came from it.
            for (REC_ID r : live) EXPECT_EQ(nulls.count(r) != 0, GetParam().isNull(r)) << "record " << r;
            EXPECT_EQ(SetOf(f->FindNulls(nullptr, 0)), nulls);
            EXPECT_EQ(SetOf(f->FindNotNulls(nullptr, 0)), values);
            EXPECT_EQ(SetOf(f->FindNulls(nullptr, 1)), nulls);
            EXPECT_EQ(SetOf(f->FindNotNulls(nullptr, 1)), values);
            // A sort keeps every record, NULL ones included, each once.
            smart_ptr<SortOrder> order = makeNewSortOrder();
            SortItem item;
            item.mpField = f;
            order->AddSortItem(item);
            smart_ptr<Sorter_OnTable> sorter(new Sorter_OnTable(
                db->get_Table(String("t")), t->get_TableStorage()->get_Selection()->get_Set(), order, {}));
            sorter->Sort();
            smart_ptr<I_Set> sorted = sorter->get_SortedSet();
            ASSERT_NE(sorted, nullptr);
            EXPECT_EQ(sorted->get_Count(), live.size());
            EXPECT_EQ(SetOf(MakeNewRowSet(sorted)), live);
            // Ascending, the NULL records come first.
            std::vector<REC_ID> inOrder;
            smart_ptr<I_SetIterator> it = sorted->MakeNewIterator();
            for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) inOrder.push_back(r);
            for (size_t i = 0; i < inOrder.size(); ++i)
                EXPECT_EQ(nulls.count(inOrder[i]) != 0, i < nulls.size()) << "position " << i;
            if (I_Index* index = f->get_Indexed() ? f->get_SearchIndex() : nullptr) {
                Range whole;
                EXPECT_EQ(SetOf(index->FindAsBitSet(&whole, t->get_TableStorage()->get_PhysicalRecordCount())), values);
                EXPECT_EQ(index->get_RecordCount(), live.size());
            }
        }
        String report;
        smart_ptr<String_Stream> stream(new String_Stream(&report));
        EXPECT_TRUE(t->DiagnoseToStream(stream.get(), 4, nullptr)) << report.getBufferUtf8();
    }

    smart_ptr<I_Database> db;
};

TEST_P(NullableFields, NullSearchesAndIndexesAgreeWithTheRecordsAcrossReopen) {
    test::ScratchFolder folder("znullfields");
    const std::string path = folder.path() + "/n.zdb";
    Build(path);
    Check("fresh");
    db->Close();
    db = DatabaseAt(path);
    db->Open();
    Check("reopened");
    // Indexes built anew from the stored values and NULL bits.
    TableOf()->Reindex();
    Check("reindexed");
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(Patterns, NullableFields, ::testing::ValuesIn(kPatterns),
                         [](const ::testing::TestParamInfo<NullPattern>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brik::dbdisk
