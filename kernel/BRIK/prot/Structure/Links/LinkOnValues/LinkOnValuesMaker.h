// Making links on values: from two fields, from the database's link properties, and from the
// stored item of a link of kind RdbLink when a database is opened.
#pragma once

#include "Interfaces/I_Schema.h"
#include "Properties/I_Property.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"

namespace brik {

// A one-field link. Unless the database is loading its schema: the name form (0x81507), the name
// free among tables and links (0x81501), the fields' checks (Services/Seams/ValueLinkChecks.h)
// and, for a link that is not temporary, tables and fields that are not temporary and not a
// system table with a permanent one (0x81536). With the register flag it joins its tables' lists.
smart_ptr<Link_On_Values> MakeLinkOnValues(I_Database* database, u32 id, const String& name, I_Field* keyField,
                                           I_Field* ptrField, EOnDeletion onDelete, EOnUpdate onUpdate,
                                           bool registered, bool temporary);

// The RdbLink kind of the link maker: "OnDeletion" and "OnUpdate" (3 when absent), then "Key" and
// "Ptr" (both fields) or "Keys" and "Ptrs" (field arrays; neither pair: 0x23507). One pair gives a
// Link_On_Values, n > 1 pairs a Link_On_Values_N (key fields in one table, pointer fields in one
// table, else 0x81503; each pair checked); values that are not field arrays or arrays of
// different lengths give null.
smart_ptr<I_Link> MakeValueLinkFromProperties(I_Database* database, u32 id, const String& name,
                                              const I_PropertyContainer* properties, bool registered, bool temporary);

// What the stored item of a one-field link on values holds (LinkType 3, rows 101-107, 112, 113).
struct ValueLinkItem {
    String name;
    u32 id = 0;
    u32 leftTableID = 0;
    u32 rightTableID = 0;
    u16 keyFieldID = 0;
    u16 ptrFieldID = 0;
    EOnDeletion onDelete = kOnDelete_Restrict;
    EOnUpdate onUpdate = kOnUpdate_Restrict;
};

// The item's rows as the store keeps them (the item's id in the store).
ValueLinkItem ReadValueLinkItem(I_Schema* schema, u32 itemId);

// The link of a stored item, made as the schema loader makes it (the checks were made when it was
// created) and registered with its tables; null when a table or a field of the item is gone.
// The database's open calls it for every link item of LinkType 3 and registers the result.
smart_ptr<Link_On_Values> MakeValueLinkFromItem(I_Database* database, const ValueLinkItem& item);

}  // namespace brik
