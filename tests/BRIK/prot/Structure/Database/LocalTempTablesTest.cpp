// Local temporary ("#") table names per client, the lookups that apply them and client departure.
#include <gtest/gtest.h>

#include "Nodes/Expressions/Variables/GlobalVariables.h"
#include "MemorySchema.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Variables/ENode_ParameterDef.h"
#include "Registries/DatabaseManager.h"
#include "SchemaKit.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Structure/Database/ClientTableName.h"
#include "Structure/Tables/Sequence.h"

namespace brik::dbtest {

TEST(LocalTempNames, CarryTheClientAndItsConnection) {
    smart_ptr<KitClientHandler> seven(new KitClientHandler(7, 0));
    {
        AsClient client(42, seven.get());
        EXPECT_EQ(U(MakeLocalTempTableName(String("#t"))), u"#t_42_7");
        EXPECT_EQ(U(ResolveLocalTableName(String("#my_table"))), u"#my_table_42_7");
        EXPECT_EQ(U(ResolveLocalTableName(String("plain"))), u"plain");
    }
    AsClient outside(0);
    EXPECT_EQ(U(ResolveLocalTableName(String("#t"))), u"#t_0");
}

TEST(LocalTempNames, StripAcceptsOnlyTheCallersOwnAndChangesNothingOtherwise) {
    smart_ptr<KitClientHandler> seven(new KitClientHandler(7, 0));
    smart_ptr<KitClientHandler> eight(new KitClientHandler(8, 0));
    const struct {
        u64 client;
        I_ClientHandler* handler;
        const char16_t* name;
        const char16_t* stripped;  // null: false, the name unchanged
    } cases[] = {
        {42, seven.get(), u"#t_42_7", u"#t"},
        {42, seven.get(), u"#my_table_42_7", u"#my_table"},
        {43, seven.get(), u"#t_42_7", nullptr},  // the connection matches, the client does not
        {42, eight.get(), u"#t_42_7", nullptr},
        {0, nullptr, u"#t_0", u"#t"},
        {0, nullptr, u"#t_42_7", nullptr},
        {0, nullptr, u"#t", nullptr},            // no "_": never the whole name read as 0
        {0, seven.get(), u"#t_7", nullptr},      // one part only
        {0, nullptr, u"#t_x", u"#t"},            // not a number reads as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        AsClient client(c.client, c.handler);
        String name(c.name);
        const bool own = StripOwnLocalTempSuffix(name);
        EXPECT_EQ(own, c.stripped != nullptr);
        EXPECT_EQ(U(name), c.stripped ? c.stripped : c.name);
    }
}

TEST(LocalTempNames, FindTableByNameResolvesAndWarnsWithTheGivenName) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    smart_ptr<I_Table> own;
    {
        AsClient client(5);
        own = imp->MakeNewTable(MakeLocalTempTableName(String("#t")), kTblTemporary, kStorage_Default, 0);
    }
    smart_ptr<I_Table> plain = imp->MakeNewTable(String("Plain"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<ArrayOfTables> tables = imp->get_SystemTables();
    AsClient client(5);
    EXPECT_EQ(FindTableByName(tables.get(), String("#t")).get(), own.get());
    EXPECT_EQ(FindTableByName(tables.get(), String("plain")).get(), plain.get());
    WarningsCapture warnings;
    EXPECT_FALSE(FindTableByName(tables.get(), String("")));
    EXPECT_TRUE(warnings.Entries().empty());
    {
        AsClient other(6);
        EXPECT_FALSE(FindTableByName(tables.get(), String("#t")));
    }
    ASSERT_EQ(warnings.Entries().size(), 1u);
    EXPECT_NE(warnings.Entries()[0].find(u"No table with name #t"), std::u16string::npos);
    EXPECT_EQ(warnings.Entries()[0].find(u"#t_6"), std::u16string::npos);
}

TEST(LocalTempNames, AnAliasedEntryAnswersOnlyToItsAlias) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    smart_ptr<I_Table> a = imp->MakeNewTable(String("A"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Table> b = imp->MakeNewTable(String("B"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<ArrayOfTableOrAlias> from(new ArrayOfTableOrAlias());
    smart_ptr<TableOrAlias> first(new TableOrAlias(a));
    first->put_Alias(String("x"));
    smart_ptr<TableOrAlias> second(new TableOrAlias(b));
    from->AddItem(first.get());
    from->AddItem(second.get());
    u32 index = 9;
    EXPECT_FALSE(FindTableOrAlias(from.get(), String("A"), index));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(FindTableOrAlias(from.get(), String("X"), index).get(), a.get());
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(FindTableOrAlias(from.get(), String("b"), index).get(), b.get());
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(FindTableOrAlias(from.get(), String(""), index));
    EXPECT_EQ(index, 0u);
}

namespace {

// A session variable's value as the client sees it; -1 for NULL.
i64 ValueFor(const smart_ptr<ENode>& variable, u64 client) {
    AsClient as(client);
    auto* def = dynamic_cast<ENode_ParameterDef*>(variable.get());
    def->SelectClientValue();
    return def->get_IsNull() ? -1 : def->get_LLong(0);
}

void Assign(const smart_ptr<ENode>& variable, u64 client, i64 value) {
    AsClient as(client);
    auto* def = dynamic_cast<ENode_ParameterDef*>(variable.get());
    def->SelectClientValue();
    def->Assign(smart_ptr<I_ENode>(new ENode_Int(value)));
}

}  // namespace

TEST(ClientDeparture, DropsTheClientsValuesAndItsHashTablesEverywhere) {
    smart_ptr<ENode> x;
    FindOrCreateGlobalVariable(x, String("@departure_x"), nullptr);
    ASSERT_TRUE(x);
    Assign(x, 42, 420);
    Assign(x, 43, 430);

    smart_ptr<KitClientHandler> seven(new KitClientHandler(7, 0));
    smart_ptr<KitClientHandler> nine(new KitClientHandler(9, 0));
    smart_ptr<I_Database> one = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Database> two = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Sequence> sequence(new Sequence(one.get(), String("s"), 1, false, true, 1, 100, 1, false, 1));
    Imp(one)->RegisterSequence(sequence.get());
    for (const smart_ptr<I_Database>& db : {one, two}) {
        Imp(db)->put_Schema(smart_ptr<I_Schema>(new test::MemorySchema()));
        {
            AsClient client(42, seven.get());
            Imp(db)->MakeNewTable(MakeLocalTempTableName(String("#t")), kTblTemporary, kStorage_Default, 0);
        }
        {
            AsClient client(43, nine.get());
            Imp(db)->MakeNewTable(MakeLocalTempTableName(String("#t")), kTblTemporary, kStorage_Default, 0);
        }
        Imp(db)->MakeNewTable(String("keep_42_7"), kTblPermanent, kStorage_Default, 0);
        DatabaseManager::get_DatabaseManager()->RegisterDatabase(db.get());
    }
    {
        AsClient client(42, seven.get());
        sequence->NextValue();
        EXPECT_TRUE(sequence->get_LastValue());
        OnClientDestroy(42);
        EXPECT_FALSE(sequence->get_LastValue());
    }
    for (const smart_ptr<I_Database>& db : {one, two}) {
        DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(db.get());
        WarningsModeSaver quiet(0);
        EXPECT_EQ(db->get_TableCount(), 2u);
        {
            AsClient gone(42, seven.get());
            EXPECT_FALSE(db->get_Table(String("#t")));
        }
        {
            AsClient stays(43, nine.get());
            EXPECT_TRUE(db->get_Table(String("#t")));
        }
        EXPECT_TRUE(db->get_Table(String("keep_42_7")));
    }
    EXPECT_EQ(ValueFor(x, 42), -1);
    EXPECT_EQ(ValueFor(x, 43), 430);
}

}  // namespace brik::dbtest
