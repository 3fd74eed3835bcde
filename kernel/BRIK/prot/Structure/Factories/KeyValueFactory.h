// The key-value stores that belong to a table or to a binary link.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_KeyValue.h"
#include "Strings/String.h"

namespace brik {

struct I_Link;
struct I_Table;

// Owner kind 19, key (ULong record, VarChar name); a system table raises xFeatureError 0xA000
// "KeyValue for system table". The id is drawn by the owner; the flag goes to the store.
smart_ptr<I_KeyValue> CreateKeyValueForTable(I_Table* table, u32 id, const String& name, bool flag);

// Owner kind 20, key (ULong, ULong, VarChar) over the link's database; a link that is not a plain
// binary link raises 0xA000 "KeyValue for not BinaryLink", a system link "KeyValue for system link".
smart_ptr<I_KeyValue> CreateKeyValueForLink(I_Link* link, u32 id, const String& name, bool flag);

}  // namespace brik
