// The maker of trigger objects. Triggers are classes of the SQL layer; until it installs its
// maker the database makes and restores no trigger ("not available").
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"

namespace brik {

class String;
struct I_Database;
struct I_Trigger;

// A new trigger of the database with the id and the name (both 0 and empty for one the schema
// loader reads back).
using TriggerFactory = smart_ptr<I_Trigger> (*)(I_Database* database, u32 id, const String& name);

// Null puts back "no maker"; answers the former maker.
TriggerFactory SetTriggerFactory(TriggerFactory factory);
// Whether a maker is installed (without one the schema restores no trigger).
bool get_CanMakeTriggers();

// The installed maker's trigger; xFeatureError 0xA000 "Triggers" without one.
smart_ptr<I_Trigger> MakeTrigger(I_Database* database, u32 id, const String& name);

}  // namespace brik
