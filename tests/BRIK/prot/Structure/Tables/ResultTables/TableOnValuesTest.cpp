// Tables on values and on expressions: columns from the first row, navigation that never leaves
// the rows, the naming rule, and the fixed answers of a read-only table.
#include <gtest/gtest.h>

#include "FileLocks/FileLocks.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Expressions/Constants/ENode_Enum.h"
#include "Nodes/Expressions/Constants/ENode_Keywords.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Constants/MakeENodeFromValue.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Fields/ZField_VarChar.h"
#include "Structure/Tables/TableOnValues.h"
#include "TableTestKit.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace {

class ValuesTableDatabase : public TableTestDatabase {
  public:
    char16_t get_KeyDelimiter() const override { return u','; }
};

class ValuesEnumType : public I_Type_Enumerated {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ValuesEnumType)
    BRIK_INTERFACE(I_Type_Enumerated, iid::I_Type_Enumerated)
    BRIK_INTERFACE_TABLE_END()
  public:
    explicit ValuesEnumType(u16 maximum) : mMaximum(maximum) {}
    u16 get_MaxIdentCount() const override { return mMaximum; }
    void put_MaxIdentCount(u16 count) override { mMaximum = count; }
    u16 get_IdentCount() const override { return 0; }
    String get_IdentAsString(u16) const override { return String(); }
    u16 get_IdentAsLong(const String&) const override { return 0; }
    void AddIdent(const String&) override {}
    u16 mMaximum;
};

smart_ptr<I_Value> LongValue(i32 n) {
    smart_ptr<I_Value> v(internal::CreateValue(kTypeLong, 1));
    v->put_Long(n);
    return v;
}

smart_ptr<I_Value> TextValue(const char* text) {
    smart_ptr<I_Value> v(internal::CreateValue_VarChar(1, 100, nullptr, false));
    v->put_String(String(text));
    return v;
}

smart_ptr<I_Value> CompoundOf(const char* a, const char* b, bool null) {
    smart_ptr<ValueParts> parts(new ValueParts());
    parts->AddItem(TextValue(a));
    parts->AddItem(TextValue(b));
    smart_ptr<I_Value> v(new Value_Compound(parts));
    auto* c = QueryInterfaceAs<I_ValueCompound>(v.get(), iid::I_ValueCompound);
    c->get_SubValue(1)->put_String(String(a));
    c->get_SubValue(2)->put_String(String(b));
    if (null) v->put_IsNull(true);
    return v;
}

std::string Text(I_TableEx& t, u16 column) {
    smart_ptr<I_Value> v = t.get_Field(column)->get_Value();
    return v->get_IsNull() ? "<null>" : Utf8(v->get_String());
}

class ValuesTable : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { internal::RegisterStandardValues(); }
    smart_ptr<ValuesTableDatabase> db{new ValuesTableDatabase()};

    smart_ptr<TableOnValues> Make(std::vector<String> names, std::vector<TableOnValues::Row> rows) {
        return MakeTableOnValues(db.get(), String("v"), std::move(names), std::move(rows));
    }
    // Three rows of (Long n, VarChar text).
    smart_ptr<TableOnValues> ThreeRows() {
        return Make({String("n"), String("s")}, {{LongValue(1), TextValue("ab")},
                                                 {LongValue(2), TextValue("abcdefg")},
                                                 {LongValue(3), TextValue("x")}});
    }
};

TEST_F(ValuesTable, NoRowsGivesNoFieldsAndNoCurrentRow) {
    smart_ptr<TableOnValues> t = Make({}, {});
    EXPECT_EQ(t->get_FieldCount(), 0);
    EXPECT_FALSE(t->FirstRecord());
    EXPECT_TRUE(t->get_BOF());
    EXPECT_EQ(t->get_RecordCount(), 0u);
}

TEST_F(ValuesTable, NavigationNeverLeavesTheRows) {
    smart_ptr<TableOnValues> t = ThreeRows();
    ASSERT_TRUE(t->LastRecord());
    EXPECT_FALSE(t->NextRecord());
    EXPECT_EQ(t->get_RecID(), 3u);
    EXPECT_FALSE(t->get_EOF());
    EXPECT_EQ(Text(*t, 2), "x");
    for (REC_ID outside : {REC_ID(0), REC_ID(4)}) {
        EXPECT_FALSE(t->put_RecID(outside));
        EXPECT_EQ(t->get_RecID(), 3u);
    }
    ASSERT_TRUE(t->put_RecID(2));
    EXPECT_EQ(t->get_Field(1)->get_Value()->get_Long(), 2);
    ASSERT_TRUE(t->FirstRecord());
    EXPECT_FALSE(t->PrevRecord());
    EXPECT_EQ(t->get_RecID(), 1u);
    EXPECT_EQ(Text(*t, 2), "ab");
    EXPECT_TRUE(t->get_RecordExists(0));
    EXPECT_FALSE(t->get_RecordExists(4));
    EXPECT_EQ(t->get_MaxRecordCount(), 4294967295u);
}

TEST_F(ValuesTable, ColumnsFollowTheFirstRowAndTakeTheLongestText) {
    smart_ptr<TableOnValues> t = ThreeRows();
    ASSERT_EQ(t->get_FieldCount(), 2);
    EXPECT_EQ(t->get_Field(1)->get_Type(), u32(kTypeLong));
    EXPECT_TRUE(dynamic_cast<ZVarChar*>(t->get_Field(2).get()));
    // The longest text is in the second row, not the first.
    EXPECT_EQ(t->get_Field(2)->get_MaxLength(), 7u);
    ASSERT_TRUE(t->put_RecID(2));
    EXPECT_EQ(Text(*t, 2), "abcdefg");
}

TEST_F(ValuesTable, WritesDoNothingAndTheRefusalsNameThemselves) {
    smart_ptr<TableOnValues> t = ThreeRows();
    EXPECT_EQ(t->AddRecord(), 0u);
    t->DeleteRecord(1);
    EXPECT_EQ(t->get_RecordCount(), 3u);
    try {
        t->Truncate();
        ADD_FAILURE() << "Truncate went through";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(Utf8(e.get_Param(1)), "Truncate for table-on-values");
    }
    try {
        t->CreateKeyValue(String("k"), 0);
        ADD_FAILURE() << "CreateKeyValue went through";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(Utf8(e.get_Param(1)), "KeyValue_ForTable for table_on_values");
    }
}

TEST_F(ValuesTable, RowsLockInALockFileOfTheirOwn) {
    smart_ptr<TableOnValues> t = ThreeRows();
    // Nothing is locked, and asking makes no lock file.
    EXPECT_EQ(t->get_RecordLockState(2), 0u);
    EXPECT_FALSE(t->get_HasRecordLocks());
    EXPECT_FALSE(t->get_LockedRecords(nullptr, kLockExclusive, 1));
    EXPECT_FALSE(t->UnlockRecord(2, 1));
    EXPECT_FALSE(t->LockRecord(2, kLockExclusive, 1));
    EXPECT_EQ(t->get_RecordLockState(2), kLockExclusive);
    auto conflict = t->LockRecord(2, kLockShared, 3);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->recID, 2u);
    auto outside = t->LockRecord(4, kLockShared, 3);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->recID, 4u);
    // Without a set: every row; row 2 is held by client 1.
    auto all = t->LockRecords(nullptr, kLockExclusive, 3);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->recID, 2u);
    EXPECT_EQ(t->get_RecordLockState(1), 0u);
    smart_ptr<I_Set> held = t->get_LockedRecords(nullptr, kLockExclusive, 3);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->get_Count(), 1u);
    EXPECT_TRUE(t->UnlockRecord(2, 1));
    EXPECT_FALSE(t->get_HasRecordLocks());
}

TEST_F(ValuesTable, CompoundValuesReadAsTheirKeyText) {
    smart_ptr<TableOnValues> t = Make({}, {{CompoundOf("a", "b", false)}, {CompoundOf("c", "d", true)}});
    ASSERT_EQ(t->get_FieldCount(), 1);
    EXPECT_TRUE(dynamic_cast<ZVarChar*>(t->get_Field(1).get()));
    ASSERT_TRUE(t->FirstRecord());
    EXPECT_EQ(Text(*t, 1), "a,b");
    ASSERT_TRUE(t->NextRecord());
    EXPECT_EQ(Text(*t, 1), "<null>");
}

TEST_F(ValuesTable, UnnamedColumnsFollowTheNamingRule) {
    struct Case {
        std::vector<String> names;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{}, {"No_name1", "No_name2", "No_name3"}},
        {{String("a"), String(""), String("c")}, {"a", "No_name2", "c"}},
        // A list shorter than the columns: the rest by the rule.
        {{String("a")}, {"a", "No_name2", "No_name3"}},
    };
    for (const Case& c : cases) {
        smart_ptr<TableOnValues> t = Make(c.names, {{LongValue(1), LongValue(2), LongValue(3)}});
        ASSERT_EQ(t->get_FieldCount(), 3);
        for (u16 i = 1; i <= 3; ++i) EXPECT_EQ(Utf8(t->get_Field(i)->get_Name()), c.expected[i - 1u]);
    }
}

TEST_F(ValuesTable, AValueWithoutColumnDoesNotShiftTheLaterOnes) {
    // The middle value has no column type: the third value must still reach the second field.
    smart_ptr<TableOnValues> t =
        Make({}, {{LongValue(1), nullptr, TextValue("c")}, {LongValue(4), nullptr, TextValue("f")}});
    ASSERT_EQ(t->get_FieldCount(), 2);
    EXPECT_EQ(Utf8(t->get_Field(2)->get_Name()), "No_name3");
    ASSERT_TRUE(t->LastRecord());
    EXPECT_EQ(t->get_Field(1)->get_Value()->get_Long(), 4);
    EXPECT_EQ(Text(*t, 2), "f");
}

// ---- tables on expressions

smart_ptr<I_ENode> NodeOf(smart_ptr<I_Value> v) { return smart_ptr<I_ENode>(MakeENodeFromValue(std::move(v)).get()); }

smart_ptr<I_ENode> StrNode(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(text)); }

// A text whose length is known only when it is read (as a function's result).
class VariableText : public ENode_Str {
  public:
    using ENode_Str::ENode_Str;
    i32 get_LengthClass() override { return kLength_Variable; }
};

// A node of the pointer kind, which makes no column.
class PointerNode : public ENode_Str {
  public:
    PointerNode() : ENode_Str("p") {}
    i32 get_Type() override { return kExpr_POINTER; }
};

class ENodesTable : public ValuesTable {
  protected:
    smart_ptr<TableOnENodes> Make(std::vector<TableOnENodes::Row> rows) {
        return MakeTableOnENodes(db.get(), String("e"), {}, std::move(rows));
    }
};

TEST_F(ENodesTable, ColumnTypesFollowTheValueKinds) {
    struct Case {
        const char* what;
        smart_ptr<I_ENode> node;
        u32 type;  // 0: no column
    };
    smart_ptr<I_Value> dbl(internal::CreateValue(kTypeDouble, 1));
    dbl->put_Double(1.5);
    smart_ptr<I_Value> date(internal::CreateValue(kTypeDate, 1));
    smart_ptr<I_Value> time(internal::CreateValue(kTypeTime, 1));
    smart_ptr<I_Value> dateTime(internal::CreateValue(kTypeDateTime, 1));
    smart_ptr<I_Value> money(internal::CreateValue(kTypeMoney, 1));
    smart_ptr<I_Value> big(internal::CreateValue(kTypeLLong, 1));
    big->put_LLong(5);
    const Case cases[] = {
        {"null", MakeConstENodeFromValue(smart_ptr<I_Value>(internal::CreateValue(kTypeDate, 1))), kTypeLong},
        {"int", NodeOf(big), kTypeLLong},
        {"double", NodeOf(dbl), kTypeDouble},
        {"string", StrNode("abc"), kTypeString},
        {"text", smart_ptr<I_ENode>(new VariableText("long text")), kTypeText},
        {"variant", NodeOf(smart_ptr<I_Value>(internal::CreateValue(kTypeVariant, 1))), kTypeVariant},
        {"date", NodeOf(date), kTypeDate},
        {"time", NodeOf(time), kTypeTime},
        {"datetime", NodeOf(dateTime), kTypeDateTime},
        {"money", NodeOf(money), kTypeMoney},
        {"enum8", smart_ptr<I_ENode>(new ENode_Enum(smart_ptr<I_Type_Enumerated>(new ValuesEnumType(255)), 0)),
         kTypeEnum8},
        {"enum16", smart_ptr<I_ENode>(new ENode_Enum(smart_ptr<I_Type_Enumerated>(new ValuesEnumType(65535)), 0)),
         kTypeEnum16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.node->get_Type() == kExpr_POINTER, c.type == 0);
        smart_ptr<TableOnENodes> t = Make({{c.node}});
        ASSERT_EQ(t->get_FieldCount(), c.type == 0 ? 0 : 1);
        if (c.type != 0) {
            EXPECT_EQ(t->get_Field(1)->get_Type(), c.type);
        }
    }
}

TEST_F(ENodesTable, ANodeWithoutColumnDoesNotShiftTheLaterOnes) {
    smart_ptr<TableOnENodes> t = Make({{smart_ptr<I_ENode>(new PointerNode()), NodeOf(LongValue(5))},
                                       {smart_ptr<I_ENode>(new PointerNode()), NodeOf(LongValue(6))}});
    ASSERT_EQ(t->get_FieldCount(), 1);
    EXPECT_EQ(Utf8(t->get_Field(1)->get_Name()), "No_name2");
    ASSERT_TRUE(t->LastRecord());
    EXPECT_EQ(t->get_Field(1)->get_Value()->get_Long(), 6);
}

TEST_F(ENodesTable, AnEnumerationOfAnotherSizeMakesNoTable) {
    try {
        Make({{smart_ptr<I_ENode>(new ENode_Enum(smart_ptr<I_Type_Enumerated>(new ValuesEnumType(1000)), 0))}});
        ADD_FAILURE() << "the table was made";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(Utf8(e.get_Param(1)), "Not enum8 or enum16");
    }
}

TEST_F(ENodesTable, RowsAreEvaluatedAndAStringColumnGrows) {
    smart_ptr<TableOnENodes> t = Make({{StrNode("ab"), NodeOf(LongValue(7))}, {StrNode("abcdefgh"), NodeOf(LongValue(8))}});
    ASSERT_EQ(t->get_FieldCount(), 2);
    ASSERT_TRUE(t->FirstRecord());
    EXPECT_EQ(Text(*t, 1), "ab");
    ASSERT_TRUE(t->NextRecord());
    EXPECT_EQ(Text(*t, 1), "abcdefgh");
    EXPECT_GE(t->get_Field(1)->get_MaxLength(), 8u);
    EXPECT_EQ(t->get_Field(2)->get_Value()->get_LLong(), 8);
}

TEST_F(ENodesTable, ADefaultNodeSetsTheDefaultValue) {
    smart_ptr<TableOnENodes> t = Make({{smart_ptr<I_ENode>(new ENode_Default()), NodeOf(LongValue(1))}});
    ASSERT_EQ(t->get_FieldCount(), 2);
    auto* withDefault = FieldEx(t->get_Field(1));
    auto* without = FieldEx(t->get_Field(2));
    ASSERT_TRUE(withDefault && without);
    EXPECT_TRUE(withDefault->get_DefaultValue());
    EXPECT_FALSE(without->get_DefaultValue());
}

}  // namespace
}  // namespace brik::test
