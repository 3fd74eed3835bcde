// Record-id, user, version and diagnose functions over a kernel database. The database's own
// last-inserted id, versions and self-check come through the DatabaseFacts seam: a small stand-in of
// the database's part keeps each client's last insert as the tables report it.
#include <gtest/gtest.h>

#include "KernelObjectsKit.h"
#include "Nodes/Functions/ENode_Func_RecordIds.h"
#include "Registries/DatabaseManager.h"

namespace brik {
namespace kotest {

namespace {

class RecordIdFunctions : public ::testing::Test {
  protected:
    i64 Read(const char* function, std::initializer_list<smart_ptr<I_ENode>> arguments, REC_ID record = 0) {
        return k.Call(function, arguments)->get_LLong(record);
    }

    DatabaseSide side;
    DatabaseSideInstalled installed{side};
    KernelDb k;
    Table& t1 = k.AddTable("t1", {{"a", kTypeLong}});
    Table& t2 = k.AddTable("t2", {{"a", kTypeLong}});
};

// The names read per record.
class TableNameColumn : public ENode {
  public:
    explicit TableNameColumn(std::vector<const char*> names) : ENode(kNode_Field), mNames(std::move(names)) {
        mType = kExpr_STRING;
    }
    TableNameColumn(const TableNameColumn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TableNameColumn(*this)); }
    i32 get_Level() override { return kImmutable; }
    String get_String(REC_ID record, i32) override {
        mIsNull = false;
        return String(mNames.at(record - 1));
    }

  private:
    std::vector<const char*> mNames;
};

}  // namespace

TEST_F(RecordIdFunctions, LastInsertedIdsArePerClient) {
    REC_ID first = 0;
    {
        AsClient client(1);
        EXPECT_EQ(Read("last_recid_of_table", {Str("t1")}), 0) << "nothing inserted yet";
        KernelDb::Insert(t1, {i64{1}});
        first = KernelDb::Insert(t1, {i64{2}});
        EXPECT_EQ(Read("last_recid", {}), first);
        EXPECT_EQ(Read("last_recid_of_table", {Str("t1")}), first);
    }
    {
        AsClient other(2);
        const REC_ID second = KernelDb::Insert(t1, {i64{3}});
        EXPECT_EQ(Read("last_recid", {}), second);
        EXPECT_EQ(Read("last_recid_of_table", {Str("t1")}), second);
    }
    AsClient back(1);
    EXPECT_EQ(Read("last_recid", {}), first);
    EXPECT_EQ(Read("last_recid_of_table", {Str("t1")}), first);
    KernelDb::Insert(t2, {i64{4}});
    // A name column naming two tables: each record reads its own table.
    smart_ptr<ENode_Func> perRecord =
        k.Call("last_recid_of_table", {smart_ptr<I_ENode>(new TableNameColumn({"t1", "t2", "t1"}))});
    EXPECT_EQ(perRecord->get_LLong(1), first);
    EXPECT_EQ(perRecord->get_LLong(2), 1);
    EXPECT_EQ(perRecord->get_LLong(3), first);
}

TEST_F(RecordIdFunctions, NamesThatNameNothing) {
    struct Case {
        const char* function;
        std::vector<smart_ptr<I_ENode>> arguments;
        u32 code;
        const char* text;
    } cases[] = {
        {"last_recid", {Str("nodb")}, 0x51504, "Database \"nodb\" is not found."},
        {"last_recid", {Null()}, 0x51504, "Database \"\" is not found."},
        {"last_recid_of_table", {Str("nosuch")}, 0x70503, "Table \"nosuch\" not found."},
        {"last_recid_of_table", {Null()}, 0x70503, "Table \"\" not found."},
        {"last_left_recid_of_link", {Str("nolink")}, 0x81502, "Link with name \"nolink\" not found."},
        {"diagnose_db", {Str("nodb")}, 0x51504, "Database \"nodb\" is not found."},
    };
    for (const Case& c : cases) {
        std::string text;
        const u32 code = ErrorOf(
            [&] {
                smart_ptr<FuncArgs> arguments(new FuncArgs(2));
                for (const auto& argument : c.arguments) arguments->AddItem(argument.get());
                smart_ptr<ENode_Func> node = MakeFunction(c.function, arguments);
                Environment env(k.db, nullptr, nullptr);
                node->Preprocess(env);
                node->get_LLong(0);
            },
            &text);
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(RecordIdFunctions, TheLastLinkedPairIsTheSameForEveryClient) {
    for (int i = 0; i < 7; ++i) {
        KernelDb::Insert(t1, {});
        KernelDb::Insert(t2, {});
    }
    k.AddLink("L", t1, t2).LinkRecords({5, 7});
    for (u64 client : {1u, 2u}) {
        AsClient as(client);
        EXPECT_EQ(Read("last_left_recid_of_link", {Str("L")}), 5);
        EXPECT_EQ(Read("last_right_recid_of_link", {Str("L")}), 7);
    }
}

TEST_F(RecordIdFunctions, UserVersionsAndDiagnose) {
    AsClient embedded(0);
    smart_ptr<ENode_Func> userId = k.Call("current_user_id", {});
    userId->get_LLong(0);
    EXPECT_TRUE(userId->get_IsNull());
    smart_ptr<ENode_Func> userName = k.Call("current_user_name", {});
    userName->get_String(0, -1);
    EXPECT_TRUE(userName->get_IsNull());
    EXPECT_EQ(userId->get_Level(), kStable);

    EXPECT_EQ(Narrow(k.Call("version", {})->get_String(0, -1)), "8.0.0 ");
    EXPECT_EQ(Narrow(k.Call("databaseversion", {})->get_String(0, -1)), "800");
    EXPECT_EQ(Narrow(k.Call("schemaversion", {})->get_String(0, -1)), "7");
    ExpectMethodError([&] { k.Call("databaseversion", {Int(1)}); }, 0x9050D, "databaseversion", "0");

    smart_ptr<ENode_Func> diagnose = k.Call("diagnose_db", {});
    EXPECT_EQ(diagnose->get_LLong(0), 1);
    side.damaged.insert(k.db.get());
    EXPECT_EQ(diagnose->get_LLong(0), 0) << "every reading checks again";
    EXPECT_EQ(diagnose->get_Level(), kVolatile);
}

TEST(RecordIdSeam, WithoutTheDatabasesAnswersTheFunctionsSayNotAvailable) {
    KernelDb k;
    EXPECT_EQ(ErrorOf([&] { k.Call("last_recid", {})->get_LLong(0); }), 0xA000u);
    EXPECT_EQ(ErrorOf([&] { k.Call("databaseversion", {}); }), 0xA000u);
    // The diagnose is the database's own from the kernel's start: this one is not open (0x59505).
    EXPECT_EQ(ErrorOf([&] { k.Call("diagnose_db", {})->get_LLong(0); }), 0x59505u);
}

}  // namespace kotest
}  // namespace brik
