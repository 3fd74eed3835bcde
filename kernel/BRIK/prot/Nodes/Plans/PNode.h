// Plan nodes: each turns one part of a search condition into the set of records of one table that
// satisfy it. The base, the plan context every node points to, and the simple kinds: every record,
// no record, the complement of a child, and the search of a compound index.
#pragma once

#include <functional>

#include "Base/smart_ptr.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Values/I_Value.h"
#include "Nodes/Expressions/Base/Node.h"
#include "Sets/RowSet.h"
#include "Strings/String.h"

namespace brik {

class Index_Imp;
class Node_Explain;
class PNode;
class Table;
struct I_Field;
struct I_OStream;
struct I_Table;
struct I_Value;

// One per plan: the root and the table whose records the plan selects (kept alive by the plan's owner).
struct PlanContext {
    smart_ptr<PNode> mRoot;
    I_Table* mTable = nullptr;
};

// A null result means no record; an empty set means the same.
class PNode : public Node {
  public:
    explicit PNode(PlanContext* planContext) : mPlanContext(planContext) {}

    void Dump(I_OStream& out) const override { DumpPlan(out); }
    // Plans are never copied.
    smart_ptr<I_Node> Clone() const override { return nullptr; }

    virtual void DumpPlan(I_OStream& out) const = 0;
    // The records (of the selection when one is given) that satisfy the node; explain may be null.
    virtual smart_ptr<I_RowSet> Find(I_RowSet* selection, Node_Explain* explain);
    virtual bool get_IsIndexed() { return false; }
    virtual bool get_IsUnique() { return false; }
    // Only an equality field node answers these (compound-index candidates).
    virtual smart_ptr<I_Field> get_Field() { return nullptr; }
    virtual smart_ptr<I_Value> get_Value() { return nullptr; }

    bool get_IsActive() const { return mIsActive; }
    void put_IsActive(bool active) { mIsActive = active; }
    PlanContext* get_PlanContext() const { return mPlanContext; }

  protected:
    // Writes the indentation, the text and a line feed.
    static void WriteLine(I_OStream& out, const char* text);

    PlanContext* mPlanContext;
    bool mIsActive = true;
};

class PNode_Select_All : public PNode {
  public:
    using PNode::PNode;
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Select_All"); }
    // The selection object itself, else every record of the table.
    smart_ptr<I_RowSet> Find(I_RowSet* selection, Node_Explain* explain) override;
};

class PNode_Select_None : public PNode {
  public:
    using PNode::PNode;
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Select_None"); }
    smart_ptr<I_RowSet> Find(I_RowSet*, Node_Explain*) override { return nullptr; }
};

// The complement of the child. A field child is inverted through its field (records whose value is
// NULL stay out, as for the negated comparison); any other child over the table. The builder only
// puts under it what one of these inverts exactly.
class PNode_Not : public PNode {
  public:
    PNode_Not(PlanContext* planContext, smart_ptr<PNode> child);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Not"); }
    smart_ptr<I_RowSet> Find(I_RowSet* selection, Node_Explain* explain) override;
    bool get_IsIndexed() override { return mChild && mChild->get_IsIndexed(); }
    bool get_IsUnique() override { return mChild && mChild->get_IsUnique(); }
    PNode* get_Child() const { return mChild.get(); }

  private:
    smart_ptr<PNode> mChild;
};

// The search of one key in a compound index of the table.
class PNode_CompoundIndex : public PNode {
  public:
    PNode_CompoundIndex(PlanContext* planContext, smart_ptr<I_Table> table, smart_ptr<Index_Imp> index,
                        smart_ptr<I_Value> key);
    smart_ptr<I_RowSet> Find(I_RowSet*, Node_Explain*) override { return nullptr; }

  protected:
    smart_ptr<I_Table> mTable;
    smart_ptr<Index_Imp> mIndex;
    smart_ptr<I_Value> mKey;
};

class PNode_CompoundIndex_FindAsBitSet : public PNode_CompoundIndex {
  public:
    using PNode_CompoundIndex::PNode_CompoundIndex;
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_CompoundIndex_FindAsBitSet"); }
    smart_ptr<I_RowSet> Find(I_RowSet* selection, Node_Explain* explain) override;
    bool get_IsIndexed() override { return true; }
    bool get_IsUnique() override;
    Index_Imp* get_Index() const { return mIndex.get(); }
    I_Value* get_Key() const { return mKey.get(); }
};

// Runs search; a failure rebuilds and searches again, three searches at most, after which the
// third failure passes on (a failing rebuild passes on at once).
smart_ptr<I_RowSet> FindWithRebuilds(const std::function<smart_ptr<I_RowSet>()>& search,
                                     const std::function<void()>& rebuild);
// The compound-index search. A rebuild replaces the index object in its table, so index is moved
// to the rebuilt one (found again by name). A hit counts in the table's statistics (counter 15).
smart_ptr<I_RowSet> FindCompoundKeyWithRetry(Table& table, smart_ptr<Index_Imp>& index, I_Value* key,
                                             u32 recordCount);

// ---- the plan's table

// The table as the kernel's table class; raises "not available" for any other.
Table& PlanTable(I_Table* table);
// Every live record (null when there is none).
smart_ptr<I_RowSet> AllRecordsOf(I_Table* table);
u32 PhysicalCountOf(I_Table* table);
// The live records of the table that are not in set (null when none is left).
smart_ptr<I_RowSet> InvertInTable(I_Table* table, I_RowSet* set);
// Whether the table holds a selection of another table's records.
bool IsIndirectTable(I_Table* table);
// Null for an empty set.
smart_ptr<I_RowSet> NullWhenEmpty(smart_ptr<I_RowSet> set);
// A result that is the selection object itself becomes a copy, so that the caller may change it.
smart_ptr<I_RowSet> OwnResult(smart_ptr<I_RowSet> result, const I_RowSet* selection);
// Ends an explain step: end time, action, and the row count shown.
void FinishStep(Node_Explain* step, const String& action, const I_RowSet* rows);
u32 CountOf(const I_RowSet* rows);

}  // namespace brik
