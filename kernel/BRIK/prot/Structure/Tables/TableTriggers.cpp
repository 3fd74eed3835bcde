// The table's twelve trigger slots: row level 1-6 and statement level 7-12, in the order insert
// before/after, update before/after, delete before/after.
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Trigger.h"
#include "Structure/Tables/Table.h"

namespace brik {

namespace {

// The events a table carries, in the order they are checked, with their slot rows.
struct EventRow {
    u16 event;
    int row;
    const char* before;
    const char* after;
};
constexpr EventRow kEvents[] = {{kOnInsert, 0, "Before insert", "After insert"},
                                {kOnUpdate, 1, "Before update", "After update"},
                                {kOnDelete, 2, "Before delete", "After delete"}};

const char* EventName(u16 bit) {
    static const char* const kNames[] = {"Insert ",     "Delete ",      "Update ",      "DB_StartUp ", "DB_Shutdown ",
                                         "DB_Logon ",   "DB_Logoff ",   "DDL_Alter ",   "DDL_Create ", "DDL_Drop ",
                                         "DDL_Grant ",  "Link ",        "UnLink "};
    for (u32 i = 0; i < 13; ++i)
        if (bit == (1u << i)) return kNames[i];
    return "Unknown";
}

}  // namespace

int Table::TriggerSlot(u16 event, u16 timing, bool rowLevel) {
    int row = -1;
    for (const EventRow& e : kEvents)
        if (e.event == event) row = e.row;
    if (row < 0 || (timing != kBefore && timing != kAfter)) return -1;
    return (rowLevel ? 0 : 6) + row * 2 + (timing == kAfter ? 1 : 0);
}

void Table::CheckTriggerFree(I_Trigger* trigger) const {
    if (!trigger) return;
    const u16 events = trigger->get_Events();
    const u16 timing = trigger->get_ActionTime();
    const bool rowLevel = trigger->get_ForEachRow();
    const char16_t* name = trigger->get_Name().c_str();
    if (timing == kTimeUnknown) throw xTriggerError(ERR_TRIGGER_TIME, name, u"Unknown");
    if (timing == kInsteadOf) throw xTriggerError(ERR_TRIGGER_TIME, name, u"Instead of");
    if (timing == kBefore || timing == kAfter) {
        for (const EventRow& e : kEvents) {
            if (!(events & e.event)) continue;
            if (mTriggers[TriggerSlot(e.event, timing, rowLevel)])
                throw xTriggerError(ERR_TRIGGER_EXISTS, name, String(timing == kBefore ? e.before : e.after).c_str(),
                                    mName.c_str());
        }
    }
    for (u32 bit = 8; bit <= 4096; bit <<= 1)
        if (events & bit) throw xTriggerError(ERR_TRIGGER_ACTION, name, String(EventName(static_cast<u16>(bit))).c_str());
}

void Table::RegisterTrigger(I_Trigger* trigger) {
    if (!trigger) return;
    const u16 timing = trigger->get_ActionTime();
    if (timing == kBefore || timing == kAfter) {
        for (const EventRow& e : kEvents)
            if (trigger->get_Events() & e.event) mTriggers[TriggerSlot(e.event, timing, trigger->get_ForEachRow())] = trigger;
    }
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) AddGoods(goods);
}

void Table::UnregisterTrigger(I_Trigger* trigger) {
    if (!trigger) return;
    const u16 timing = trigger->get_ActionTime();
    if (timing == kBefore || timing == kAfter) {
        for (const EventRow& e : kEvents) {
            if (!(trigger->get_Events() & e.event)) continue;
            I_Trigger*& slot = mTriggers[TriggerSlot(e.event, timing, trigger->get_ForEachRow())];
            if (slot == trigger) slot = nullptr;
        }
    }
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) RemoveGoods(goods);
}

smart_ptr<I_Trigger> Table::get_Trigger(u16 event, u16 timing, bool rowLevel) const {
    const int slot = TriggerSlot(event, timing, rowLevel);
    return slot < 0 ? nullptr : smart_ptr<I_Trigger>(mTriggers[slot]);
}

u32 Table::get_TriggerCount() const {
    u32 n = 0;
    for (I_Trigger* t : mTriggers)
        if (t) ++n;
    return n;
}

void Table::EnableTriggers(bool on) {
    for (I_Trigger* t : mTriggers)
        if (t) t->put_IsEnabled(on);
}

}  // namespace brik
