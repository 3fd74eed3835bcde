#include "Structure/Factories/KeyValueFactory.h"

#include "Structure/KeyValues/KeyValue_ForOwners.h"

namespace brik {

smart_ptr<I_KeyValue> CreateKeyValueForTable(I_Table* table, u32 id, const String& name, bool flag) {
    return MakeKeyValueForTable(table, id, name, flag);
}

smart_ptr<I_KeyValue> CreateKeyValueForLink(I_Link* link, u32 id, const String& name, bool flag) {
    return MakeKeyValueForLink(link, id, name, flag);
}

}  // namespace brik
