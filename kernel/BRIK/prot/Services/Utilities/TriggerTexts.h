// Texts of trigger events, timings and object kinds (SHOW, GET PROPERTY, trigger errors) and
// the check of a trigger's events against those a context refuses.
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"

namespace brik {

struct I_Trigger;

// Fails with xTriggerError 0x91505 naming triggerName and the lowest bit events and refused
// share; returns when they share none.
void CheckTriggerEventsAllowed(u16 events, u16 refused, const String& triggerName);

// The name of one event bit with its trailing blank; "Unknown" for 0, empty for anything else.
String TriggerEventName(u16 event);
// The names of every bit of the trigger's events, ascending, one after the other.
String TriggerEventsText(const I_Trigger& trigger);
// The name of the trigger's table, view, database or link; "Unknown" for kind 0.
String TriggerObjectName(const I_Trigger& trigger);
// "Unknown", "Table", "View", "Database", "Link".
String TriggerObjectKindText(const I_Trigger& trigger);
// "Unknown", "Before", "After", "Instead of".
String TriggerTimingText(const I_Trigger& trigger);

}  // namespace brik
