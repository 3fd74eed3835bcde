#include "Nodes/Plans/PNode_Scan.h"

#include <vector>

#include "Base/InterfaceIds.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_ENode.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Sets/BitSet.h"
#include "Streams/I_Stream.h"
#include "TableStorage/TableStorage_Join.h"

namespace brik {

PNode_Scan::PNode_Scan(PlanContext* planContext, smart_ptr<I_ENode> expression, bool isJoinScan)
    : PNode(planContext), mIsJoinScan(isJoinScan), mExpression(std::move(expression)) {}

void PNode_Scan::DumpPlan(I_OStream& out) const {
    WriteLine(out, "PNode_Scan");
    out.IndentRight();
    auto* node = QueryInterfaceAs<I_Node>(mExpression.get(), iid::I_Node);
    if (node) node->Dump(out);
    else WriteLine(out, "NUL");
    out.IndentLeft();
}

smart_ptr<I_RowSet> PNode_Scan::Find(I_RowSet* selection, Node_Explain* explain) {
    smart_ptr<Node_Explain> step = StartStep(explain, String("EXPR"), String());
    smart_ptr<I_RowSet> result;
    if (mIsJoinScan) {
        result = ScanJoinedRows(selection);
    } else {
        smart_ptr<I_RowSet> all;
        if (!selection) all = AllRecordsOf(mPlanContext->mTable);
        I_RowSet* candidates = selection ? selection : all.get();
        if (candidates && !candidates->get_IsEmpty()) result = ScanRecords(*candidates);
    }
    result = NullWhenEmpty(result);
    FinishStep(step.get(),
               String(mIsJoinScan ? "Scan of Join Table on condition(s), which could not be resolved before join"
                                  : "Scan of column"),
               result.get());
    return result;
}

smart_ptr<I_RowSet> PNode_Scan::ScanRecords(I_RowSet& candidates) {
    smart_ptr<I_SetIterator> it = candidates.MakeNewIterator();
    if (!it || !mExpression) return nullptr;
    smart_ptr<I_RowSet> result =
        MakeNewRowSet(smart_ptr<I_Set>(new BitSet(PhysicalCountOf(mPlanContext->mTable))));
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem())
        if (mExpression->get_Long(r) != 0) result->Append(r);
    return result;
}

smart_ptr<I_RowSet> PNode_Scan::ScanJoinedRows(I_RowSet* selection) {
    I_Table* table = mPlanContext->mTable;
    auto* join = table ? dynamic_cast<I_TableStorage_Join*>(table->get_TableStorage()) : nullptr;
    // Only the rows of a joined table can be scanned this way.
    if (!join) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join scan");
    const u32 rows = join->get_RecordCount();
    if (rows == 0 || !mExpression) return nullptr;
    smart_ptr<I_RowSet> all;
    if (!selection) {
        all = MakeNewRowSet(smart_ptr<I_Set>(new BitSet(rows)));
        all->SetItemsInRange(1, rows);
    }
    I_RowSet* candidates = selection ? selection : all.get();
    if (!candidates || candidates->get_IsEmpty()) return nullptr;
    smart_ptr<I_SetIterator> it = candidates->MakeNewIterator();
    smart_ptr<I_RowSet> result = MakeNewRowSet(smart_ptr<I_Set>(new BitSet(rows)));
    const u32 width = join->get_TableCount();
    std::vector<REC_ID> ids(width, 0);
    for (REC_ID row = it->FirstItem(); row != 0; row = it->NextItem()) {
        if (row > rows) continue;
        for (u32 c = 0; c < width; ++c) ids[c] = join->get_RecID(row - 1u, c);
        mExpression->put_CurrentRecords(ids.data());
        // Record 0: the records just handed over.
        if (mExpression->get_Long(0) != 0) result->Append(row);
    }
    return result;
}

}  // namespace brik
