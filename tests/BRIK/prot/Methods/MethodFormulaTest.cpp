// SQL formulas of computed fields over a real table: compiled by a small compiler that resolves a
// column ("price") or a comparison with a number ("price>5") through the field nodes, evaluated
// per record, their dependencies, their warnings, their schema writes and the current database.
#include <gtest/gtest.h>

#include <algorithm>

#include "Interfaces/I_Database.h"
#include "Methods/Method.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Services/Client/ClientContext.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Values/Value_Numeric.h"
#include "CrashSeeds.h"
#include "TableTestKit.h"

namespace brik::test {
namespace method_formulas {

// "name" or "name>number" (blanks after the name ignored), resolved against the table alone; the
// table is the formula's goods.
smart_ptr<I_ENode> CompileColumnFormula(const String& text, I_Unknown* tableFace, std::vector<I_Unknown*>* goods) {
    I_Table* table = QueryInterfaceAs<I_Table>(tableFace, iid::I_Table);
    Environment env(smart_ptr<I_Database>(table->get_Database()), nullptr, nullptr);
    env.mTables->AddItem(new TableOrAlias(smart_ptr<I_Table>(table)));
    const std::string source = Utf8(text);
    const size_t op = source.find('>');
    smart_ptr<I_ENode> node(new ENode_Field_Desc(toString(source.substr(0, std::min(op, source.find(' '))))));
    if (smart_ptr<I_ENode> resolved = node->Preprocess(env)) node = resolved;
    if (op != std::string::npos) {
        smart_ptr<I_ENode> number(new ENode_Long(std::stoi(source.substr(op + 1))));
        node = smart_ptr<I_ENode>(
            new ENode_Pred_Expr(smart_ptr<I_ENode>(CreateComparisonPredicate(node, number, kPred_Greater, false).get())));
    }
    goods->push_back(static_cast<I_Table*>(table));
    return node;
}

class SchemaWrites : public I_Schema {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SchemaWrites)
    BRIK_INTERFACE(I_Schema, iid::I_Schema)
    BRIK_INTERFACE_TABLE_END()
  public:
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return readOnly; }
    u32 GetIntProperty(I_SchemaStorable*, i32, bool*) override { return 0; }
    String GetStringProperty(I_SchemaStorable*, i32, bool*) override { return String(); }
    void PutIntProperty(I_SchemaStorable*, i32, u32) override {}
    void PutStringProperty(I_SchemaStorable*, i32, const String&) override {}
    void RemoveProperty(I_SchemaStorable*, i32) override {}
    void PutStringProperty(I_SchemaStorable*, i32 property, const String& value, bool) override {
        writes.push_back({"short", property, value.length()});
    }
    void PutTextProperty(I_SchemaStorable*, i32 property, const String& value, bool) override {
        writes.push_back({"long", property, value.length()});
    }
    struct Write {
        std::string form;
        i32 property;
        i32 length;
    };
    std::vector<Write> writes;
    bool readOnly = false;
};

// A computed field's schema face: the method's text goes through its storage state.
class StoredFormulaField : public I_Field, public I_SchemaStorable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(StoredFormulaField)
    BRIK_INTERFACE(I_Field, iid::I_Field)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()
  public:
    u32 get_Type() const override { return 8; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
    bool get_IsLoading() const override { return false; }
    SchemaStorageState get_StorageState() const override {
        SchemaStorageState state;
        state.schema = smart_ptr<I_Schema>(schema.get());
        state.CanWrite = true;
        state.IsPersistent = true;
        return state;
    }
    smart_ptr<SchemaWrites> schema{new SchemaWrites()};
};

class MethodFormulas : public ::testing::Test {
  protected:
    void SetUp() override {
        gMethodCompiler = &CompileColumnFormula;
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "goods", 3);
        price = table->CreateField(String("price"), 8, kFldNullable, nullptr);
        r1 = AddThroughBuffer(*table, [&] { FieldImp(price)->get_Value(kForAdd)->put_Long(4); });
        r2 = AddThroughBuffer(*table, [&] { FieldImp(price)->put_IsNull(true, kForAdd); });
        r3 = AddThroughBuffer(*table, [&] { FieldImp(price)->get_Value(kForAdd)->put_Long(9); });
    }
    void TearDown() override { gMethodCompiler = nullptr; }
    smart_ptr<Method_SQL> Formula(const char16_t* text) {
        return smart_ptr<Method_SQL>(MakeMethod_SQL(smart_ptr<I_Table>(table.get()), text));
    }

    CrashKernel kernel;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    smart_ptr<I_Field> price;
    REC_ID r1 = 0, r2 = 0, r3 = 0;
};

TEST_F(MethodFormulas, EvaluatePerRecordThroughTheFieldNodes) {
    smart_ptr<Method_SQL> m = Formula(u"price");
    ASSERT_TRUE(m->get_IsCompiled());
    EXPECT_EQ(m->get_Level(), kImmutable);
    EXPECT_TRUE(m->UsesField(price));
    smart_ptr<Value_long_null> value(new Value_long_null());
    for (auto [record, expected, isNull] : {std::tuple{r1, 4, false}, std::tuple{r2, 0, true}, std::tuple{r3, 9, false}}) {
        m->CalcValue(record, value.get());
        EXPECT_EQ(value->get_IsNull(), isNull) << record;
        if (!isNull) {
            EXPECT_EQ(value->get_Long(), expected) << record;
        }
    }
    EXPECT_EQ(Utf8(m->get_Description(kConst)), "ENode_Field( price )\n");
    // A comparison is the formula itself, not its wrapper.
    smart_ptr<Method_SQL> test = Formula(u"price>5");
    ASSERT_TRUE(test->get_IsCompiled());
    auto* comparison = dynamic_cast<ENode_Pred*>(test->get_Expression());
    ASSERT_TRUE(comparison);
    EXPECT_EQ(comparison->get_PredKind(), kPred_Greater);
    test->CalcValue(r3, value.get());
    EXPECT_EQ(value->get_Long(), 1);
    test->CalcValue(r1, value.get());
    EXPECT_EQ(value->get_Long(), 0);
}

TEST_F(MethodFormulas, AMissingFieldLeavesTheMethodUncompiledWithAWarning) {
    WarningsCapture warnings;
    smart_ptr<Method_SQL> m = Formula(u"weight");
    EXPECT_FALSE(m->get_IsCompiled());
    EXPECT_EQ(m->get_Level(), kVolatile);
    smart_ptr<Value_long_null> value(new Value_long_null());
    value->put_Long(5);
    m->CalcValue(r1, value.get());
    EXPECT_TRUE(value->get_IsNull());
    const std::vector<std::string> lines = warnings.Lines();
    ASSERT_FALSE(lines.empty());
    // One per failed attempt: at creation and at each use that tried again.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("Method compilation failed - ", 0), 0u) << line;
        EXPECT_NE(line.find("weight"), std::string::npos) << line;
    }
}

TEST_F(MethodFormulas, PendingGoodsGoToTheFieldOnce) {
    smart_ptr<Method_SQL> m = Formula(u"price");
    ASSERT_EQ(m->get_PendingGoods().size(), 1u);
    smart_ptr<I_Field> computed = table->CreateField(String("shown"), 8, kFldNullable, nullptr);
    auto* consumer = QueryInterfaceAs<I_Consumer>(computed.get(), iid::I_Consumer);
    ASSERT_TRUE(consumer);
    const u32 before = consumer->get_GoodsCount();
    m->put_Field(computed);
    EXPECT_TRUE(m->get_PendingGoods().empty());
    EXPECT_EQ(consumer->get_GoodsCount(), before + 1);
    EXPECT_EQ(consumer->get_Goods(before + 1), QueryInterfaceAs<I_Goods>(static_cast<I_Table*>(table.get()), iid::I_Goods));
    m->put_Field(computed);
    EXPECT_EQ(consumer->get_GoodsCount(), before + 1);
    // With its field known, a new compilation registers at once.
    m->Invalidate();
    EXPECT_TRUE(m->get_IsCompiled());
    EXPECT_TRUE(m->get_PendingGoods().empty());
    consumer->RemoveAllGoods();
}

TEST_F(MethodFormulas, TextsAreWrittenShortUpTo503CharactersAndLongBeyond) {
    smart_ptr<StoredFormulaField> field(new StoredFormulaField());
    smart_ptr<Method_SQL> m = Formula(u"price");
    m->put_Field(smart_ptr<I_Field>(static_cast<I_Field*>(field.get())));
    for (u32 length : {503u, 504u}) {
        std::u16string text(u"price");
        text.append(length - text.size(), u' ');
        m->put_Text(text.c_str());
    }
    ASSERT_EQ(field->schema->writes.size(), 2u);
    EXPECT_EQ(field->schema->writes[0].form, "short");
    EXPECT_EQ(field->schema->writes[0].length, 503);
    EXPECT_EQ(field->schema->writes[1].form, "long");
    EXPECT_EQ(field->schema->writes[1].length, 504);
    EXPECT_EQ(field->schema->writes[1].property, 84);
    // A text that does not compile is stored, not written.
    EXPECT_THROW(m->put_Text(u"weight"), xException);
    EXPECT_EQ(field->schema->writes.size(), 2u);

    // Read-only: refused before the text changes.
    field->schema->readOnly = true;
    try {
        m->put_Text(u"price");
        ADD_FAILURE() << "no refusal";
    } catch (xDBError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
    }
    EXPECT_EQ(Utf8(m->get_Text()), "weight");
    m->put_Field(nullptr);
}

TEST_F(MethodFormulas, TheCurrentDatabaseComesBackAfterEvaluation) {
    smart_ptr<TableTestDatabase> other(new TableTestDatabase());
    SetCurrentDb(other.get());
    smart_ptr<Method_SQL> m = Formula(u"price");
    EXPECT_EQ(GetCurrentDb(), static_cast<I_Database*>(other.get()));
    smart_ptr<Value_long_null> value(new Value_long_null());
    m->CalcValue(r1, value.get());
    EXPECT_EQ(value->get_Long(), 4);
    EXPECT_EQ(GetCurrentDb(), static_cast<I_Database*>(other.get()));
    // Also when the evaluation fails: a record that does not exist.
    EXPECT_THROW(m->CalcValue(9999, value.get()), xException);
    EXPECT_EQ(GetCurrentDb(), static_cast<I_Database*>(other.get()));
    // And when compilation fails.
    EXPECT_THROW(m->put_Text(u"weight"), xException);
    EXPECT_EQ(GetCurrentDb(), static_cast<I_Database*>(other.get()));
    SetCurrentDb(nullptr);
}

}  // namespace method_formulas
}  // namespace brik::test
