#include "Services/Seams/TriggerFactory.h"

#include <atomic>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Trigger.h"

namespace brik {

namespace {
std::atomic<TriggerFactory> gFactory{nullptr};
}  // namespace

TriggerFactory SetTriggerFactory(TriggerFactory factory) { return gFactory.exchange(factory); }

bool get_CanMakeTriggers() { return gFactory.load() != nullptr; }

smart_ptr<I_Trigger> MakeTrigger(I_Database* database, u32 id, const String& name) {
    TriggerFactory factory = gFactory.load();
    if (!factory) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Triggers");
    return factory(database, id, name);
}

}  // namespace brik
