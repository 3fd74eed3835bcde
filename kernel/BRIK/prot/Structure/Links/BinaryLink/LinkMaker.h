// Making links from property containers: the binary-link factory and the database's link maker.
#pragma once

#include "Properties/I_Property.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"

namespace brik {

class Database_imp;

// The binary kind the two side types and the order ask for, built (not created) with its
// settings from the container: "LeftTable", "RightTable" and "StorageType" required, "LeftType",
// "RightType", "OnDeletion" (3), "StorageKind" (0). An ordered One-One link raises 0x81540.
smart_ptr<Binary_Link_Imp> CreateBinaryLink(I_Database* database, u32 id, const String& name,
                                            const I_PropertyContainer* properties, bool temporary, bool ordered);

// "Link_" and the id, the id appended again while a table or a link has the name.
String MakeDefaultLinkName(I_Database* database, u32 id);

// The maker the database's CreateLink and the schema loader call (the caller holds the engine
// lock): the storage type settled and written back, the id drawn, the name completed, the kind
// made and registered in the database. Null, registering nothing, when the kind or the
// properties give no link. Links on values come from MakeValueLinkFromProperties.
smart_ptr<I_Link> MakeNewLink(Database_imp* database, const String& name, ELinkKind kind,
                              smart_ptr<I_PropertyContainer> properties, bool registered, bool temporary);

}  // namespace brik
