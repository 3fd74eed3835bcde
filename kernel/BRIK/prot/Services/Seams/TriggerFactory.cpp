#include "Services/Seams/TriggerFactory.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Trigger.h"

namespace brik {

TriggerFactory pCreateTriggerFactory = nullptr;

smart_ptr<I_Trigger> MakeTrigger(I_Database* database, u32 id, const String& name) {
    if (!pCreateTriggerFactory) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Triggers");
    return pCreateTriggerFactory(database, id, name);
}

}  // namespace brik
