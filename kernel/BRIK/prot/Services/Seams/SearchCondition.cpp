#include "Services/Seams/SearchCondition.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<SearchConditionResolverFn> gResolver{nullptr};
}

void SetSearchConditionResolver(SearchConditionResolverFn resolver) { gResolver.store(resolver); }

smart_ptr<I_Set> ResolveSearchCondition(I_Table* base, I_ENode* condition, smart_ptr<I_Set> input) {
    SearchConditionResolverFn resolver = gResolver.load();
    if (!resolver) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Search condition");
    return resolver(base, condition, std::move(input));
}

}  // namespace brik
