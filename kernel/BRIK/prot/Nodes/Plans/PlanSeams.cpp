#include "Nodes/Plans/PlanSeams.h"

#include "Interfaces/I_Table.h"
#include "Interfaces/I_ENode.h"
#include "Nodes/Plans/WhereResolver.h"
#include "Services/Seams/SearchCondition.h"
#include "Sets/RowSet.h"

namespace brik {

namespace {

smart_ptr<I_Set> ResolveThroughPlan(I_Table* base, I_ENode* condition, smart_ptr<I_Set> input) {
    WhereResolver resolver{smart_ptr<I_Table>(base), smart_ptr<I_ENode>(condition)};
    smart_ptr<I_RowSet> selection = input ? MakeNewRowSet(input) : nullptr;
    smart_ptr<I_RowSet> rows = resolver.ResolveWhere(nullptr, selection.get());
    return rows ? rows->get_Set() : nullptr;
}

}  // namespace

void InstallSearchConditionResolver() { SetSearchConditionResolver(&ResolveThroughPlan); }

}  // namespace brik
