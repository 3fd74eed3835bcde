#include "Nodes/Plans/PNode.h"

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/Core/Index_Imp.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Nodes/Plans/PNode_Field.h"
#include "Sets/BitSet.h"
#include "Streams/I_Stream.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"
#include "TableStorage/TableStorage_Indirect.h"

namespace brik {

// ---------------------------------------------------------------- the plan's table

Table& PlanTable(I_Table* table) {
    auto* t = dynamic_cast<Table*>(table);
    if (!t) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Plan table");
    return *t;
}

smart_ptr<I_RowSet> AllRecordsOf(I_Table* table) {
    smart_ptr<I_Set> all = PlanTable(table).SelectAllRecords();
    // The storage may hand out its own set: the plan works on a copy.
    if (!all || all->get_IsEmpty()) return nullptr;
    return MakeNewRowSet(all->Clone(true));
}

u32 PhysicalCountOf(I_Table* table) { return PlanTable(table).get_PhysicalRecordCount(); }

smart_ptr<I_RowSet> InvertInTable(I_Table* table, I_RowSet* set) {
    smart_ptr<I_RowSet> all = AllRecordsOf(table);
    if (!all) return nullptr;
    if (set && !set->get_IsEmpty()) all->DifferenceInPlace(smart_ptr<I_RowSet const>(set));
    return NullWhenEmpty(all);
}

bool IsIndirectTable(I_Table* table) {
    if (!table) return false;
    return dynamic_cast<TableStorage_Indirect*>(table->get_TableStorage()) != nullptr;
}

smart_ptr<I_RowSet> NullWhenEmpty(smart_ptr<I_RowSet> set) {
    if (!set || set->get_IsEmpty()) return nullptr;
    return set;
}

smart_ptr<I_RowSet> OwnResult(smart_ptr<I_RowSet> result, const I_RowSet* selection) {
    if (result && selection && result.get() == selection) return result->Clone(true);
    return result;
}

u32 CountOf(const I_RowSet* rows) { return rows ? rows->get_Count() : 0; }

void FinishStep(Node_Explain* step, const String& action, const I_RowSet* rows) {
    if (!step) return;
    step->mEndTime = ExplainNow();
    if (!action.isEmpty()) step->mAction = action;
    step->mRows = CountOf(rows);
    step->mShowRows = true;
}

// ---------------------------------------------------------------- base and simple kinds

smart_ptr<I_RowSet> PNode::Find(I_RowSet*, Node_Explain*) { return nullptr; }

void PNode::WriteLine(I_OStream& out, const char* text) {
    out.WriteIndent();
    out.put(text, -1);
    out.put('\n');
}

smart_ptr<I_RowSet> PNode_Select_All::Find(I_RowSet* selection, Node_Explain*) {
    if (selection) return smart_ptr<I_RowSet>(selection);
    return AllRecordsOf(mPlanContext->mTable);
}

PNode_Not::PNode_Not(PlanContext* planContext, smart_ptr<PNode> child)
    : PNode(planContext), mChild(std::move(child)) {
    ZINVARIANT(mChild, "9: a negation has a child");
}

smart_ptr<I_RowSet> PNode_Not::Find(I_RowSet* selection, Node_Explain* explain) {
    smart_ptr<Node_Explain> step = StartStep(explain);
    smart_ptr<I_RowSet> found = mChild->Find(selection, step.get());
    smart_ptr<I_RowSet> result;
    Field_Imp* field = FieldOfInvertibleNode(mChild.get());
    if (field) {
        // NULL values satisfy neither the test nor its negation.
        result = field->InvertSelection(found);
        if (step) {
            step->mFor = String("Field");
            step->mObject = field->get_Name();
        }
    } else {
        result = InvertInTable(mPlanContext->mTable, found.get());
        if (step) {
            step->mFor = String("Table");
            step->mObject = mPlanContext->mTable->get_Name();
        }
    }
    if (selection && result) result->IntersectionInPlace(smart_ptr<I_RowSet const>(selection));
    result = NullWhenEmpty(result);
    FinishStep(step.get(), String("Not"), result.get());
    return result;
}

// ---------------------------------------------------------------- compound index

PNode_CompoundIndex::PNode_CompoundIndex(PlanContext* planContext, smart_ptr<I_Table> table,
                                         smart_ptr<Index_Imp> index, smart_ptr<I_Value> key)
    : PNode(planContext), mTable(std::move(table)), mIndex(std::move(index)), mKey(std::move(key)) {}

bool PNode_CompoundIndex_FindAsBitSet::get_IsUnique() { return mIndex && mIndex->get_IsUnique(); }

smart_ptr<I_RowSet> PNode_CompoundIndex_FindAsBitSet::Find(I_RowSet* selection, Node_Explain* explain) {
    smart_ptr<Node_Explain> step =
        StartStep(explain, String("CompoundIndex"), mIndex ? mIndex->get_Name() : String());
    Table& table = PlanTable(mTable.get());
    const u32 count = table.get_PhysicalRecordCount();
    smart_ptr<I_RowSet> result = FindCompoundKeyWithRetry(table, mIndex, mKey.get(), count);
    if (result) {
        if (selection) result->IntersectionInPlace(smart_ptr<I_RowSet const>(selection));
        result = NullWhenEmpty(result);
    }
    if (step) {
        String action("CompoundIndex::FindAsBitSet(");
        action.append(mKey->get_String(-1));
        action.append(")");
        step->mUsesIndex = true;
        step->mShowUsesIndex = true;
        FinishStep(step.get(), action, result.get());
    }
    return result;
}

smart_ptr<I_RowSet> FindWithRebuilds(const std::function<smart_ptr<I_RowSet>()>& search,
                                     const std::function<void()>& rebuild) {
    for (int attempt = 1;; ++attempt) {
        try {
            return search();
        } catch (...) {
            rebuild();
            if (attempt >= 3) throw;
        }
    }
}

namespace {

// The table's compound index over the same fields in the same order, or null.
smart_ptr<Index_Imp> IndexOverFields(Table& table, const std::vector<I_FieldEx*>& fields) {
    for (u32 i = 1; i <= table.get_IndexCount(); ++i) {
        Index_Imp* index = table.get_Index(i);
        if (!index || index->get_FieldCount() != fields.size()) continue;
        bool same = true;
        for (u16 j = 1; same && j <= index->get_FieldCount(); ++j) same = index->get_Field(j) == fields[j - 1u];
        if (same) return smart_ptr<Index_Imp>(index);
    }
    return nullptr;
}

}  // namespace

smart_ptr<I_RowSet> FindCompoundKeyWithRetry(Table& table, smart_ptr<Index_Imp>& index, I_Value* key,
                                             u32 recordCount) {
    std::vector<I_FieldEx*> fields;
    if (index)
        for (u16 j = 1; j <= index->get_FieldCount(); ++j) fields.push_back(index->get_Field(j));
    smart_ptr<I_RowSet> result = FindWithRebuilds(
        [&]() -> smart_ptr<I_RowSet> {
            if (!index) throw xIndexError(ERR_INDEX_ERROR);
            return index->FindAsBitSet(static_cast<const I_Value*>(key), recordCount);
        },
        [&]() {
            if (!index) return;
            table.ReindexCompoundIndex(index.get());
            // The rebuild drops the index object and makes a new one.
            index = IndexOverFields(table, fields);
        });
    if (result) const_cast<Table_Statistics&>(table.get_Statistics()).Increment(15);
    return result;
}

}  // namespace brik
