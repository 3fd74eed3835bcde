// A calculated field of a join evaluated over one row of the join (the records of each joined table):
// until the join tables install their evaluator, it reports "not available".
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Field;
struct I_Value;

// Evaluates the field's formula for the row whose records are ids[0..count) into value.
using JoinRowEvaluatorFn = void (*)(I_Field* field, const REC_ID* ids, u32 count, I_Value* value);

// Null brings back the default, which raises xFeatureError 0xA000 "Join row evaluation".
void SetJoinRowEvaluator(JoinRowEvaluatorFn evaluator);
void EvaluateOnJoinRow(I_Field* field, const REC_ID* ids, u32 count, I_Value* value);

}  // namespace brik
