// Keys, checks and foreign keys on a table: their checks and errors, naming, the list by kind, the
// maps, activation that takes a violated constraint back out, drops, and DropField's refusals.
#include "ConstraintKit.h"

namespace brik::test::constraints {
namespace {

using Keys = ConstraintTest;

TEST_F(Keys, PrimaryKeyRefusesNullAndTakenKeys) {
    Field_Imp& a = Long("a");
    WriteLong(a, 1);
    WriteLong(a, 2);
    // A key not yet applied: its field still takes NULL.
    smart_ptr<I_Constraint> loose(new Constraint_PrimaryKey_1(String("PK_t_a"), 1, false, &a));
    a.PrepareForNewRecord();
    a.put_IsNull(true, kForAdd);
    EXPECT_EQ(ErrorOf([&] { loose->CheckBeforeInsert(); }, 0x23508),
              "Primary key constraint violation occurred, table name = \"t\", constraint name = \"PK_t_a\".");
    loose = nullptr;

    smart_ptr<I_Constraint> pk = Add(new Constraint_PrimaryKey_1(String(), 1, false, &a));
    EXPECT_EQ(Names(), std::vector<std::string>{"PK_t_a"});
    EXPECT_FALSE(a.get_Nullable());
    EXPECT_TRUE(a.get_Unique());
    a.get_Value(kForAdd)->put_Long(2);
    ErrorOf([&] { pk->CheckBeforeInsert(); }, 0x23508);
    EXPECT_EQ(pk->FindConflict(), 2u);
    a.get_Value(kForAdd)->put_Long(3);
    EXPECT_NO_THROW(pk->CheckBeforeInsert());
    EXPECT_EQ(table->FindConstraintConflict(), 0u);
}

TEST_F(Keys, UniqueTakesAnyNumberOfNulls) {
    Field_Imp& b = Long("b");
    WriteNull(b);
    WriteNull(b);
    WriteLong(b, 5);
    smart_ptr<I_Constraint> u = Add(new Constraint_Unique(String(), 1, false, &b));
    b.PrepareForNewRecord();
    b.put_IsNull(true, kForAdd);
    EXPECT_NO_THROW(u->CheckBeforeInsert());
    EXPECT_EQ(u->FindConflict(), 0u);
    b.get_Value(kForAdd)->put_Long(5);
    EXPECT_EQ(ErrorOf([&] { u->CheckBeforeInsert(); }, 0x23503),
              "Unique constraint violation occurred, object \"t.b\", unique index \"U_t_b\".");
}

TEST_F(Keys, UpdateToOwnKeyPassesToAnotherFails) {
    Field_Imp& a = Long("a");
    const REC_ID r1 = WriteLong(a, 1);
    WriteLong(a, 2);
    smart_ptr<I_Constraint> pk = Add(new Constraint_PrimaryKey_1(String(), 1, false, &a));
    Load(r1);
    a.get_Value(kForUpdate)->put_Long(1);
    EXPECT_NO_THROW(pk->CheckBeforeUpdate(r1));
    a.get_Value(kForUpdate)->put_Long(2);
    ErrorOf([&] { pk->CheckBeforeUpdate(r1); }, 0x23508);
    a.get_Value(kForUpdate)->put_Long(7);
    EXPECT_NO_THROW(pk->CheckBeforeUpdate(r1));
}

TEST_F(Keys, BulkUpdateOfSeveralRecordsToOneKeyFails) {
    Field_Imp& a = Long("a");
    Field_Imp& b = Long("b");
    const REC_ID r1 = Write([&] {
        a.get_Value(kForAdd)->put_Long(1);
        b.get_Value(kForAdd)->put_Long(1);
    });
    const REC_ID r2 = Write([&] {
        a.get_Value(kForAdd)->put_Long(2);
        b.get_Value(kForAdd)->put_Long(2);
    });
    smart_ptr<I_Constraint> pk = Add(new Constraint_PrimaryKey_1(String(), 1, false, &a));
    smart_ptr<I_Constraint> u = Add(new Constraint_Unique(String(), 1, false, &b));
    BitSet& both = NewSet(8);
    BitSet& one = NewSet(8);
    BitSet& none = NewSet(8);
    both.Append(r1);
    both.Append(r2);
    one.Append(r1);
    Load(r1);
    a.get_Value(kForUpdate)->put_Long(9);
    b.get_Value(kForUpdate)->put_Long(9);
    ErrorOf([&] { pk->CheckBeforeBulkUpdate(&both); }, 0x23508);
    ErrorOf([&] { u->CheckBeforeBulkUpdate(&both); }, 0x23503);
    EXPECT_NO_THROW(pk->CheckBeforeBulkUpdate(&one));
    EXPECT_NO_THROW(pk->CheckBeforeBulkUpdate(&none));
    b.put_IsNull(true, kForUpdate);
    EXPECT_NO_THROW(u->CheckBeforeBulkUpdate(&both));
}

TEST_F(Keys, ForeignKeyLinksGuardTheKey) {
    Field_Imp& a = Long("a");
    Field_Imp& ref = Long("ref");
    const REC_ID r1 = WriteLong(a, 1);
    smart_ptr<I_Constraint> pk = Add(new Constraint_PrimaryKey_1(String(), 1, false, &a));
    auto* key = dynamic_cast<Constraint_Key_1*>(pk.get());
    smart_ptr<TestLink> l1(new TestLink("L1")), l2(new TestLink("L2"));
    l1->tables = {table.get(), table.get()};
    db->links.push_back(smart_ptr<I_Link>(l1.get()));
    l1->allowDelete = false;
    smart_ptr<I_Constraint> fk1 = Add(new Constraint_ForeignKey(String("FK1"), 1, false, &ref, l1.get(), key));
    EXPECT_EQ(ErrorOf([&] { table->CheckDeletion(r1); }, 0x23502),
              "Foreign key constraint violation occurred, table name = \"t\", constraint name = \"L1\".");
    EXPECT_EQ(l1->asked, std::vector<REC_ID>{r1});

    smart_ptr<I_Constraint> fk2 = Add(new Constraint_ForeignKey(String("FK2"), 1, false, &ref, l2.get(), key));
    EXPECT_EQ(ErrorOf([&] { table->DropConstraint(pk.get()); }, 0x2350F),
              "Primary key constraint \"PK_t_a\" from table \"t\" have foreign key(s) - \"L1, L2\".");
    EXPECT_EQ(table->get_PrimaryKey(), pk);

    // A refusing link refuses the record a foreign key would store.
    l2->allowUpdate = false;
    ErrorOf([&] { fk2->CheckBeforeInsert(); }, 0x23502);
    // Dropping the foreign keys frees the key; their links go with them.
    table->DropConstraint(String("fk1"));
    table->DropConstraint(fk2.get());
    EXPECT_EQ(db->dropped.size(), 2u);
    l1->allowDelete = true;
    table->DropConstraint(pk.get());
    EXPECT_EQ(table->get_ConstraintCount(), 0u);
    EXPECT_FALSE(a.get_Unique());
}

TEST_F(Keys, NamesAreMadeFromKindTableAndFields) {
    Field_Imp& a = Long("A");
    Field_Imp& b = Long("B");
    EXPECT_EQ(Str(MakeUniqueConstraintName(table.get(), String("a"), 0)), "PK_t_a");
    Add(new Constraint_Index(String("PK_t_a"), 1, false, &a));
    EXPECT_EQ(Str(MakeUniqueConstraintName(table.get(), String("a"), 0)), "PK_t_a1");
    Add(new Constraint_Index(String("pk_t_a1"), 1, false, &b));
    EXPECT_EQ(Str(MakeUniqueConstraintName(table.get(), String("a"), 0)), "PK_t_a2");
    EXPECT_EQ(Str(MakeUniqueConstraintName(table.get(), String("a"), 6)), "t_a");
    EXPECT_EQ(ErrorOf([&] { MakeUniqueConstraintName(table.get(), String("a"), 5); }, 0x9050B),
              "Function \"MakeUniqueConstraintName\" - wrong param \"inConstraint\" value.");

    smart_ptr<AtLeast> node(new AtLeast(&a, 0));
    Add(new Constraint_Check_N(String(), 1, false, {&a, &b}, smart_ptr<I_ENode>(node.get()), String("A >= 0")));
    smart_ptr<AtLeast> none(new AtLeast(&a, 0));
    Add(new Constraint_Check(String(), 1, false, nullptr, smart_ptr<I_ENode>(none.get()), String("A >= 0")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"CK_t_A_B", "CK_t_A_B1", "PK_t_a", "pk_t_a1"}));
}

TEST_F(Keys, CheckHoldsForStoredAndNewRecords) {
    Field_Imp& a = Long("a");
    WriteLong(a, 5);
    const REC_ID low = WriteLong(a, -1);
    smart_ptr<AtLeast> node(new AtLeast(&a, 0));
    const std::vector<std::string> before = Names();
    EXPECT_EQ(ErrorOf([&] { Add(new Constraint_Check(String("ck"), 1, false, &a, smart_ptr<I_ENode>(node.get()),
                                                     String("a >= 0"))); },
                      0x23504),
              "Check constraint violation occurred, table name = \"t\", constraint name = \"ck\".");
    EXPECT_EQ(Names(), before);
    EXPECT_FALSE(table->get_FieldHasConstraints(1));

    Load(low);
    a.get_Value(kForUpdate)->put_Long(3);
    smart_ptr<I_Constraint> ck(new Constraint_Check(String("ck"), 1, false, &a, smart_ptr<I_ENode>(node.get()),
                                                    String("a >= 0")));
    table->AddConstraint(ck.get());
    EXPECT_NO_THROW(ck->CheckBeforeUpdate(low));
    a.get_Value(kForUpdate)->put_Long(-2);
    ErrorOf([&] { ck->CheckBeforeUpdate(low); }, 0x23504);
    a.put_IsNull(true, kForUpdate);
    EXPECT_NO_THROW(ck->CheckBeforeInsert());
}

using TableConstraints = ConstraintTest;

TEST_F(TableConstraints, ASecondPrimaryKeyIsRefusedAUniqueIsNot) {
    Field_Imp& a = Long("a");
    Field_Imp& b = Long("b");
    Add(new Constraint_PrimaryKey_1(String(), 1, false, &a));
    smart_ptr<I_Constraint> second(new Constraint_PrimaryKey_1(String("PK2"), 1, false, &b));
    EXPECT_EQ(ErrorOf([&] { table->AddConstraint(second.get()); }, 0x23509),
              "Attempt of creation of the second primary key, table name = \"t\", constraint name = \"PK2\", "
              "existing constraint name = \"PK_t_a\".");
    Add(new Constraint_Unique(String(), 1, false, &b));
    Add(new Constraint_Unique(String("U2"), 1, false, &b));
    EXPECT_EQ(Names(), (std::vector<std::string>{"PK_t_a", "U_t_b", "U2"}));
    EXPECT_EQ(ErrorOf([&] { Add(new Constraint_Index(String("u_t_B"), 1, false, &a)); }, 0x2350A),
              "The system already contains constraint with a name \"u_t_B\".");
}

TEST_F(TableConstraints, AUniqueOverDuplicatesLeavesTheTableAsItWas) {
    Field_Imp& a = Long("a");
    Field_Imp& b = Long("b");
    WriteLong(b, 1);
    WriteLong(b, 1);
    Add(new Constraint_Index(String(), 1, false, &a));
    ASSERT_TRUE(table->get_FieldHasConstraints(1));
    ErrorOf([&] { Add(new Constraint_Unique(String(), 1, false, &b)); }, 0x23503);
    EXPECT_EQ(Names(), std::vector<std::string>{"I_t_a"});
    EXPECT_FALSE(table->get_FieldHasConstraints(2));
    EXPECT_TRUE(table->get_FieldHasConstraints(1));
    EXPECT_FALSE(b.get_Unique());
    EXPECT_EQ(table->get_ConstraintFieldSet(1)->size(), 1u);
}

TEST_F(TableConstraints, TheListStaysSortedByKind) {
    Field_Imp& a = Long("a");
    Field_Imp& b = Long("b");
    smart_ptr<AtLeast> node(new AtLeast(&a, 0));
    Add(new Constraint_Index(String("i"), 1, false, &a));
    Add(new Constraint_Check(String("c"), 1, false, &b, smart_ptr<I_ENode>(node.get()), String("a >= 0")));
    Add(new Constraint_Unique(String("u"), 1, false, &b));
    Add(new Constraint_PrimaryKey_1(String("p"), 1, false, &a));
    EXPECT_EQ(Names(), (std::vector<std::string>{"p", "u", "c", "i"}));
    EXPECT_EQ(table->get_Constraint(u16(0)), nullptr);
    EXPECT_EQ(table->get_Constraint(u16(5)), nullptr);
    EXPECT_EQ(Str(table->get_Constraint(String("U"))->get_Name()), "u");
    EXPECT_EQ(ErrorOf([&] { table->DropConstraint(String("x")); }, 0x2350C),
              "The table \"t\" not contains constraint with a name \"x\".");

    // The maps follow the positions: a (1) is in p and i, b (2) in u and c.
    BitSet& fieldB = NewSet(4);
    fieldB.Append(2);
    smart_ptr<BitSet> affected = table->get_AffectedConstraints(&fieldB);
    ASSERT_TRUE(affected);
    EXPECT_EQ(Ids(MakeNewRowSet(smart_ptr<I_Set>(affected.get()))), (std::vector<REC_ID>{2, 3}));
    BitSet& first = NewSet(4);
    first.Append(1);
    first.Append(4);
    EXPECT_EQ(Ids(MakeNewRowSet(smart_ptr<I_Set>(table->get_ConstraintFields(&first).get()))), std::vector<REC_ID>{1});
    BitSet& empty = NewSet(4);
    EXPECT_EQ(table->get_ConstraintFields(&empty), nullptr);
    Field_Imp& c = Long("c");
    (void)c;
    BitSet& fieldC = NewSet(4);
    fieldC.Append(3);
    EXPECT_EQ(table->get_AffectedConstraints(&fieldC), nullptr);

    table->DropConstraint(String("u"));
    EXPECT_EQ(Ids(MakeNewRowSet(smart_ptr<I_Set>(table->get_AffectedConstraints(&fieldB).get()))),
              std::vector<REC_ID>{2});
    EXPECT_EQ(table->get_Statistics().Get(1), 0);
    EXPECT_EQ(table->get_Statistics().Get(4), 1);
}

TEST_F(TableConstraints, CreateConstraintGoesThroughTheFactory) {
    Field_Imp& a = Long("a");
    WriteLong(a, 4);
    smart_ptr<I_Constraint> c =
        table->CreateConstraint(String(), kConstraintIndex, false, MakeFieldConstraintProperties(kConstraintIndex, &a));
    ASSERT_TRUE(c);
    EXPECT_TRUE(a.get_Indexed());
    EXPECT_EQ(table->get_Statistics().Get(1), 1);
    // The field's own switch finds and drops the constraint through the table.
    InstallTableConstraintHooks();
    EXPECT_EQ(FindTableFieldConstraint(table.get(), &a, kConstraintIndex).get(), static_cast<I_Unknown*>(c.get()));
    SetConstraintMaker(nullptr);
    ErrorOf([&] { table->CreateConstraint(String(), kConstraintUnique, false, nullptr); }, 0xA000);
}

TEST_F(TableConstraints, DropFieldRefusesBeforeAnyChange) {
    Field_Imp& a = Long("a");
    Field_Imp& b = Long("b");
    Field_Imp& c = Text("c");
    Field_Imp& d = Long("d");
    Field_Imp& e = Text("e");
    WriteLong(a, 1);
    Add(new Constraint_PrimaryKey_1(String(), 1, false, &a));
    Add(new Constraint_Unique(String(), 1, false, &b));
    table->CreateIndex(String("cu"), {&c, &d}, true);
    table->CreateIndex(String("ix"), {&d, &e}, false);
    const u16 fields = table->get_FieldCount();
    const std::vector<std::string> names = Names();

    EXPECT_EQ(ErrorOf([&] { table->DropField(smart_ptr<I_Field>(&a)); }, 0x23508),
              "Primary key constraint violation occurred, table name = \"t\", constraint name = \"PK_t_a\".");
    EXPECT_EQ(ErrorOf([&] { table->DropField(smart_ptr<I_Field>(&c)); }, 0x23001),
              "Restrict is specified. Dropping is unavailable till constraints exist.");
    EXPECT_EQ(ErrorOf([&] { table->DropField(smart_ptr<I_Field>(&e)); }, 0x83508),
              "Compound index \"ix\". Modification is unavailable till index exist.");
    EXPECT_EQ(table->get_FieldCount(), fields);
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(table->get_IndexCount(), 2u);
    EXPECT_TRUE(a.get_Unique());

    // A single-field unique constraint goes with its field; the maps shrink with it.
    table->DropField(smart_ptr<I_Field>(&b));
    EXPECT_EQ(Names(), (std::vector<std::string>{"PK_t_a", "cu", "ix"}));
    EXPECT_EQ(table->get_FieldCount(), fields - 1);
    EXPECT_EQ(*table->get_ConstraintFieldSet(2), (std::vector<u16>{2, 3}));
    EXPECT_EQ(*table->get_ConstraintFieldSet(3), (std::vector<u16>{3, 4}));
}

TEST_F(TableConstraints, TemporaryConstraintOnlyCountsAChange) {
    smart_ptr<MemorySchema> schema(new MemorySchema());
    schema->Create();
    smart_ptr<SchemaTableDatabase> sdb(new SchemaTableDatabase(smart_ptr<I_Schema>(schema.get())));
    smart_ptr<Table> t = MakeMemoryTable(sdb.get(), "s", 5);
    Field_Imp& a = *FieldImp(t->CreateField(String("a"), kTypeLong, kFldNullable, nullptr));
    smart_ptr<AtLeast> node(new AtLeast(&a, 0));
    smart_ptr<I_Constraint> temporary(
        new Constraint_Check(String("tmp"), 1, true, &a, smart_ptr<I_ENode>(node.get()), String("a >= 0")));
    const u64 changes = schema->get_ChangeCount();
    const u64 size = schema->get_Size();
    t->AddConstraint(temporary.get());
    t->ActivateConstraint(temporary.get());
    EXPECT_EQ(schema->get_ChangeCount(), changes + 1);
    EXPECT_EQ(schema->get_Size(), size);

    // A stored one writes its name, level, kind and field.
    smart_ptr<I_Constraint> stored(new Constraint_Unique(String("keep"), 1, false, &a));
    t->AddConstraint(stored.get());
    t->ActivateConstraint(stored.get());
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(stored.get(), iid::I_SchemaStorable);
    ASSERT_NE(storable->get_ItemID(), 0u);
    bool found = false;
    EXPECT_EQ(Str(schema->GetStringProperty(storable, 147, &found)), "keep");
    EXPECT_EQ(schema->GetIntProperty(storable, 148, &found), 1u);
    EXPECT_EQ(schema->GetIntProperty(storable, 151, &found), a.get_ID());
    t->DropConstraint(stored.get());
    EXPECT_EQ(storable->get_ItemID(), 0u);
}

}  // namespace
}  // namespace brik::test::constraints

namespace brik::test::constraints {
namespace {

using ConstraintRows = ConstraintTest;

// A stored constraint comes back from its row through the factory, over the field of its id.
TEST_F(ConstraintRows, LoadedFromTheirRows) {
    smart_ptr<MemorySchema> schema(new MemorySchema());
    schema->Create();
    smart_ptr<SchemaTableDatabase> sdb(new SchemaTableDatabase(smart_ptr<I_Schema>(schema.get())));
    smart_ptr<Table> t = MakeMemoryTable(sdb.get(), "s", 5);
    Field_Imp& a = *FieldImp(t->CreateField(String("a"), kTypeLong, kFldNullable, nullptr));
    smart_ptr<I_Constraint> stored(new Constraint_Unique(String("ua"), 1, false, &a));
    t->AddConstraint(stored.get());
    t->ActivateConstraint(stored.get());
    const u32 row = QueryInterfaceAs<I_SchemaStorable>(stored.get(), iid::I_SchemaStorable)->get_ItemID();
    smart_ptr<Table> other = MakeMemoryTable(sdb.get(), "s", 5);
    Field_Imp& a2 = *FieldImp(other->CreateField(String("a"), kTypeLong, kFldNullable, nullptr));
    smart_ptr<I_Constraint> loaded = other->LoadConstraint(row, String("ua"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->get_Kind(), 1u);
    EXPECT_EQ(loaded->get_Field(1), static_cast<I_Field*>(&a2));
    EXPECT_EQ(other->get_Constraint(String("UA")), loaded);
    // Without the factory: "not available".
    SetConstraintMaker(nullptr);
    ErrorOf([&] { other->LoadConstraint(row, String("ub")); }, 0xA000);
}

}  // namespace
}  // namespace brik::test::constraints
