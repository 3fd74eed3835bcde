// The plan nodes one by one: the simple kinds, field nodes, the scan, the conjunction with its
// compound-index searches, the disjunction, and the explain steps they report.
#include "Indexes/Core/Index_Imp.h"
#include "PlanTestKit.h"

namespace brik::plantest {
namespace {

// An explain dump with every time shown as "T".
std::string Explained(const Node_Explain& step) {
    std::string text = DumpOf(step);
    const std::string mark = "TIME = ";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        const size_t from = at + mark.size();
        const size_t to = text.find("ms", from);
        text.replace(from, to - from, "T");
    }
    return text;
}

class PlanNodes : public SmallTable {
  protected:
    void SetUp() override {
        SmallTable::SetUp();
        plan.mTable = table.get();
    }
    smart_ptr<I_Value> ValueOf(const char* field, i32 v) {
        smart_ptr<I_Value> value = F(field)->get_Value()->Clone(false);
        value->put_IsNull(false);
        value->put_Long(v);
        return value;
    }
    smart_ptr<PNode> Equal(const char* field, i32 v) {
        return smart_ptr<PNode>(new PNode_Field_Value(&plan, fields[field], ValueOf(field, v)));
    }
    smart_ptr<PNode> ScanOf(smart_ptr<I_ENode> condition) {
        condition->FindSingleField();
        return smart_ptr<PNode>(new PNode_Scan(&plan, condition, false));
    }
    FixedNode* Fixed(std::vector<REC_ID> ids, bool indexed) {
        auto* node = new FixedNode(&plan, std::move(ids), indexed);
        held.push_back(smart_ptr<PNode>(node));
        return node;
    }
    std::vector<REC_ID> Except(std::vector<REC_ID> out) const {
        std::vector<REC_ID> ids;
        for (REC_ID r : All())
            if (std::find(out.begin(), out.end(), r) == out.end()) ids.push_back(r);
        return ids;
    }

    PlanContext plan;
    std::vector<smart_ptr<PNode>> held;
};

// ---------------------------------------------------------------- simple kinds

TEST_F(PlanNodes, SelectAllAnswersTheSelectionItselfElseEveryRecord) {
    PNode_Select_All all(&plan);
    smart_ptr<I_RowSet> selection = RowsOf({2, 4, 6}, 16);
    smart_ptr<I_RowSet> found = all.Find(selection.get(), nullptr);
    EXPECT_EQ(found.get(), selection.get());
    EXPECT_EQ(found->get_Count(), 3u);
    EXPECT_EQ(Ids(all.Find(nullptr, nullptr).get()), All());
}

TEST_F(PlanNodes, NegationOfNothingIsEverythingOrTheSelection) {
    PNode_Not negation(&plan, smart_ptr<PNode>(new PNode_Select_None(&plan)));
    EXPECT_EQ(PNode_Select_None(&plan).Find(nullptr, nullptr), nullptr);
    EXPECT_EQ(Ids(negation.Find(nullptr, nullptr).get()), All());
    smart_ptr<I_RowSet> selection = RowsOf({3, 5}, 16);
    EXPECT_EQ(Ids(negation.Find(selection.get(), nullptr).get()), (std::vector<REC_ID>{3, 5}));
    EXPECT_EQ(DumpOf(negation), "PNode_Not\n");
}

TEST_F(PlanNodes, NegationOfAFieldSearchLeavesNullsOutAndOfAScanKeepsThem) {
    // f is NULL in record 10.
    PNode_Not field(&plan, Equal("f", 1));
    EXPECT_EQ(Ids(field.Find(nullptr, nullptr).get()), (std::vector<REC_ID>{2, 3, 4, 5, 6, 7, 8, 9}));
    PNode_Not table(&plan, ScanOf(Cmp(C("f"), kPred_Equal, Int(1))));
    EXPECT_EQ(Ids(table.Find(nullptr, nullptr).get()), Except({1}));
    smart_ptr<I_RowSet> selection = RowsOf({1, 2, 10}, 16);
    EXPECT_EQ(Ids(field.Find(selection.get(), nullptr).get()), (std::vector<REC_ID>{2}));

    smart_ptr<Node_Explain> root(new Node_Explain());
    field.Find(nullptr, root.get());
    ASSERT_EQ(root->mSteps.size(), 1u);
    EXPECT_EQ(Narrow(root->mSteps[0]->mFor), "Field");
    EXPECT_EQ(Narrow(root->mSteps[0]->mObject), "f");
    EXPECT_EQ(Narrow(root->mSteps[0]->mAction), "Not");
    EXPECT_EQ(root->mSteps[0]->mSteps.size(), 1u);
}

TEST_F(PlanNodes, RecordIdListsTakeOnlyLiveRecords) {
    I_Field* recID = table->FindFieldByName(String("RecID"));
    ASSERT_TRUE(recID);
    table->DeleteRecord(4);
    auto ids = [&](std::initializer_list<u32> items) {
        smart_ptr<PlanValueList> list(new PlanValueList());
        for (u32 id : items) {
            smart_ptr<I_Value> v = recID->get_Value()->Clone(false);
            v->put_IsNull(false);
            v->put_ULong(id);
            list->AddItem(v.get());
        }
        return list;
    };
    smart_ptr<I_Field> field(recID);
    EXPECT_EQ(Ids(PNode_RecIDField_In(&plan, field, ids({3, 4, 99}), false).Find(nullptr, nullptr).get()),
              (std::vector<REC_ID>{3}));
    EXPECT_EQ(PNode_RecIDField_In(&plan, field, ids({}), false).Find(nullptr, nullptr), nullptr);
    EXPECT_EQ(Ids(PNode_RecIDField_In(&plan, field, ids({}), true).Find(nullptr, nullptr).get()), All());
    EXPECT_EQ(Ids(PNode_RecIDField_In(&plan, field, ids({3, 5}), true).Find(nullptr, nullptr).get()), Except({3, 5}));
    smart_ptr<I_RowSet> selection = RowsOf({1, 3, 6}, 16);
    EXPECT_EQ(Ids(PNode_RecIDField_In(&plan, field, ids({3, 5}), true).Find(selection.get(), nullptr).get()),
              (std::vector<REC_ID>{1, 6}));
}

TEST_F(PlanNodes, AnAbsentOrEmptyRangeSearchesNothing) {
    smart_ptr<Range> empty(new Range(false, smart_ptr<I_Value const>(ValueOf("f", 5).get()),
                                     smart_ptr<I_Value const>(ValueOf("f", 5).get()), false));
    for (smart_ptr<Range> range : {smart_ptr<Range>(), empty}) {
        PNode_Field_Range node(&plan, fields["f"], range);
        smart_ptr<Node_Explain> root(new Node_Explain());
        EXPECT_EQ(node.Find(nullptr, root.get()), nullptr);
        ASSERT_EQ(root->mSteps.size(), 1u);
        EXPECT_EQ(Narrow(root->mSteps[0]->mAction), range ? "FindRange " + Narrow(range->get_String()) : "FindRange ");
        EXPECT_EQ(root->mSteps[0]->mRows, 0u);
    }
}

TEST_F(PlanNodes, TextSearchesOnANumberFieldRaiseWrongType) {
    PNode_Field_Left node(&plan, fields["g"], ValueOf("g", 1));
    try {
        node.Find(nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Au);
        EXPECT_EQ(Narrow(e.get_Param(1)), "g");
    }
}

TEST_F(PlanNodes, AScanOfAnEmptySelectionFindsNothing) {
    smart_ptr<PNode> scan = ScanOf(Cmp(C("g"), kPred_Greater, Int(0)));
    smart_ptr<I_RowSet> empty = RowsOf({}, 16);
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_EQ(scan->Find(empty.get(), root.get()), nullptr);
    ASSERT_EQ(root->mSteps.size(), 1u);
    EXPECT_EQ(Explained(*root->mSteps[0]), "FOR EXPR  DO Scan of column : TIME = Tms : ROWS = 0\n");
    smart_ptr<I_RowSet> some = RowsOf({1, 9, 10}, 16);
    // g = 10 - r.
    EXPECT_EQ(Ids(scan->Find(some.get(), nullptr).get()), (std::vector<REC_ID>{1, 9}));
}

TEST_F(PlanNodes, AJoinScanNeedsAJoinedTable) {
    PNode_Scan scan(&plan, Cmp(C("g"), kPred_Greater, Int(0)), true);
    try {
        scan.Find(nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
}

// ---------------------------------------------------------------- compound indexes and AND

TEST_F(PlanNodes, EqualitiesFillingACompoundIndexBecomeOneSearch) {
    table->CreateIndex(String("ab"), {F("a"), F("b")}, false);
    PNode_Pred_And conjunction(&plan);
    conjunction.AddOperand(Equal("a", 1));
    conjunction.AddOperand(Equal("b", 1));
    const long long hits = table->get_Statistics().Get(15);
    smart_ptr<Node_Explain> root(new Node_Explain());
    // a = r % 3 and b = r % 2.
    EXPECT_EQ(Ids(conjunction.Find(nullptr, root.get()).get()), (std::vector<REC_ID>{1, 7}));
    ASSERT_EQ(conjunction.get_OperandCount(), 3u);
    u32 active = 0;
    PNode_CompoundIndex_FindAsBitSet* compound = nullptr;
    for (u32 i = 0; i < 3; ++i) {
        active += conjunction.get_Operand(i)->get_IsActive() ? 1u : 0u;
        if (auto* c = dynamic_cast<PNode_CompoundIndex_FindAsBitSet*>(conjunction.get_Operand(i))) compound = c;
    }
    EXPECT_EQ(active, 1u);
    ASSERT_TRUE(compound);
    EXPECT_EQ(table->get_Statistics().Get(15), hits + 1);
    const std::string explained = Explained(*root);
    EXPECT_NE(explained.find("FOR CompoundIndex [ab]  DO CompoundIndex::FindAsBitSet(" +
                             Narrow(compound->get_Key()->get_String(-1)) + ") :  USES INDEX = TRUE : TIME = Tms : ROWS = 2"),
              std::string::npos)
        << explained;
    // A second run makes no second search.
    EXPECT_EQ(Ids(conjunction.Find(nullptr, nullptr).get()), (std::vector<REC_ID>{1, 7}));
    EXPECT_EQ(conjunction.get_OperandCount(), 3u);

    // A key the index does not hold: nothing, and no hit counted.
    PNode_Pred_And missing(&plan);
    missing.AddOperand(Equal("a", 2));
    missing.AddOperand(Equal("b", 7));
    EXPECT_EQ(missing.Find(nullptr, nullptr), nullptr);
    EXPECT_EQ(table->get_Statistics().Get(15), hits + 2);
}

TEST_F(PlanNodes, ASearchOfARebuiltIndexMovesToTheNewIndex) {
    Index_Imp* made = table->CreateIndex(String("ab"), {F("a"), F("b")}, false);
    smart_ptr<Index_Imp> index(made);
    PNode_Pred_And conjunction(&plan);
    conjunction.AddOperand(Equal("a", 1));
    conjunction.AddOperand(Equal("b", 1));
    conjunction.Find(nullptr, nullptr);
    PNode_CompoundIndex_FindAsBitSet* compound = nullptr;
    for (u32 i = 0; i < conjunction.get_OperandCount(); ++i)
        if (auto* c = dynamic_cast<PNode_CompoundIndex_FindAsBitSet*>(conjunction.get_Operand(i))) compound = c;
    ASSERT_TRUE(compound);
    // The table drops the index object (its file thrown out) and makes a new one.
    table->ReindexCompoundIndex(made);
    ASSERT_NE(table->get_Index(1), index.get());
    // A search of the dropped object fails; the retry goes to the new index.
    EXPECT_EQ(Ids(FindCompoundKeyWithRetry(*table, index, compound->get_Key(), table->get_PhysicalRecordCount()).get()),
              (std::vector<REC_ID>{1, 7}));
    EXPECT_EQ(index.get(), table->get_Index(1));
    EXPECT_EQ(Ids(conjunction.Find(nullptr, nullptr).get()), (std::vector<REC_ID>{1, 7}));
}

TEST_F(PlanNodes, ACompoundIndexWithAnUnfilledPlaceOrALongValueIsNotUsed) {
    table->CreateIndex(String("abc"), {F("a"), F("b"), F("c")}, false);
    table->CreateIndex(String("sa"), {F("s"), F("a")}, false);
    PNode_Pred_And conjunction(&plan);
    conjunction.AddOperand(Equal("a", 1));
    conjunction.AddOperand(Equal("b", 1));
    smart_ptr<I_Value> longText = Str(std::string(130, 'x').c_str())->get_Value();
    conjunction.AddOperand(smart_ptr<PNode>(new PNode_Field_Value(&plan, fields["s"], longText)));
    EXPECT_EQ(conjunction.Find(nullptr, nullptr), nullptr);
    EXPECT_EQ(conjunction.get_OperandCount(), 3u);
    for (u32 i = 0; i < 3; ++i) EXPECT_TRUE(conjunction.get_Operand(i)->get_IsActive());
}

TEST_F(PlanNodes, AFailingSearchIsRetriedAfterRebuildsThreeTimesAtMost) {
    for (int failures : {0, 2, 3, 5}) {
        int searches = 0;
        int rebuilds = 0;
        auto search = [&]() -> smart_ptr<I_RowSet> {
            ++searches;
            if (searches <= failures) throw xIndexError(0x83000u + static_cast<u32>(searches));
            return RowsOf({4}, 16);
        };
        try {
            smart_ptr<I_RowSet> found = FindWithRebuilds(search, [&] { ++rebuilds; });
            EXPECT_LE(failures, 2);
            EXPECT_EQ(Ids(found.get()), (std::vector<REC_ID>{4}));
            EXPECT_EQ(rebuilds, failures);
        } catch (xIndexError& e) {
            EXPECT_GE(failures, 3);
            // The third failure passes on, after the third rebuild.
            EXPECT_EQ(e.get_ErrorCode(), 0x83003u);
            EXPECT_EQ(rebuilds, 3);
            EXPECT_EQ(searches, 3);
        }
    }
}

TEST_F(PlanNodes, ConjunctionRunsIndexedOperandsFirstAndStopsAtTheFirstEmptyOne) {
    {
        PNode_Pred_And conjunction(&plan);
        FixedNode* scan = Fixed({1, 2, 3}, false);
        FixedNode* empty = Fixed({}, true);
        FixedNode* other = Fixed({1, 2}, true);
        conjunction.AddOperand(smart_ptr<PNode>(scan));
        conjunction.AddOperand(smart_ptr<PNode>(empty));
        conjunction.AddOperand(smart_ptr<PNode>(other));
        EXPECT_EQ(conjunction.Find(nullptr, nullptr), nullptr);
        EXPECT_EQ(conjunction.get_IndexedCount(), 2u);
        EXPECT_EQ(scan->runs, 0u);
        // The two-ended swap put the rearmost indexed operand first.
        EXPECT_EQ(conjunction.get_Operand(0), other);
        EXPECT_EQ(other->runs, 1u);
        EXPECT_EQ(empty->runs, 1u);
    }
    {
        // All indexed with a selection: the selection's part of their intersection.
        PNode_Pred_And conjunction(&plan);
        conjunction.AddOperand(smart_ptr<PNode>(Fixed({1, 2, 3, 4}, true)));
        conjunction.AddOperand(smart_ptr<PNode>(Fixed({2, 3, 4, 5}, true)));
        smart_ptr<I_RowSet> selection = RowsOf({3, 4, 9}, 16);
        EXPECT_EQ(Ids(conjunction.Find(selection.get(), nullptr).get()), (std::vector<REC_ID>{3, 4}));
    }
    {
        // No indexed operand: each runs over what the one before found.
        PNode_Pred_And conjunction(&plan);
        FixedNode* first = Fixed({1, 2, 3, 4}, false);
        FixedNode* second = Fixed({2, 4, 6}, false);
        FixedNode* third = Fixed({4, 5}, false);
        for (FixedNode* n : {first, second, third}) conjunction.AddOperand(smart_ptr<PNode>(n));
        EXPECT_EQ(Ids(conjunction.Find(nullptr, nullptr).get()), (std::vector<REC_ID>{4}));
        EXPECT_EQ(first->seen, (std::vector<REC_ID>{0}));
        EXPECT_EQ(second->seen, (std::vector<REC_ID>{1, 2, 3, 4}));
        EXPECT_EQ(third->seen, (std::vector<REC_ID>{2, 4}));
    }
    {
        // One that finds nothing ends the loop.
        PNode_Pred_And conjunction(&plan);
        FixedNode* none = Fixed({}, false);
        FixedNode* after = Fixed({1}, false);
        conjunction.AddOperand(smart_ptr<PNode>(none));
        conjunction.AddOperand(smart_ptr<PNode>(after));
        EXPECT_EQ(conjunction.Find(nullptr, nullptr), nullptr);
        EXPECT_EQ(after->runs, 0u);
    }
    {
        // A single operand runs over a copy of the selection.
        PNode_Pred_And conjunction(&plan);
        FixedNode* only = Fixed({1, 2, 3}, true);
        conjunction.AddOperand(smart_ptr<PNode>(only));
        smart_ptr<I_RowSet> selection = RowsOf({2, 3, 8}, 16);
        EXPECT_EQ(Ids(conjunction.Find(selection.get(), nullptr).get()), (std::vector<REC_ID>{2, 3}));
        EXPECT_EQ(only->seen, (std::vector<REC_ID>{2, 3, 8}));
        EXPECT_EQ(Ids(selection.get()), (std::vector<REC_ID>{2, 3, 8}));
    }
}

// ---------------------------------------------------------------- OR

TEST_F(PlanNodes, DisjunctionScansOnlyWhatTheIndexedOperandsLeft) {
    {
        // Two indexed operands with a selection: both run without it.
        PNode_Pred_Or disjunction(&plan);
        FixedNode* a = Fixed({1, 2}, true);
        FixedNode* b = Fixed({5, 6}, true);
        disjunction.AddOperand(smart_ptr<PNode>(a));
        disjunction.AddOperand(smart_ptr<PNode>(b));
        smart_ptr<I_RowSet> selection = RowsOf({2, 3, 5}, 16);
        EXPECT_EQ(Ids(disjunction.Find(selection.get(), nullptr).get()), (std::vector<REC_ID>{2, 5}));
        EXPECT_EQ(a->seen, (std::vector<REC_ID>{0}));
        EXPECT_EQ(b->seen, (std::vector<REC_ID>{0}));
    }
    {
        // Indexed A and a scan S without a selection: S reads every record but A's.
        PNode_Pred_Or disjunction(&plan);
        FixedNode* scan = Fixed({3, 4}, false);
        disjunction.AddOperand(smart_ptr<PNode>(scan));
        disjunction.AddOperand(smart_ptr<PNode>(Fixed({1, 2}, true)));
        EXPECT_EQ(Ids(disjunction.Find(nullptr, nullptr).get()), (std::vector<REC_ID>{1, 2, 3, 4}));
        EXPECT_EQ(scan->seen, Except({1, 2}));
    }
    {
        // A selection that the indexed operand covers: nothing is left for the scan.
        PNode_Pred_Or disjunction(&plan);
        FixedNode* scan = Fixed({3, 4}, false);
        disjunction.AddOperand(smart_ptr<PNode>(scan));
        disjunction.AddOperand(smart_ptr<PNode>(Fixed({1, 2, 5}, true)));
        smart_ptr<I_RowSet> selection = RowsOf({1, 2}, 16);
        EXPECT_EQ(Ids(disjunction.Find(selection.get(), nullptr).get()), (std::vector<REC_ID>{1, 2}));
        EXPECT_EQ(scan->runs, 0u);
    }
    {
        // An indexed operand finding nothing: the scan reads every record.
        PNode_Pred_Or disjunction(&plan);
        FixedNode* scan = Fixed({3, 4}, false);
        disjunction.AddOperand(smart_ptr<PNode>(scan));
        disjunction.AddOperand(smart_ptr<PNode>(Fixed({}, true)));
        EXPECT_EQ(Ids(disjunction.Find(nullptr, nullptr).get()), (std::vector<REC_ID>{3, 4}));
        EXPECT_EQ(scan->seen, (std::vector<REC_ID>{0}));
    }
    {
        // Nothing found anywhere.
        PNode_Pred_Or disjunction(&plan);
        disjunction.AddOperand(smart_ptr<PNode>(Fixed({}, true)));
        disjunction.AddOperand(smart_ptr<PNode>(Fixed({}, false)));
        smart_ptr<Node_Explain> root(new Node_Explain());
        EXPECT_EQ(disjunction.Find(nullptr, root.get()), nullptr);
        EXPECT_EQ(root->mSteps[0]->mRows, 0u);
    }
    {
        // A scan that finds everything in question leaves nothing for the next one.
        PNode_Pred_Or disjunction(&plan);
        FixedNode* everything = Fixed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false);
        FixedNode* later = Fixed({1}, false);
        disjunction.AddOperand(smart_ptr<PNode>(everything));
        disjunction.AddOperand(smart_ptr<PNode>(later));
        EXPECT_EQ(Ids(disjunction.Find(nullptr, nullptr).get()), All());
        EXPECT_EQ(later->runs, 0u);
    }
}

TEST_F(PlanNodes, ScansOfOneFieldMergeIntoOne) {
    PNode_Pred_Or disjunction(&plan);
    disjunction.AddOperand(ScanOf(Cmp(C("g"), kPred_Equal, Int(1))));
    disjunction.AddOperand(ScanOf(Cmp(C("c"), kPred_Equal, Int(2))));
    disjunction.AddOperand(ScanOf(Cmp(C("g"), kPred_Equal, Int(3))));
    // g = 10 - r, c = r % 5.
    EXPECT_EQ(Ids(disjunction.Find(nullptr, nullptr).get()), (std::vector<REC_ID>{2, 7, 9}));
    ASSERT_EQ(disjunction.get_OperandCount(), 2u);
    auto* merged = dynamic_cast<PNode_Scan*>(disjunction.get_Operand(0));
    ASSERT_TRUE(merged);
    auto* either = AsPredicate(merged->get_Expression());
    ASSERT_TRUE(either);
    EXPECT_EQ(either->get_PredKind(), kPred_Or);
    EXPECT_EQ(either->get_ChildCount(), 2u);
    // A second run finds nothing more to merge.
    EXPECT_EQ(Ids(disjunction.Find(nullptr, nullptr).get()), (std::vector<REC_ID>{2, 7, 9}));
    EXPECT_EQ(disjunction.get_OperandCount(), 2u);
}

// ---------------------------------------------------------------- explain

TEST_F(PlanNodes, ResolutionExplainsItsSteps) {
    {
        WhereResolver resolver(smart_ptr<I_Table>(table.get()), Cmp(C("f"), kPred_Equal, Int(5)));
        smart_ptr<Node_Explain> root(new Node_Explain());
        resolver.ResolveWhere(root.get());
        ASSERT_EQ(root->mSteps.size(), 1u);
        EXPECT_EQ(Explained(*root->mSteps[0]),
                  "FOR Table [T]  DO resolve WHERE statement : TIME = Tms : ROWS = 1\n"
                  "\tFOR Field [f]  DO FindValue(5) :  USES INDEX = TRUE : TIME = Tms : ROWS = 1\n");
    }
    {
        WhereResolver resolver(smart_ptr<I_Table>(table.get()),
                               And({Cmp(C("f"), kPred_Greater, Int(2)), Cmp(C("g"), kPred_Less, C("c"))}));
        smart_ptr<Node_Explain> root(new Node_Explain());
        resolver.ResolveWhere(root.get());
        // f > 2 holds in records 3 to 9, g < c (g = 10 - r, c = r % 5) in 8 and 9.
        EXPECT_EQ(Explained(*root->mSteps[0]),
                  "FOR Table [T]  DO resolve WHERE statement : TIME = Tms : ROWS = 2\n"
                  "\tFOR Predicate [AND] TIME = Tms : ROWS = 2\n"
                  "\t\t DO AND Indexed operands : TIME = Tms : ROWS = 7\n"
                  "\t\t\tFOR Field [f]  DO FindRange " +
                      Narrow(dynamic_cast<PNode_Field_Range*>(
                                 dynamic_cast<PNode_Pred*>(resolver.get_Plan()->mRoot.get())->get_Operand(0))
                                 ->get_Range()
                                 ->get_String()) +
                      " :  USES INDEX = TRUE : TIME = Tms : ROWS = 7\n"
                      "\t\t DO AND Non-Indexed operands : TIME = Tms : ROWS = 2\n"
                      "\t\t\tFOR EXPR  DO Scan of column : TIME = Tms : ROWS = 2\n");
    }
}

}  // namespace
}  // namespace brik::plantest
