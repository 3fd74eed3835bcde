// The database object itself: its interface table, counters, statistics, caches and release.
#include <gtest/gtest.h>

#include "ProgramKernel.h"

#include "Cache/Cache.h"
#include "DatabaseTestKit.h"
#include "Interfaces/I_Encryptable.h"
#include "Localization/I_Localizable.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Functions/ENode_Func.h"
#include "Records/I_ForeignPlugin.h"
#include "Start/KernelStart.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik::dbtest {

// The kernel runs for the whole program: own caches copy the sizes of the process's caches.
[[maybe_unused]] ::testing::Environment* const kDatabaseKernel = test::AddProgramKernel(
    "zdbobject", [] { SetTableMaker(&MakeKitTable); }, [] { SetTableMaker(nullptr); });

TEST(DatabaseObject, NewDatabaseIsClosedLocalDisk) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->get_RefsCount(), 1u);
    EXPECT_EQ(Imp(db)->get_Storage()->get_StorageType(), 1u);
    EXPECT_FALSE(db->get_IsOpen());
    EXPECT_FALSE(db->get_IsRemote());
    EXPECT_EQ(db->get_KeyDelimiter(), u'.');
    EXPECT_FALSE(Imp(db)->get_IdentsCaseSensitive());
    EXPECT_TRUE(Imp(db)->get_Switch2());
    EXPECT_TRUE(Imp(db)->get_DiagnoseInParallel());
    EXPECT_EQ(db->get_DTFormat()->mCenturyBound, 20);
}

TEST(DatabaseObject, QueryInterfaceAnswersTheSevenRowsAndNothingElse) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    struct Row {
        u32 id;
        const void* part;
    };
    const Row rows[] = {
        {iid::I_Database, static_cast<I_Database*>(imp)},
        {iid::I_DatabaseEx, static_cast<I_DatabaseEx*>(imp)},
        {iid::I_Encryptable, static_cast<I_Encryptable*>(static_cast<Encryptable_Imp*>(imp))},
        {iid::I_EncryptableEx, static_cast<I_EncryptableEx*>(imp)},
        {iid::I_Localizable, static_cast<I_Localizable*>(imp)},
        {iid::I_SchemaStorable, static_cast<I_SchemaStorable*>(imp)},
        {iid::I_ForeignPlugin, static_cast<I_ForeignPlugin*>(imp)},
        {iid::I_Table, nullptr},
        {iid::I_Goods, nullptr},
        {iid::I_Type, nullptr},
        {iid::I_SqlDatabase, nullptr},
        {12345, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(db->QueryInterface(row.id), row.part);
    }
    // The encryptable part and the ex part are one object.
    EXPECT_EQ(db->QueryInterface(iid::I_Encryptable), static_cast<I_Encryptable*>(static_cast<I_EncryptableEx*>(imp)));
}

TEST(DatabaseObject, IdentifierCountersRunUpAndDown) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    EXPECT_EQ(imp->PeekNextTableID(false), 1u);
    EXPECT_EQ(imp->PeekNextTableID(false), 1u);  // peeking moves nothing
    EXPECT_EQ(imp->GetNextTableID(false), 1u);
    EXPECT_EQ(imp->GetNextTableID(false), 2u);
    EXPECT_EQ(imp->PeekNextTableID(true), 0xFFFFFFFFu);
    EXPECT_EQ(imp->GetNextTableID(true), 0xFFFFFFFFu);
    EXPECT_EQ(imp->GetNextTableID(true), 0xFFFFFFFEu);
    EXPECT_EQ(imp->PeekNextTableID(false), 3u);

    EXPECT_EQ(db->GetNextIndStyleID(true), 0u);
    EXPECT_EQ(db->GetNextIndStyleID(true), 0u);
    EXPECT_EQ(db->GetNextIndStyleID(false), 1u);  // the temporary requests moved nothing

    // Each kind counts on its own.
    EXPECT_EQ(imp->GetNextLinkID(false), 1u);
    EXPECT_EQ(imp->GetNextFileID(true), 0xFFFFFFFFu);
    EXPECT_EQ(imp->GetNextTypeID(), 1u);
    imp->ResetIDCounters();
    EXPECT_EQ(imp->GetNextTableID(false), 1u);
    EXPECT_EQ(imp->GetNextTableID(true), 0xFFFFFFFFu);
}

TEST(DatabaseObject, StatisticsCountIndexStyles) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    const Db_Statistics& stats = Imp(db)->get_Statistics();
    EXPECT_EQ(stats.GetKind(), 1u);
    ASSERT_EQ(stats.get_Count(), 26u);
    for (unsigned i = 0; i < 26; ++i) EXPECT_EQ(stats.Get(i), 0) << i;

    smart_ptr<I_IndexStyle> style = db->CreateIndexStyle(String("S"), false);
    db->CreateIndexStyle(String("T"), true);  // temporary: not counted
    EXPECT_EQ(stats.Get(dbstat::kIndexStyleCreated), 1);
    db->DropIndexStyle(style.get());
    EXPECT_EQ(stats.Get(dbstat::kIndexStyleDropped), 1);
    for (unsigned i = 0; i < 26; ++i) {
        if (i != dbstat::kIndexStyleCreated && i != dbstat::kIndexStyleDropped) {
            EXPECT_EQ(stats.Get(i), 0) << i;
        }
    }
}

TEST(DatabaseObject, OwnCachesAreFourPrivateCopiesOfTheGlobalSizes) {
    smart_ptr<I_Database> a = CreateDatabase(kStorage_Default, true);
    smart_ptr<I_Database> b = CreateDatabase(kStorage_Default, true);
    Cache* globals[4] = {gMainCache, gCache2, gCache3, gCache4};
    std::vector<Cache*> seen;
    for (Database_imp* db : {Imp(a), Imp(b)}) {
        EXPECT_TRUE(db->get_OwnCaches());
        for (u32 rank = 1; rank <= 4; ++rank) {
            Cache* own = db->get_UsedCache(rank);
            ASSERT_NE(own, nullptr);
            EXPECT_NE(own, globals[rank - 1]);
            EXPECT_EQ(own->get_ByteSize(), globals[rank - 1]->get_ByteSize());
            EXPECT_EQ(own->get_PageSize(), globals[rank - 1]->get_PageSize());
            EXPECT_EQ(std::count(seen.begin(), seen.end(), own), 0);
            seen.push_back(own);
        }
        // The volumes are handed the database's own caches.
        Cache *data = nullptr, *table = nullptr, *map = nullptr;
        GetVolumeCaches(static_cast<I_Database*>(db), kSlotData, &data, &table, &map);
        EXPECT_EQ(data, db->get_UsedCache(1));
        EXPECT_EQ(table, db->get_UsedCache(2));
        EXPECT_EQ(map, db->get_UsedCache(3));
        GetVolumeCaches(static_cast<I_Database*>(db), kSlotTemporary, &data, &table, &map);
        EXPECT_EQ(data, db->get_UsedCache(4));
    }
}

TEST(DatabaseObject, WithoutOwnCachesDatabasesShareTheGlobalOnes) {
    smart_ptr<I_Database> a = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Database> b = CreateDatabase(kStorage_Default, false);
    Cache* globals[4] = {gMainCache, gCache2, gCache3, gCache4};
    for (u32 rank = 1; rank <= 4; ++rank) {
        EXPECT_EQ(Imp(a)->get_UsedCache(rank), globals[rank - 1]);
        EXPECT_EQ(Imp(b)->get_UsedCache(rank), globals[rank - 1]);
    }
    Cache *data = nullptr, *table = nullptr, *map = nullptr;
    GetVolumeCaches(a.get(), kSlotData, &data, &table, &map);
    EXPECT_EQ(data, gMainCache);
    EXPECT_EQ(table, gCache2);
    EXPECT_EQ(map, gCache3);
}

TEST(DatabaseObject, CreateReleaseCyclesAndTheLastReleaseHoldsTheEngineLock) {
    for (int i = 0; i < 1000; ++i) {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, (i & 1) != 0);
        Imp(db)->MakeNewTable(String("t"), kTblPermanent, kStorage_Default, 0);
    }
    {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, true);
        gLastTableDiedUnderLock = -1;
        Imp(db)->MakeNewTable(String("t"), kTblPermanent, kStorage_Default, 0);
        db->AddRef();
        EXPECT_EQ(db->Release(), 1u);
        EXPECT_EQ(gLastTableDiedUnderLock, -1);  // not the last one: nothing went
    }
    EXPECT_EQ(gLastTableDiedUnderLock, 1);
    EXPECT_FALSE(gIsGlobalLockTaken.get());
}

TEST(DatabaseObject, OwnFunctionsAreFoundOnlyThroughTheirDatabase) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(db.get(), iid::I_DatabaseEx);
    ASSERT_TRUE(ex);
    ASSERT_NE(ex->get_FunctionRegistry(), ex->get_AggregateRegistry());
    ASSERT_TRUE(RegisterFunc(String("db_abs"), [] { return CreateFuncNode(String("abs"), GetBuiltinFunctionRegistry()); },
                             *ex->get_FunctionRegistry()));
    const auto args = [] {
        smart_ptr<FuncArgs> list(new FuncArgs(1));
        list->AddItem(smart_ptr<I_ENode>(new ENode_Int(-4)).get());
        return list;
    };
    EXPECT_TRUE(MakeFunction("DB_ABS", args(), smart_ptr<I_DatabaseEx>(ex)));
    try {
        MakeFunction("db_abs", args());
        ADD_FAILURE() << "a database's own function is not built in";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x90511u);
    }
    EXPECT_TRUE(ex->GetLoadedExtensions().empty());
    ex->AddLoadedExtension("/a/one.so");
    ex->AddLoadedExtension("/b/two.so");
    EXPECT_EQ(ex->GetLoadedExtensions(), (std::vector<std::string>{"/a/one.so", "/b/two.so"}));
}

}  // namespace brik::dbtest
