// What field references ask of links (a column reached through "a->b->c", a link named as a
// column, record locking along a path). Links are not built yet: until they install their
// services a table has no named links and no field has a values link, and every operation on a
// link object reports "not available" (xFeatureError 0xA000 "Link").
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"

namespace brik {

class String;
struct I_Field;
struct I_Link;
struct I_Set;
struct I_Table;

struct LinkServices {
    // The table's link of that name; null when none.
    smart_ptr<I_Link> (*findTableLink)(I_Table* table, const String& name);
    // The first link on values of the field's table whose key field is the field; null when none.
    smart_ptr<I_Link> (*findValuesLink)(I_Field* field);
    // The link's table on side 1 or 2 (borrowed).
    I_Table* (*linkTable)(I_Link* link, u32 side);
    // The records of `to` linked to one record of `from`; null when there is no set.
    smart_ptr<I_Set> (*findLinked)(I_Link* link, REC_ID record, I_Table* from, I_Table* to);
    // The records of `to` linked to any of `records`; null or empty when none.
    smart_ptr<I_Set> (*findLinkedAsBitSet)(I_Link* link, smart_ptr<I_Set> records, I_Table* from, I_Table* to,
                                           u32 mode);
    // The table's record locking (null: all locked) and unlocking, calculated fields included.
    void* (*lockRecords)(I_Table* table, smart_ptr<I_Set> records, bool wait, u16 mode, bool withMethods);
    bool (*unlockRecords)(I_Table* table, smart_ptr<I_Set> records, u16 mode, bool withMethods);
};

// Null puts back the defaults; the services must outlive their use.
void SetLinkServices(const LinkServices* services);
const LinkServices& GetLinkServices();

}  // namespace brik
