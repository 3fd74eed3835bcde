#include "Services/Utilities/TriggerTexts.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"

namespace brik {

namespace {

constexpr const char* kEventNames[] = {"Insert ",     "Delete ",     "Update ",     "DB_StartUp ", "DB_Shutdown ",
                                       "DB_Logon ",   "DB_Logoff ",  "DDL_Alter ",  "DDL_Create ", "DDL_Drop ",
                                       "DDL_Grant ",  "Link ",       "UnLink "};
constexpr u32 kEventCount = sizeof kEventNames / sizeof *kEventNames;

constexpr const char* kTimingTexts[] = {"Unknown", "Before", "After", "Instead of"};
constexpr const char* kKindTexts[] = {"Unknown", "Table", "View", "Database", "Link"};

template <size_t N>
String TextOf(const char* const (&table)[N], u16 index) {
    return index < N ? String(table[index]) : String();
}

}  // namespace

void CheckTriggerEventsAllowed(u16 events, u16 refused, const String& triggerName) {
    const u16 shared = static_cast<u16>(events & refused);
    if (shared == 0) return;
    const u16 lowest = static_cast<u16>(shared & (~shared + 1));
    throw xTriggerError(ERR_TRIGGER_ACTION, triggerName.c_str(), TriggerEventName(lowest).c_str());
}

String TriggerEventName(u16 event) {
    if (event == 0) return String("Unknown");
    for (u32 bit = 0; bit < kEventCount; ++bit) {
        if (event == (1u << bit)) return String(kEventNames[bit]);
    }
    return String();
}

String TriggerEventsText(const I_Trigger& trigger) {
    const u16 events = trigger.get_Events();
    String text;
    for (u32 bit = 0; bit < kEventCount; ++bit) {
        if (events & (1u << bit)) text.append(kEventNames[bit]);
    }
    return text;
}

String TriggerObjectName(const I_Trigger& trigger) {
    switch (trigger.get_SubjectKind()) {
        case kTriggerOnUnknown: return String("Unknown");
        case kTriggerOnTable:
            if (smart_ptr<I_Table> table = trigger.get_SubjectTable()) return table->get_Name();
            break;
        case kTriggerOnView:
            if (smart_ptr<I_View> view = trigger.get_SubjectView()) return view->get_Name();
            break;
        case kTriggerOnDatabase:
            if (smart_ptr<I_Database> database = trigger.get_SubjectDatabase()) return database->get_Name();
            break;
        case kTriggerOnLink:
            if (smart_ptr<I_Link> link = trigger.get_SubjectLink()) return link->get_LinkName();
            break;
        default: break;
    }
    return String();
}

String TriggerObjectKindText(const I_Trigger& trigger) { return TextOf(kKindTexts, trigger.get_SubjectKind()); }

String TriggerTimingText(const I_Trigger& trigger) { return TextOf(kTimingTexts, trigger.get_ActionTime()); }

}  // namespace brik
