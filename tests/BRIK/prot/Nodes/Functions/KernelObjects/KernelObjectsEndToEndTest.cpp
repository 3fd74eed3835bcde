// One expression per row over a kernel database with a sequence, two linked tables and two clients:
// nextval, count_linked, last_recid and get_fields_as_string give each client its own values, and a
// departed client's current values are gone.
#include <gtest/gtest.h>

#include "KernelObjectsKit.h"

namespace brik {
namespace kotest {

TEST(KernelObjectsEndToEnd, EachClientGetsItsOwnValuesPerRow) {
    DatabaseSide side;
    DatabaseSideInstalled installed(side);
    KernelDb k;
    k.AddSequence("s", 1);
    Table& owners = k.AddTable("owners", {{"tag", kTypeLong}});
    Table& items = k.AddTable("items", {{"n", kTypeLong}});
    KernelDb::Insert(owners, {i64{10}});
    KernelDb::Insert(owners, {i64{20}});
    Binary_Link_Imp& link = k.AddLink("L", owners, items);

    constexpr u64 kAlice = 11, kBob = 12;
    REC_ID aliceItem = 0, bobItem = 0;
    {
        AsClient alice(kAlice);
        aliceItem = KernelDb::Insert(items, {i64{1}});
        link.LinkRecords({1, aliceItem});
    }
    {
        AsClient bob(kBob);
        bobItem = KernelDb::Insert(items, {i64{2}});
        link.LinkRecords({1, bobItem});
        KernelDb::Insert(items, {i64{3}});
        ++bobItem;
    }

    const auto row = [&](REC_ID r) {
        smart_ptr<ENode_Func> concat = k.CallOver(
            {&owners}, "concat",
            {smart_ptr<I_ENode>(MakeFunction("nextval", Args({Str("s")})).get()), Str("|"),
             smart_ptr<I_ENode>(MakeFunction("count_linked", Args({Name("owners"), Name("L")})).get()), Str("|"),
             smart_ptr<I_ENode>(MakeFunction("last_recid", Args({})).get()), Str("|"),
             smart_ptr<I_ENode>(MakeFunction("get_fields_as_string", Args({})).get())});
        return Narrow(concat->get_String(r, -1));
    };
    {
        AsClient alice(kAlice);
        EXPECT_EQ(row(1), "1|2|" + std::to_string(aliceItem) + "|tag=10");
    }
    {
        AsClient bob(kBob);
        EXPECT_EQ(row(2), "2|0|" + std::to_string(bobItem) + "|tag=20");
    }
    {
        AsClient alice(kAlice);
        EXPECT_EQ(k.Call("currval", {Str("s")})->get_LLong(0), 1);
    }
    // Alice goes; Bob keeps his current value.
    {
        AsClient alice(kAlice);
        k.imp->OnClientDestroy(kAlice);
        smart_ptr<ENode_Func> current = k.Call("currval", {Str("s")});
        current->get_LLong(0);
        EXPECT_TRUE(current->get_IsNull());
    }
    AsClient bob(kBob);
    EXPECT_EQ(k.Call("currval", {Str("s")})->get_LLong(0), 2);
}

}  // namespace kotest
}  // namespace brik
