// The link factories: binary links of every power from a property container, links on values
// (foreign-key style) with the checks that the pointer field can point to the key field and that
// the existing rows agree, and links on a predicate.
#pragma once

#include "Properties/I_Property.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure/Links/LinkOnValues/LinkOnValuesMaker.h"

namespace brik {

struct I_ENode;

// "LeftTable", "RightTable" (0x23507 "LeftTable and(or) RightTable") and "StorageType" (0x23507)
// required; null, raising nothing, when a table property holds no table. Outside a schema load and
// for a link that is not temporary, the tables' kinds are checked (0x81536, 0x81538). An ordered
// one-to-one link is 0x81540. "StorageType" and "OnDeletion" pass to the link unchanged.
smart_ptr<Binary_Link_Imp> CreateBinaryLinkByProperties(I_Database* database, u32 id, const String& name,
                                                        const I_PropertyContainer* properties, bool temporary,
                                                        bool ordered);

// The field checks of a link on values (skipped for a temporary link) and, when the pointer table
// has records, the existing-row check (0x81524 naming the pointer field, the record, the key field).
void CheckLinkOnValuesFields(I_Field* keyField, I_Field* ptrField, u32 onDelete, u32 onUpdate, bool temporary);

// Both fields made indexed (they stay so), then every pointer value looked up among the keys.
void CheckExistingPointers(I_Field* keyField, I_Field* ptrField);

// The link (not yet referenced): the links' own maker (MakeLinkOnValues), which outside a schema load
// checks the fields (CheckLinkOnValuesFields, installed below), the name (0x81507, taken names) and
// the tables' kinds first.
smart_ptr<I_Link> CreateLinkOnValues(I_Database* database, u32 id, const String& name, I_Field* keyField,
                                     I_Field* ptrField, u32 onDelete, u32 onUpdate, bool registered, bool temporary);

// Links on a predicate are not built yet: after the name checks, xFeatureError 0xA000 "Link on predicate".
smart_ptr<I_Link> CreateLinkOnPredicate(I_Database* database, u32 id, const String& name, I_Table* leftTable,
                                        I_Table* rightTable, smart_ptr<I_ENode> predicate);

// Installs CheckLinkOnValuesFields as the check every new link on values runs
// (Services/Seams/ValueLinkChecks.h); the kernel start calls it.
void InstallLinkFactoryChecks();

}  // namespace brik
