// Formula tasks: ApplyFormula writes through the field and keeps its index in step, passes every
// error on with the index whole; UseFormula walks up to its limit and stops on the owner's request.
#include <gtest/gtest.h>

#include "../Fields/Upkeep/UpkeepKit.h"
#include "Indexes/Predicates/Predicate_Field_Values.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Structure/Tasks/FormulaTasks.h"

namespace brik::test::formulatasks {
namespace {

using upkeep::Long;

class FormulaTasks : public upkeep::UpkeepTest {
  protected:
    ZLong& Numbers(u16 flags, std::initializer_list<i32> values) {
        ZLong& n = AddLong("n", flags);
        for (i32 v : values) Write([&] { n.get_Value(kForAdd)->put_Long(v); });
        return n;
    }
    static i32 ValueOf(ZLong& n, REC_ID r) {
        smart_ptr<I_Value> v = n.get_Value()->Clone(false);
        n.ReadValue(r, v.get());
        return v->get_Long();
    }
    static smart_ptr<I_Set> Set(std::initializer_list<REC_ID> ids) {
        smart_ptr<BitSet> set(new BitSet(16));
        for (REC_ID r : ids) set->Append(r);
        return smart_ptr<I_Set>(set.get());
    }
};

// Throws on one record, writes the new value into the others.
class FailingFormula : public ModifyFormula {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FailingFormula)
  public:
    FailingFormula(REC_ID failAt, i32 value) : mFailAt(failAt), mValue(value) {}
    bool Modify(u32 recID, I_Value& value) override {
        if (recID == mFailAt) throw xInternalError(0x99000, "formula failed");
        value.put_Long(mValue);
        return true;
    }

  private:
    REC_ID mFailAt;
    i32 mValue;
};

// Counts the records it sees; at the stopAt-th it asks its host, as an owner would, to cancel.
class CountingFormula : public FormulaWithPredicate {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(CountingFormula)
  public:
    explicit CountingFormula(u32 stopAt) : mStopAt(stopAt) {}
    bool OnRecord(u32, const I_Value&) override {
        if (++calls == mStopAt && get_Host()) get_Host()->put_State(I_Task::kCancelled);
        return false;
    }
    u32 calls = 0;

  private:
    u32 mStopAt;
};

TEST_F(FormulaTasks, ApplyFormulaWritesTheSelectionAndKeepsTheIndexInStep) {
    for (u16 flags : {u16{0}, kFldIndexed}) {
        SCOPED_TRACE(flags);
        TearDown();
        SetUp();
        ZLong& n = Numbers(flags, {1, 2, 3, 4});
        smart_ptr<ApplyFormula> task(
            new ApplyFormula(&n, smart_ptr<ModifyFormula>(new ReplaceFormula(Long(9))), Set({2, 4})));
        EXPECT_EQ(task->get_Completion(), 0.0);
        task->Run();
        EXPECT_EQ(task->get_State(), I_Task::kFinished);
        EXPECT_EQ(task->get_Processed(), 2u);
        EXPECT_EQ(task->get_Completion(), 1.0);
        EXPECT_EQ((std::vector<i32>{ValueOf(n, 1), ValueOf(n, 2), ValueOf(n, 3), ValueOf(n, 4)}),
                  (std::vector<i32>{1, 9, 3, 9}));
        EXPECT_EQ(Ids(n.FindValue(Long(9), nullptr, 0)), (std::vector<REC_ID>{2, 4}));
        EXPECT_TRUE(Ids(n.FindValue(Long(2), nullptr, 0)).empty());
    }
}

TEST_F(FormulaTasks, ApplyFormulaOnACalculatedFieldOrAnEmptySelectionWritesNothing) {
    smart_ptr<PropertyContainer> props(new PropertyContainer());
    props->Add(smart_ptr<I_Property>(
        new PropertyIUnknown(u"METHOD_TREE", smart_ptr<I_Unknown>(smart_ptr<I_ENode>(new ENode_Null()).get()))));
    ZLong& calculated = Add(new ZLong(String("c")), 8, 0, props);
    ASSERT_TRUE(calculated.get_IsMethod());
    ZLong& n = Numbers(0, {1, 2});
    struct Case {
        ZLong* field;
        smart_ptr<I_Set> selection;
    };
    for (const Case& c : {Case{&calculated, Set({1, 2})}, Case{&n, Set({})}}) {
        smart_ptr<ApplyFormula> task(
            new ApplyFormula(c.field, smart_ptr<ModifyFormula>(new ReplaceFormula(Long(9))), c.selection));
        task->Run();
        EXPECT_EQ(task->get_State(), I_Task::kFinished);
        EXPECT_EQ(task->get_Processed(), 0u);
    }
    EXPECT_EQ(ValueOf(n, 1), 1);
    EXPECT_EQ(ValueOf(n, 2), 2);
}

// Every error passes on: records written before it stay written, and the failing record keeps its
// old value in the index.
TEST_F(FormulaTasks, ApplyFormulaPassesEveryErrorOnAndPutsTheOldKeyBack) {
    ZLong& n = Numbers(kFldIndexed, {1, 2, 3, 4});
    smart_ptr<ApplyFormula> task(
        new ApplyFormula(&n, smart_ptr<ModifyFormula>(new FailingFormula(3, 7)), Set({1, 2, 3, 4})));
    EXPECT_THROW(task->Run(), xInternalError);
    EXPECT_EQ(task->get_State(), I_Task::kFinished);
    EXPECT_EQ(task->get_Processed(), 2u);
    EXPECT_EQ((std::vector<i32>{ValueOf(n, 1), ValueOf(n, 2), ValueOf(n, 3), ValueOf(n, 4)}),
              (std::vector<i32>{7, 7, 3, 4}));
    EXPECT_EQ(Ids(n.FindValue(Long(3), nullptr, 0)), (std::vector<REC_ID>{3}));
    EXPECT_EQ(Ids(n.FindValue(Long(7), nullptr, 0)), (std::vector<REC_ID>{1, 2}));
    auto* storage = dynamic_cast<FldStorage*>(n.get_FldStorage());
    ASSERT_TRUE(storage && storage->get_Index());
    EXPECT_TRUE(storage->get_Index()->Diagnose(nullptr, 0));
}

TEST_F(FormulaTasks, UseFormulaStopsAtItsLimit) {
    ZLong& n = Numbers(0, {1, 3, 3, 5});
    struct Case {
        u32 limit;
        std::vector<REC_ID> found;
        u32 processed;
    };
    for (const Case& c : {Case{1, {2}, 3}, Case{0, {}, 0}, Case{10, {2, 3}, 4}}) {
        SCOPED_TRACE(c.limit);
        smart_ptr<ArraySet> result(new ArraySet(4));
        smart_ptr<FormulaWithPredicate> formula(new SearchByFormulaLimit(
            result, smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Value(Long(3))), c.limit ? c.limit : 1));
        smart_ptr<UseFormula> task(new UseFormula(&n, formula, Set({1, 2, 3, 4}), c.limit, nullptr));
        task->Run();
        EXPECT_EQ(task->get_State(), I_Task::kFinished);
        EXPECT_EQ(task->get_Processed(), c.processed);
        EXPECT_EQ(std::vector<REC_ID>(result->begin(), result->end()), c.found);
    }
}

TEST_F(FormulaTasks, UseFormulaCancelledByItsOwnerStopsAfterTheCurrentRecord) {
    ZLong& n = Numbers(0, {1, 2, 3, 4, 5});
    smart_ptr<CountingFormula> formula(new CountingFormula(2));
    // An array set is walked as the table's bit set.
    smart_ptr<ArraySet> records(new ArraySet(5));
    for (REC_ID r : {5u, 1u, 3u, 2u, 4u}) records->Append(r);
    smart_ptr<UseFormula> task(new UseFormula(&n, smart_ptr<FormulaWithPredicate>(formula.get()),
                                              smart_ptr<I_Set>(records.get()), 5, nullptr));
    task->Run();
    EXPECT_EQ(formula->calls, 2u);
    EXPECT_EQ(task->get_Processed(), 2u);
    EXPECT_EQ(task->get_State(), I_Task::kCancelled);
}

}  // namespace
}  // namespace brik::test::formulatasks
