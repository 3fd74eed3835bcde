// User-defined aggregates: the schema row, compiling on demand and binding to their functions.
#include <gtest/gtest.h>

#include <vector>

#include "SchemaObjectsKit.h"
#include "Structure/Tables/Aggregate.h"

namespace brik::schematest {
namespace {

// Records the property numbers in the order they are written.
class RecordingSchema : public test::MemorySchema {
  public:
    using test::MemorySchema::PutIntProperty;
    using test::MemorySchema::PutStringProperty;
    using test::MemorySchema::PutTextProperty;
    void PutStringProperty(I_SchemaStorable* object, i32 property, const String& value, bool count) override {
        Note(property);
        test::MemorySchema::PutStringProperty(object, property, value, count);
    }
    void PutIntProperty(I_SchemaStorable* object, i32 property, i32 value, bool count) override {
        Note(property);
        test::MemorySchema::PutIntProperty(object, property, value, count);
    }
    void PutLLongProperty(I_SchemaStorable* object, i32 property, i64 value, bool count) override {
        Note(property);
        test::MemorySchema::PutLLongProperty(object, property, value, count);
    }
    void PutTextProperty(I_SchemaStorable* object, i32 property, const String& value, bool count) override {
        Note(property);
        test::MemorySchema::PutTextProperty(object, property, value, count);
    }
    std::vector<i32> written;

  private:
    // One overload may write through another: a property counts once.
    void Note(i32 property) {
        if (written.empty() || written.back() != property) written.push_back(property);
    }
};

smart_ptr<UDF_Aggr_Description> Description(const char* step, const char* final, u16 least, u16 most) {
    smart_ptr<UDF_Aggr_Description> description(new UDF_Aggr_Description(String("agg"), nullptr));
    description->mParams.SFUNC = String(step);
    description->mParams.STYPE = String("integer");
    description->mParams.INITCOND = String("0");
    description->mParams.RTYPE = String("integer");
    description->mParams.FINALFUNC = String(final);
    description->mParams.ArgsDescription = String("(x)");
    description->mParams.FuncDescription = String("sums");
    description->mParams.ExpectedArgCountMin = least;
    description->mParams.ExpectedArgCountMax = most;
    return description;
}

int gPreparations = 0;
void CountPreparation(UDF_Aggr_Description&, I_Database*) { ++gPreparations; }

struct CountingPreparer {
    CountingPreparer() {
        gPreparations = 0;
        SetAggregatePreparer(&CountPreparation);
    }
    ~CountingPreparer() { SetAggregatePreparer(nullptr); }
    CountingPreparer(const CountingPreparer&) = delete;
    CountingPreparer& operator=(const CountingPreparer&) = delete;
};

}  // namespace

TEST(Aggregate, StoresItsTwelvePropertiesInOrderAndLoadsThemBack) {
    smart_ptr<RecordingSchema> schema(new RecordingSchema());
    SchemaDb s(schema);
    smart_ptr<UDF_Aggr_Description> description = Description("step", "fin", 1, 3);
    String longHelp;
    while (longHelp.length() < 600) longHelp += "help ";
    description->mParams.FuncDescription = longHelp;
    smart_ptr<UDF_Aggr> aggregate(
        new UDF_Aggr(s.db.get(), 7, String("agg"), String("create aggregate agg(...)"), description));
    schema->written.clear();
    aggregate->Store(false, false);
    EXPECT_EQ(schema->written, (std::vector<i32>{189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200}));
    EXPECT_TRUE(schema->IsTextValue(aggregate->get_ItemID(), kPropAggrFuncDesc));
    EXPECT_FALSE(schema->IsTextValue(aggregate->get_ItemID(), kPropAggrArgumentsDesc));

    smart_ptr<UDF_Aggr> loaded(new UDF_Aggr(s.db.get(), 0, String(), String(), nullptr));
    loaded->put_ItemID(aggregate->get_ItemID());
    loaded->Load();
    EXPECT_EQ(loaded->get_ID(), 7u);
    EXPECT_EQ(U(loaded->get_Name()), u"agg");
    EXPECT_EQ(U(loaded->get_Text()), u"create aggregate agg(...)");
    const UDF_Aggr_FunctionInfo info = loaded->get_FunctionInfo();
    EXPECT_EQ(info.funcDescription, longHelp);
    EXPECT_EQ(info.expectedArgCountMin, 1u);
    EXPECT_EQ(info.expectedArgCountMax, 3u);
    EXPECT_EQ(U(info.argsDescription), u"(x)");
    EXPECT_EQ(U(info.resultType), u"integer");
}

TEST(Aggregate, PreparesOnceUntilUnprepared) {
    CountingPreparer counting;
    SchemaDb s;
    smart_ptr<UDF_Aggr> aggregate(new UDF_Aggr(s.db.get(), 1, String("agg"), String(), Description("s", "", 1, 1)));
    EXPECT_EQ(gPreparations, 0);
    smart_ptr<UDF_Aggr_Description> first = aggregate->get_Description();
    aggregate->get_Description();
    EXPECT_EQ(gPreparations, 1);
    aggregate->Unprepare();
    EXPECT_FALSE(aggregate->get_IsPrepared());
    EXPECT_EQ(aggregate->get_Description().get(), first.get());
    EXPECT_EQ(gPreparations, 2);
    const UDF_Aggr_FunctionInfo info = aggregate->get_FunctionInfo();
    EXPECT_EQ(info.expectedArgCountMin, 1u);
    EXPECT_EQ(info.expectedArgCountMax, 1u);
}

TEST(Aggregate, BindsToItsStepAndFinalFunctions) {
    CountingPreparer counting;
    SchemaDb s;
    smart_ptr<I_StoredProcedure> step =
        s.imp()->CreateStoredProcedure(String("step"), String("return 1"), String("(a, b)"), kSP_SQL);
    smart_ptr<I_StoredProcedure> fin =
        s.imp()->CreateStoredProcedure(String("fin"), String("return 1"), String("(a)"), kSP_SQL);
    auto* stepGoods = QueryInterfaceAs<I_Goods>(step.get(), iid::I_Goods);
    auto* finGoods = QueryInterfaceAs<I_Goods>(fin.get(), iid::I_Goods);

    smart_ptr<UDF_Aggr> stepOnly(new UDF_Aggr(s.db.get(), 1, String("a1"), String(), Description("step", "", 1, 1)));
    stepOnly->get_Description();
    EXPECT_EQ(stepOnly->get_GoodsCount(), 1u);
    EXPECT_EQ(stepOnly->get_Goods(1), stepGoods);
    EXPECT_EQ(finGoods->get_ConsumerCount(), 0u);

    smart_ptr<UDF_Aggr> both(new UDF_Aggr(s.db.get(), 2, String("a2"), String(), Description("step", "fin", 1, 1)));
    both->get_Description();
    EXPECT_EQ(both->get_GoodsCount(), 2u);
    EXPECT_EQ(finGoods->get_ConsumerCount(), 1u);
    both = nullptr;
    EXPECT_EQ(finGoods->get_ConsumerCount(), 0u);
    EXPECT_EQ(stepGoods->get_ConsumerCount(), 1u);
}

}  // namespace brik::schematest
