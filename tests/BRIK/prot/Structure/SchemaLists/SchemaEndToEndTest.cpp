// A database made by CreateDatabase: objects get default names, every clash is refused with its
// kind's code, and the dump lists come back in both orders.
#include <gtest/gtest.h>

#include "../Database/SchemaKit.h"
#include "MemorySchema.h"
#include "Structure/SchemaLists/SchemaLists.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Structure/Tables/Sequence.h"

namespace brik::dbtest {

TEST(SchemaEndToEnd, DefaultNamesClashesAndBothDumpOrders) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    imp->put_Schema(smart_ptr<I_Schema>(new test::MemorySchema()));
    I_Database* d = db.get();

    // Objects made without a name, numbered by their ids in reverse to make the two orders differ.
    std::vector<smart_ptr<I_Table>> tables;
    std::vector<smart_ptr<I_Link>> links;
    std::vector<smart_ptr<I_Sequence>> sequences;
    for (int number : {3, 2, 1}) {
        const String tableName = MakeUniqueTmpTableName(d, number);
        CheckNewTableName(d, tableName);
        tables.push_back(imp->MakeNewTable(tableName, kTblPermanent, kStorage_Default, 0));
        const String linkName = MakeLinkName(d, number);
        CheckNewLinkName(d, linkName);
        links.emplace_back(new KitLink(std::string(linkName.getBufferUtf8()).c_str()));
        imp->RegisterLink(links.back().get());
        const String sequenceName = MakeSequenceName(d, number);
        CheckNewSequenceName(d, sequenceName);
        sequences.emplace_back(new Sequence(d, sequenceName, static_cast<u32>(number), false, true, 1, 9, 1, false, 1));
        imp->RegisterSequence(sequences.back().get());
    }
    smart_ptr<I_View> view(new KitView("tmp_table_1"));
    CheckNewViewName(d, view->get_Name());  // a view may share a table's name (it hides it)
    imp->RegisterView(view.get());

    // Every clash is refused with its kind's code; the number repeats rather than counts.
    EXPECT_EQ(CodeOf([&] { CheckNewTableName(d, String("Link_2")); }), 0x70506u);
    EXPECT_EQ(CodeOf([&] { CheckNewLinkName(d, String("tmp_table_3")); }), 0x81501u);
    EXPECT_EQ(CodeOf([&] { CheckNewViewName(d, String("tmp_table_1")); }), 0x88502u);
    EXPECT_EQ(CodeOf([&] { CheckNewSequenceName(d, String("sequence_2")); }), 0x52502u);
    EXPECT_EQ(U(MakeLinkName(d, 2)), u"Link_22");
    EXPECT_EQ(U(MakeUniqueTmpTableName(d, 1)), u"tmp_table_11");

    const auto tableNames = [&] {
        std::vector<std::u16string> out;
        smart_ptr<ArrayOfTables> list = CollectStoredTablesForDump(d);
        for (u32 i = 0; i < list->get_Count(); ++i) out.push_back(U((*list)[i]->get_Name()));
        return out;
    };
    const auto linkNames = [&] {
        std::vector<std::u16string> out;
        smart_ptr<ArrayOfLinks> list = CollectLinksForDump(d);
        for (u32 i = 0; i < list->get_Count(); ++i) out.push_back(U((*list)[i]->get_LinkName()));
        return out;
    };
    const EDumpSortOrder saved = gDumpSortOrder.load();
    gDumpSortOrder = kSchemaDefined;
    EXPECT_EQ(tableNames(), (std::vector<std::u16string>{u"tmp_table_3", u"tmp_table_2", u"tmp_table_1"}));
    EXPECT_EQ(linkNames(), (std::vector<std::u16string>{u"Link_3", u"Link_2", u"Link_1"}));
    gDumpSortOrder = kSorted;
    EXPECT_EQ(tableNames(), (std::vector<std::u16string>{u"tmp_table_1", u"tmp_table_2", u"tmp_table_3"}));
    EXPECT_EQ(linkNames(), (std::vector<std::u16string>{u"Link_1", u"Link_2", u"Link_3"}));
    gDumpSortOrder = saved;
}

}  // namespace brik::dbtest
