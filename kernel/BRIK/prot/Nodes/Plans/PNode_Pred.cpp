#include "Nodes/Plans/PNode_Pred.h"

#include <utility>

#include "Base/InterfaceIds.h"
#include "Indexes/Core/Index_Imp.h"
#include "Interfaces/I_Field.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Nodes/Plans/PNode_Scan.h"
#include "Streams/I_Stream.h"
#include "Structure/Tables/Table.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_Convert.h"

namespace brik {

namespace {

// Longer values and fields never go into a compound key.
constexpr u32 kMaxCompoundPartLength = 127;

// Two-ended swap: the passing operands end up in front; answers their number.
template <class Test>
u32 Partition(std::vector<smart_ptr<PNode>>& operands, u32 count, Test test) {
    u32 front = 0;
    u32 back = count;
    while (front < back) {
        if (test(operands[front].get())) {
            ++front;
            continue;
        }
        do --back;
        while (back > front && !test(operands[back].get()));
        if (back == front) break;
        std::swap(operands[front], operands[back]);
        ++front;
    }
    return front;
}

}  // namespace

void PNode_Pred::AddOperand(smart_ptr<PNode> node) {
    if (node) mOperands.push_back(std::move(node));
}

void PNode_Pred::Dump(I_OStream& out) const {
    DumpPlan(out);
    out.IndentRight();
    for (const smart_ptr<PNode>& operand : mOperands) operand->Dump(out);
    out.IndentLeft();
}

void PNode_Pred::OrderOperands() {
    const u32 count = get_OperandCount();
    if (count <= 1) return;
    mIndexedCount = Partition(mOperands, count, [](PNode* n) { return n->get_IsIndexed(); });
    if (mIndexedCount > 1) Partition(mOperands, mIndexedCount, [](PNode* n) { return n->get_IsUnique(); });
}

// ---------------------------------------------------------------- conjunction

void PNode_Pred_And::AddCompoundIndexSearches() {
    // Per compound index touched: one place per field of the index, each empty or the operand
    // supplying that field's value. In order of discovery.
    std::vector<std::pair<Index_Imp*, std::vector<PNode*>>> entries;
    for (const smart_ptr<PNode>& operand : mOperands) {
        smart_ptr<I_Field> field = operand->get_Field();
        if (!field) continue;
        smart_ptr<I_Value> value = operand->get_Value();
        auto* table = dynamic_cast<Table*>(field->get_Table());
        if (!table || !value || value->get_IsNull()) continue;
        if (field->get_MaxLength() > kMaxCompoundPartLength || value->get_Length() > kMaxCompoundPartLength) continue;
        for (u32 i = 1; i <= table->get_IndexCount(); ++i) {
            Index_Imp* index = table->get_Index(i);
            if (!index) continue;
            const u16 t = index->get_FieldCount();
            for (u16 j = 1; j <= t; ++j) {
                if (static_cast<I_Field*>(index->get_Field(j)) != field.get()) continue;
                auto entry = entries.begin();
                while (entry != entries.end() && entry->first != index) ++entry;
                if (entry == entries.end()) {
                    entries.emplace_back(index, std::vector<PNode*>(t, nullptr));
                    entry = entries.end() - 1;
                }
                if (!entry->second[j - 1u]) entry->second[j - 1u] = operand.get();
            }
        }
    }
    for (auto& [index, places] : entries) {
        bool filled = true;
        bool anyActive = false;
        for (PNode* place : places) {
            filled = filled && place;
            anyActive = anyActive || (place && place->get_IsActive());
        }
        if (!filled || !anyActive || places.empty()) continue;
        smart_ptr<I_Field> first = places[0]->get_Field();
        smart_ptr<I_Table> table(first->get_Table());
        smart_ptr<I_Value> key = index->get_ValueTemplate()->Clone(false);
        auto* compound = QueryInterfaceAs<I_ValueCompound>(key.get(), iid::I_ValueCompound);
        if (!compound || compound->get_SubValueCount() != places.size()) continue;
        for (u16 p = 1; p <= compound->get_SubValueCount(); ++p) {
            smart_ptr<I_Value> value = places[p - 1u]->get_Value();
            I_Value* part = compound->get_SubValue(p);
            // A conversion writes the content only.
            part->put_IsNull(false);
            ConvertValue(value.get(), part);
        }
        key->put_IsNull(false);
        for (PNode* place : places) place->put_IsActive(false);
        mOperands.push_back(smart_ptr<PNode>(
            new PNode_CompoundIndex_FindAsBitSet(mPlanContext, table, smart_ptr<Index_Imp>(index), key)));
    }
}

smart_ptr<I_RowSet> PNode_Pred_And::Find(I_RowSet* selection, Node_Explain* explain) {
    smart_ptr<Node_Explain> step = StartStep(explain, String("Predicate"), String("AND"));
    AddCompoundIndexSearches();
    OrderOperands();
    const u32 count = get_OperandCount();

    smart_ptr<I_RowSet> start;
    bool started = false;  // start holds a set (null then meaning no record)
    if (mIndexedCount != 0) {
        smart_ptr<Node_Explain> sub = StartStep(step.get());
        smart_ptr<I_RowSet> running;
        bool ran = false;
        for (u32 i = 0; i < mIndexedCount; ++i) {
            PNode* operand = mOperands[i].get();
            if (!operand->get_IsActive()) continue;
            smart_ptr<I_RowSet> found = NullWhenEmpty(operand->Find(nullptr, sub.get()));
            ran = true;
            if (found && running) running->IntersectionInPlace(smart_ptr<I_RowSet const>(found.get()));
            else running = found;
            running = NullWhenEmpty(running);
            // An empty operand, or an empty intersection, ends the conjunction.
            if (!running) {
                FinishStep(sub.get(), String("AND Indexed operands"), nullptr);
                FinishStep(step.get(), String(), nullptr);
                return nullptr;
            }
        }
        FinishStep(sub.get(), String("AND Indexed operands"), running.get());
        if (ran) {
            if (selection) running->IntersectionInPlace(smart_ptr<I_RowSet const>(selection));
            running = NullWhenEmpty(running);
            if (mIndexedCount == count || !running) {
                FinishStep(step.get(), String(), running.get());
                return running;
            }
            start = running;
            started = true;
        }
    }
    if (!started && selection) {
        start = NullWhenEmpty(selection->Clone(true));
        started = true;
        if (!start) {
            FinishStep(step.get(), String(), nullptr);
            return nullptr;
        }
    }

    smart_ptr<Node_Explain> sub = mIndexedCount < count ? StartStep(step.get()) : nullptr;
    smart_ptr<I_RowSet> restriction = start;
    smart_ptr<I_RowSet> result = start;
    bool ran = false;
    for (u32 i = mIndexedCount; i < count; ++i) {
        PNode* operand = mOperands[i].get();
        if (!operand->get_IsActive()) continue;
        result = NullWhenEmpty(OwnResult(operand->Find(restriction.get(), sub.get()), restriction.get()));
        ran = true;
        if (!result) break;
        if (i + 1u < count) {
            if (restriction) restriction->IntersectionInPlace(smart_ptr<I_RowSet const>(result.get()));
            else restriction = result->Clone(true);
        }
    }
    // Nothing ran and nothing restricted: every record satisfies an empty conjunction.
    if (!ran && !started) result = AllRecordsOf(mPlanContext->mTable);
    FinishStep(sub.get(), String("AND Non-Indexed operands"), result.get());
    FinishStep(step.get(), String(), result.get());
    return result;
}

// ---------------------------------------------------------------- disjunction

void PNode_Pred_Or::MergeScans() {
    for (u32 v = mIndexedCount; v < get_OperandCount(); ++v) {
        auto* scan = dynamic_cast<PNode_Scan*>(mOperands[v].get());
        if (!scan || scan->get_IsJoinScan() || !scan->get_Expression()) continue;
        I_Field* field = scan->get_Expression()->get_SingleField();
        smart_ptr<FuncArgs> expressions(new FuncArgs(10));
        expressions->AddItem(scan->get_Expression());
        for (u32 i = v + 1u; i < get_OperandCount();) {
            auto* other = dynamic_cast<PNode_Scan*>(mOperands[i].get());
            if (other && !other->get_IsJoinScan() && other->get_Expression() &&
                other->get_Expression()->get_SingleField() == field) {
                expressions->AddItem(other->get_Expression());
                mOperands.erase(mOperands.begin() + i);
            } else {
                ++i;
            }
        }
        if (expressions->get_Count() > 1) scan->put_Expression(smart_ptr<I_ENode>(new ENode_Pred_Or(expressions)));
    }
}

smart_ptr<I_RowSet> PNode_Pred_Or::Find(I_RowSet* selection, Node_Explain* explain) {
    smart_ptr<Node_Explain> step = StartStep(explain, String("Predicate"), String("OR"));
    OrderOperands();
    I_Table* table = mPlanContext->mTable;

    smart_ptr<I_RowSet> result;
    // The records the other operands still have to look at; null is every record of the table
    // unless noneLeft says that nothing is left.
    smart_ptr<I_RowSet> remaining;
    bool noneLeft = false;
    if (mIndexedCount != 0) {
        smart_ptr<Node_Explain> sub = StartStep(step.get());
        smart_ptr<I_RowSet> united;
        for (u32 i = 0; i < mIndexedCount; ++i) {
            smart_ptr<I_RowSet> found = NullWhenEmpty(mOperands[i]->Find(nullptr, sub.get()));
            if (!found) continue;
            if (united) united->UnionInPlace(smart_ptr<I_RowSet const>(found.get()));
            else united = found;
        }
        FinishStep(sub.get(), String("OR Indexed operands"), united.get());
        if (mIndexedCount == get_OperandCount()) {
            if (united && selection) united->IntersectionInPlace(smart_ptr<I_RowSet const>(selection));
            result = NullWhenEmpty(united);
            FinishStep(step.get(), String(), result.get());
            return result;
        }
        if (selection) {
            if (united) {
                remaining = NullWhenEmpty(selection->Difference(smart_ptr<I_RowSet const>(united.get())));
                result = NullWhenEmpty(selection->Intersection(smart_ptr<I_RowSet const>(united.get())));
            } else {
                remaining = NullWhenEmpty(selection->Clone(true));
            }
            noneLeft = !remaining;
        } else if (united) {
            remaining = InvertInTable(table, united.get());
            noneLeft = !remaining;
            result = united;
        }
    } else if (selection) {
        remaining = NullWhenEmpty(selection->Clone(true));
        noneLeft = !remaining;
    }

    MergeScans();
    const u32 last = get_OperandCount();
    smart_ptr<Node_Explain> sub = mIndexedCount < last ? StartStep(step.get()) : nullptr;
    // Once the found records cover everything in question the other operands do not run.
    for (u32 i = mIndexedCount; i < last && !noneLeft; ++i) {
        smart_ptr<I_RowSet> found =
            NullWhenEmpty(OwnResult(mOperands[i]->Find(remaining.get(), sub.get()), remaining.get()));
        if (!found) continue;
        if (result) result->UnionInPlace(smart_ptr<I_RowSet const>(found.get()));
        else result = found;
        if (i + 1u < last) {
            if (remaining) remaining->DifferenceInPlace(smart_ptr<I_RowSet const>(found.get()));
            else remaining = InvertInTable(table, found.get());
            remaining = NullWhenEmpty(remaining);
            noneLeft = !remaining;
        }
    }
    result = NullWhenEmpty(result);
    FinishStep(sub.get(), String("OR Non-Indexed operands"), result.get());
    FinishStep(step.get(), String(), result.get());
    return result;
}

}  // namespace brik
