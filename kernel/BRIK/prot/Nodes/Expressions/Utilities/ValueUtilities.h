// Sorting and searching of value arrays, and copies of an expression node's value into value
// objects.
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Values/I_Value.h"

namespace brik {

struct I_ENode;

// Sorts first..last (both included) ascending by I_Value::Compare, under the engine lock,
// by heap sort. Equal values are never swapped with each other.
void QuickSort(I_Value** first, I_Value** last);
// Over the sorted range first..last (both included), under the engine lock: the 1-based
// position of an element equal to value, 0 when there is none.
unsigned int BinarySearch(I_Value** first, I_Value** last, const I_Value* value);

// A new value of the node's type holding its value for record; null for a kind the node
// cannot give.
smart_ptr<I_Value> MakeValueFromNode(I_ENode* node, REC_ID record);
// Copies the node's value for record into value by the value's category, then sets the
// value's null flag from the node's. reserve: grow a string's capacity, size an array first.
void AssignFieldValueToValue(I_Value* value, I_ENode* node, REC_ID record, bool reserve = false);
// The variant and array forms of the above.
void AssignFieldValueToVariant(I_Value* value, I_ENode* node, REC_ID record);
void AssignFieldValueToArray(I_Value* value, I_ENode* node, REC_ID record, bool reserve);

}  // namespace brik
