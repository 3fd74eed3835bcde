// Making, registering and finding tables; the identifier case rule; single-table dumps.
#include <gtest/gtest.h>

#include <filesystem>

#include "DatabaseTestKit.h"
#include "BlockEncryptor/Encryptor.h"
#include "Files/Location.h"
#include "Interfaces/I_ClientHandler.h"
#include "MemorySchema.h"
#include "ScratchFolder.h"
#include "Services/Client/ClientContext.h"

namespace brik::dbtest {

namespace {

smart_ptr<I_Schema> OpenSchema(Database_imp* db) {
    smart_ptr<I_Schema> schema(new test::MemorySchema());
    schema->Open();
    db->put_Schema(schema);
    return schema;
}

// A database named "D" (its location's file name).
smart_ptr<I_Database> NamedDatabase(EStorageType storage = kStorage_Default) {
    smart_ptr<I_Database> db = CreateDatabase(storage, false);
    Imp(db)->get_Storage()->put_Location(smart_ptr<I_Location>(CreateDiskLocation("/nonexistent/D")));
    return db;
}

class KitHandler : public I_ClientHandler {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(KitHandler)

  public:
    u32 get_ClientLanguageID() const override { return 0; }
    smart_ptr<I_Location> get_BackupLocation() const override { return nullptr; }
    bool get_CanTakeNotifications() const override { return false; }
    void SendNotification(Notification*) override {}
    u32 get_ConnectionNumber() const override { return 9; }
};

// A table with an encryption state, as real tables have.
class EncryptedKitTable : public KitTable, public Encryptable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(EncryptedKitTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE(I_EncryptableEx, iid::I_EncryptableEx)
    BRIK_INTERFACE_TABLE_END()

  public:
    using KitTable::KitTable;
    u32 GetEncryptionPropertyID(u32) const override { return 0; }
};

smart_ptr<I_Table> MakeEncryptedKitTable(const TableMakeRequest& request) {
    return smart_ptr<I_Table>(static_cast<KitTable*>(new EncryptedKitTable(request)));
}

}  // namespace

TEST(DatabaseTables, UserTablesInheritTheDatabasesEncryptors) {
    SetTableMaker(&MakeEncryptedKitTable);
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    const u8 bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    smart_ptr<EncryptionKey> key(new EncryptionKey(bytes, sizeof bytes));
    smart_ptr<I_Encryptor> enc(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
    smart_ptr<I_Encryptor> dec(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
    imp->UseEncryptors(enc, dec);
    smart_ptr<I_Table> sys = imp->MakeNewTable(String("sysItem"), kTblSystem, kStorage_Default, 0);
    OpenSchema(imp);
    smart_ptr<I_Table> user = imp->MakeNewTable(String("t"), kTblPermanent, kStorage_Default, 0);
    SetTableMaker(&MakeKitTable);

    auto* userSide = QueryInterfaceAs<I_EncryptableEx>(user.get(), iid::I_EncryptableEx);
    auto* sysSide = QueryInterfaceAs<I_EncryptableEx>(sys.get(), iid::I_EncryptableEx);
    ASSERT_NE(userSide, nullptr);
    EXPECT_EQ(userSide->get_Encryptor().get(), enc.get());
    EXPECT_EQ(userSide->get_Decryptor().get(), dec.get());
    EXPECT_EQ(sysSide->get_Encryptor().get(), nullptr);  // system tables keep their own
    smart_ptr<ArrayOfEncryptables> children = imp->get_ChildObjects();
    ASSERT_TRUE(children);
    EXPECT_EQ(children->get_Count(), 1u);
}

TEST(DatabaseTables, BeforeTheSchemaTablesAreSystemTablesYetNamed) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    smart_ptr<I_Table> sys = imp->MakeNewTable(String("sysItem"), kTblSystem, kStorage_Default, 0);
    EXPECT_EQ(db->get_TableCount(), 0u);
    EXPECT_EQ(imp->get_SystemTables()->get_Count(), 1u);
    EXPECT_EQ(imp->FindTable(String("sysitem")), sys.get());
    EXPECT_EQ(AsKit(sys.get())->mRequest.id, 1u);
    EXPECT_EQ(AsKit(sys.get())->mRequest.storage, u32(kStorage_Disk));  // 0 resolves to the database's

    OpenSchema(imp);
    smart_ptr<I_Table> user = imp->MakeNewTable(String("Orders"), kTblPermanent, kStorage_Default, 0);
    EXPECT_EQ(db->get_TableCount(), 1u);
    EXPECT_EQ(imp->GetTableAt(1), user.get());
    EXPECT_EQ(db->get_Table(String("ORDERS")).get(), user.get());
    EXPECT_EQ(db->GetTableByID(2).get(), user.get());
    EXPECT_EQ(imp->get_SystemTables()->get_Count(), 1u);
}

TEST(DatabaseTables, MakerRequestsFollowKindStorageAndStructure) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    OpenSchema(imp);
    struct Case {
        const char* name;
        u32 kind, storage, structure;
        bool join;
        u32 kindMade, storageMade, id;
    };
    const Case cases[] = {
        // A join structure asked as a persistent disk table: a RAM result table, numbered as asked.
        {"j5", kTblPermanent, kStorage_Disk, 5, true, kTblResultTable, kStorage_RAM, 1},
        {"j6", kTblTemporary, kStorage_Default, 6, true, kTblResultTable, kStorage_RAM, 0xFFFFFFFF},
        {"p", kTblPermanent, kStorage_Default, 0, false, kTblPermanent, kStorage_Disk, 2},
        {"r", kTblResultTable, kStorage_Disk, 1, false, kTblResultTable, kStorage_Disk, 0xFFFFFFFE},
        {"m", kTblPermanent, kStorage_RAM, 0, false, kTblPermanent, kStorage_RAM, 0xFFFFFFFD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smart_ptr<I_Table> t = imp->MakeNewTable(String(c.name), c.kind, c.storage, c.structure);
        const TableMakeRequest& r = AsKit(t.get())->mRequest;
        EXPECT_EQ(r.join, c.join);
        EXPECT_EQ(r.kind, c.kindMade);
        EXPECT_EQ(r.storage, c.storageMade);
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.structure, c.structure);
        EXPECT_EQ(r.database, static_cast<I_Database*>(imp));
    }
}

TEST(DatabaseTables, RamDatabaseNumbersEveryTableDownward) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    Database_imp* imp = Imp(db);
    smart_ptr<I_Table> a = imp->MakeNewTable(String("a"), kTblPermanent, kStorage_Disk, 0);
    smart_ptr<I_Table> b = imp->MakeNewTable(String("b"), kTblPermanent, kStorage_Default, 0);
    EXPECT_EQ(a->get_ID(), 0xFFFFFFFFu);
    EXPECT_EQ(b->get_ID(), 0xFFFFFFFEu);
    EXPECT_EQ(AsKit(a.get())->mRequest.storage, u32(kStorage_RAM));
}

TEST(DatabaseTables, WithoutATableMakerMakingFailsCleanly) {
    SetTableMaker(nullptr);
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    try {
        Imp(db)->MakeNewTable(String("t"), kTblPermanent, kStorage_Default, 0);
        ADD_FAILURE() << "made a table without a maker";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
    SetTableMaker(&MakeKitTable);
    EXPECT_EQ(Imp(db)->FindTable(String("t")), nullptr);
}

TEST(DatabaseTables, LookupsMissQuietlyOrWithTheirWarning) {
    smart_ptr<I_Database> db = NamedDatabase();
    Database_imp* imp = Imp(db);
    OpenSchema(imp);
    imp->MakeNewTable(String("a"), kTblPermanent, kStorage_Default, 0);
    {
        WarningsCapture log;
        EXPECT_EQ(imp->GetTableAt(0), nullptr);
        EXPECT_EQ(imp->GetTableAt(2), nullptr);
        EXPECT_EQ(imp->FindTable(String("")), nullptr);  // no lookup, no warning
        EXPECT_EQ(imp->FindTable(String("x")), nullptr);
        EXPECT_EQ(imp->get_Index(3), nullptr);
        EXPECT_EQ(log.Entries(), (std::vector<std::u16string>{
                                     u"Get Table : No table with index 0 in D.",
                                     u"Get Table : No table with index 2 in D.",
                                     u"Get Table : No table with name x in D.",
                                     u"get_Index() : No Index with index 3 in D.",
                                 }));
    }
    gWarnings = new ArrayOfClasses<String>();
    gWarningsMode.set(0);
    EXPECT_EQ(imp->FindTable(String("x")), nullptr);
    EXPECT_EQ(imp->get_Index(3), nullptr);
    EXPECT_EQ(gWarnings->get_Count(), 0u);
    gWarnings = nullptr;
}

TEST(DatabaseTables, HashTablesAreLookedUpInTheClientsForm) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    ClientContext* context = GetClientContext();
    const u64 savedId = context->clientId;
    context->clientId = 42;
    smart_ptr<I_Table> plain = imp->MakeNewTable(String("#t_42"), kTblTemporary, kStorage_Default, 0);
    smart_ptr<I_Table> session = imp->MakeNewTable(String("#t_42_9"), kTblTemporary, kStorage_Default, 0);
    EXPECT_EQ(imp->FindTable(String("#t")), plain.get());
    KitHandler handler;
    context->clientHandler = &handler;
    EXPECT_EQ(imp->FindTable(String("#t")), session.get());
    context->clientHandler = nullptr;
    context->clientId = 7;
    EXPECT_EQ(imp->FindTable(String("#t")), nullptr);
    context->clientId = savedId;
}

TEST(DatabaseTables, CaseRuleChangeRefusesCollidingNames) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    OpenSchema(imp);
    imp->put_IdentsCaseSensitive(true);
    smart_ptr<I_Table> lower = imp->MakeNewTable(String("Orders"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Table> upper = imp->MakeNewTable(String("ORDERS"), kTblPermanent, kStorage_Default, 0);
    EXPECT_EQ(imp->FindTable(String("Orders")), lower.get());
    EXPECT_EQ(imp->FindTable(String("ORDERS")), upper.get());
    EXPECT_EQ(AsKit(lower.get())->mCaseRule, -1);
    try {
        imp->put_IdentsCaseSensitive(false);
        ADD_FAILURE() << "collision not found";
    } catch (const xTableError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x70506u);
    }
    EXPECT_TRUE(imp->get_IdentsCaseSensitive());
    EXPECT_EQ(AsKit(lower.get())->mCaseRule, -1);  // nothing applied
    EXPECT_EQ(imp->FindTable(String("ORDERS")), upper.get());

    // Once the collision is gone the change goes through and reaches every table.
    ASSERT_TRUE(imp->RenameTableInMap(upper.get(), String("Orders2")));
    AsKit(upper.get())->mName = String("Orders2");
    imp->put_IdentsCaseSensitive(false);
    EXPECT_FALSE(imp->get_IdentsCaseSensitive());
    EXPECT_EQ(AsKit(lower.get())->mCaseRule, 0);
    EXPECT_EQ(imp->FindTable(String("ORDERS")), lower.get());
}

TEST(DatabaseTables, SwitchingToCaseSensitiveNeverChecks) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    OpenSchema(imp);
    smart_ptr<I_Table> t = imp->MakeNewTable(String("Orders"), kTblPermanent, kStorage_Default, 0);
    imp->put_IdentsCaseSensitive(true);
    EXPECT_TRUE(imp->get_IdentsCaseSensitive());
    EXPECT_EQ(AsKit(t.get())->mCaseRule, 1);
    EXPECT_EQ(imp->FindTable(String("Orders")), t.get());
    EXPECT_EQ(imp->FindTable(String("orders")), nullptr);
}

TEST(DatabaseTables, StoredSettingsAreWrittenOnlyWhenTheyChange) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    smart_ptr<I_Schema> schema = OpenSchema(imp);
    imp->put_ItemID(schema->AddItem(imp));
    bool found = false;
    imp->put_IdentsCaseSensitive(true);
    imp->put_KeyDelimiter(u'/');
    EXPECT_EQ(schema->GetIntProperty(imp, kPropIdentsCaseSensitive, &found), 1u);
    EXPECT_TRUE(found);
    EXPECT_EQ(schema->GetIntProperty(imp, kPropDbKeyDelimiter, &found), u32(u'/'));
    EXPECT_TRUE(found);
    const u64 changes = schema->get_ChangeCount();
    imp->put_IdentsCaseSensitive(true);
    imp->put_KeyDelimiter(u'/');
    EXPECT_EQ(schema->get_ChangeCount(), changes);
    // While the schema loads nothing is written.
    imp->put_IsLoading(true);
    imp->put_KeyDelimiter(u':');
    imp->put_IsLoading(false);
    EXPECT_EQ(imp->get_KeyDelimiter(), u':');
    EXPECT_EQ(schema->GetIntProperty(imp, kPropDbKeyDelimiter, &found), u32(u'/'));
}

TEST(DatabaseTables, BlankTablesJoinTheTableListForTheLoader) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    const u32 next = imp->PeekNextTableID(false);
    smart_ptr<I_Table> blank = imp->MakeNewEmptyTable();
    EXPECT_TRUE(AsKit(blank.get())->mRequest.blank);
    EXPECT_TRUE(blank->get_Name().isEmpty());
    EXPECT_EQ(blank->get_ID(), 0u);
    EXPECT_EQ(imp->PeekNextTableID(false), next);
    EXPECT_EQ(imp->GetTableAt(1), blank.get());
    // Named once loaded.
    AsKit(blank.get())->mName = String("loaded");
    imp->AddTableName(blank.get());
    EXPECT_EQ(imp->FindTable(String("loaded")), blank.get());
}

TEST(DatabaseTables, ReadOnlySchemaRefusesStoredSettings) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    smart_ptr<I_Schema> schema = OpenSchema(imp);
    static_cast<test::MemorySchema*>(schema.get())->put_IsReadOnly(true);
    for (auto change : {+[](Database_imp* d) { d->put_IdentsCaseSensitive(true); },
                        +[](Database_imp* d) { d->put_KeyDelimiter(u'/'); },
                        +[](Database_imp* d) { d->CreateIndexStyle(String("S"), false); }}) {
        try {
            change(imp);
            ADD_FAILURE() << "changed a read-only database";
        } catch (const xDBError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
        }
    }
    EXPECT_FALSE(imp->get_IdentsCaseSensitive());
    EXPECT_EQ(imp->get_KeyDelimiter(), u'.');
    EXPECT_TRUE(imp->CreateIndexStyle(String("T"), true));  // temporary styles need no write
}

TEST(DatabaseTables, DumpKindOneLeavesAnEmptyFileOtherKindsAreRefused) {
    test::ScratchFolder folder("zdbdump");
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    smart_ptr<I_Table> t = imp->MakeNewTable(String("t"), kTblPermanent, kStorage_Default, 0);
    const std::string sql = folder / "t1.sql";
    const std::string other = folder / "t3.dump";
    smart_ptr<I_Location> sqlAt(CreateDiskLocation(sql.c_str()));
    imp->DumpTable(t.get(), sqlAt.get(), 1, 2, false, 0, "UTF-8");
    ASSERT_TRUE(std::filesystem::exists(sql));
    EXPECT_EQ(std::filesystem::file_size(sql), 0u);

    smart_ptr<I_Location> otherAt(CreateDiskLocation(other.c_str()));
    try {
        imp->DumpTable(t.get(), otherAt.get(), 3, 2, false, 0, "UTF-8");
        ADD_FAILURE() << "dump kind 3 accepted";
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA502u);
        EXPECT_EQ(std::u16string(e.get_ErrorString().c_str()), u"\"3\" - dump format is not supported.");
    }
    ASSERT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(std::filesystem::file_size(other), 0u);
    // Loading kind 1 does nothing; XML waits for the dump writer.
    imp->LoadTableDump(t.get(), sqlAt.get(), 1, "UTF-8");
    EXPECT_THROW(imp->DumpTable(t.get(), otherAt.get(), 2, 2, false, 0, "UTF-8"), xFeatureError);
}

}  // namespace brik::dbtest
