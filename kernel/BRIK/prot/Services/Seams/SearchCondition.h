// The records of a table that satisfy a search condition (the plan layer resolves WHERE): until it
// installs itself, an indirect table cannot be filled from a condition and reports "not available".
#pragma once

#include "Base/smart_ptr.h"
#include "Sets/I_Set.h"

namespace brik {

struct I_ENode;
struct I_Table;

// (base table, condition, input set or null): the matching record ids of the base, within input
// when one is given; null means no record.
using SearchConditionResolverFn = smart_ptr<I_Set> (*)(I_Table* base, I_ENode* condition, smart_ptr<I_Set> input);

// Null brings back the default, which raises xFeatureError 0xA000 "Search condition".
void SetSearchConditionResolver(SearchConditionResolverFn resolver);
smart_ptr<I_Set> ResolveSearchCondition(I_Table* base, I_ENode* condition, smart_ptr<I_Set> input);

}  // namespace brik
