#include "Services/Seams/JoinRowEvaluation.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<JoinRowEvaluatorFn> gEvaluator{nullptr};
}

void SetJoinRowEvaluator(JoinRowEvaluatorFn evaluator) { gEvaluator.store(evaluator); }

void EvaluateOnJoinRow(I_Field* field, const REC_ID* ids, u32 count, I_Value* value) {
    JoinRowEvaluatorFn evaluator = gEvaluator.load();
    if (!evaluator) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join row evaluation");
    evaluator(field, ids, count, value);
}

}  // namespace brik
