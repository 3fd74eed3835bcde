// The range merge of conjunctions (x > 1 AND x < 10 AND x > 5 becomes x > 5 AND x < 10) and the
// comparisons a range is rebuilt into. The per-class Simplify rules live with them in
// PredicateSimplify.cpp.
#pragma once

#include <vector>

#include "Interfaces/I_ENode.h"

namespace brik {

class ENode_Field;
class ENode_Pred_And;
class Range;

// Merges the comparisons of one column with constants into the intersection of their ranges,
// rebuilt at the end; answers the conjunction, or the constant 0 when a NOT NULL column's ranges
// do not meet.
smart_ptr<I_ENode> MergeConjunctRanges(ENode_Pred_And& conjunction);
// Comparisons of a new node of the column (same alias, row and join position) with constants of
// the bounds' own types; nothing for an empty range.
void MakePredicatesFromRange(Range& range, ENode_Field& column, std::vector<smart_ptr<I_ENode>>& out);
void MakePredicatesFromRanges(RangeArray& ranges, ENode_Field& column, std::vector<smart_ptr<I_ENode>>& out);

}  // namespace brik
