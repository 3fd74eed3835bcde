// The nodes the SQL tree walker and the statements make other than by function name: typed
// constants from a value or a declared type, field references, predicates over an expression,
// comparisons, array elements, the upsert field reference, and the node of "not".
// Every factory answers a new node that the caller's smart_ptr holds.
#pragma once

#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Expressions/Predicates/ENode_Pred.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Values/I_Value.h"

namespace brik {

class ENode_TypeDef;

// The constant of a value type holding value (none: the type's empty constant; a null value: the
// constant with its null flag set). Null for LDouble. An enumeration takes enumType, else the
// definition's bound type, else the value's; none raises xFeatureError 0xA000 "Getting type info
// from value of <TYPE> type"; a type without a constant raises 0xA000 "Getting expression from
// value of <TYPE> type". An array (39) is built item by item from the definition.
smart_ptr<I_ENode> MakeConstNode(u32 type, smart_ptr<I_Value> value, ENode_TypeDef* typeDef,
                                 smart_ptr<I_Type_Enumerated> enumType);
// For the value's own type (an enumeration with the value's type).
smart_ptr<I_ENode> MakeConstNodeFromValue(smart_ptr<I_Value> value);
// The empty constant of a declared type (an array of NULL items for an item count).
smart_ptr<I_ENode> MakeConstNodeFromTypeDef(ENode_TypeDef& typeDef);

// Field references, through the seam until field nodes exist (Services/Seams/FieldReference.h).
smart_ptr<I_ENode> MakeFieldDesc(const String& name);
smart_ptr<I_ENode> MakeQualifiedFieldDesc(const String& qualifier, const String& name);
// isNew: the NEW record (code 1), else the OLD record (code 2).
smart_ptr<I_ENode> MakeTriggerFieldDesc(const String& name, bool isNew);

smart_ptr<ENode_Pred> MakePredExpr(smart_ptr<I_ENode> expression);
// The comparison the comparison factory chooses for the pair and the operator code.
smart_ptr<ENode_Pred> MakeComparison(smart_ptr<I_ENode> left, i32 op, smart_ptr<I_ENode> right);
smart_ptr<I_ENode> MakeArrayElement(smart_ptr<I_ENode> array, smart_ptr<I_ENode> index);
smart_ptr<I_ENode> MakeUpsertFieldRef(const String& name);

// "not": the NOT predicate, exactly one argument.
void RegisterNotFunction(FunctionRegistry& registry);

}  // namespace brik
