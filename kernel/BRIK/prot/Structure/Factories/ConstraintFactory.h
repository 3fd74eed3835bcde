// The constraint factory: the constraint of a kind built from its properties, added to its table.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_Link.h"
#include "Properties/I_Property.h"
#include "Strings/String.h"

namespace brik {

struct I_Constraint;
struct I_Database;
struct I_Table;

// Kinds 0 primary key, 1 unique, 2 check, 3 foreign key, 4 index; any other kind makes nothing
// (null). A made constraint is already added to the table (not yet checked against its records).
// Runs under the engine lock.
smart_ptr<I_Constraint> CreateConstraint(I_Table* table, const String& name, u32 kind, i32 level, bool temporary,
                                         const I_PropertyContainer* properties);

// A foreign key's link: the key table's database makes a link of the kind from the properties.
// The default reaches the database class's link maker; another database object raises
// xFeatureError 0xA000 "Link from properties". Null brings the default back (tests install a link
// of their own).
using LinkFromPropertiesFn = smart_ptr<I_Link> (*)(I_Database* database, const String& name, ELinkKind kind,
                                                    smart_ptr<I_PropertyContainer> properties, bool registered,
                                                    bool temporary);
void SetLinkFromPropertiesMaker(LinkFromPropertiesFn maker);

// Installs CreateConstraint as the tables' constraint maker (Services/Seams/ConstraintFactory.h).
void InstallConstraintFactory();

}  // namespace brik
