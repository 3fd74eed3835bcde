#include "Base/I_Unknown.h"

namespace brik {

void* InterfaceTableQueryInterface(void const* object, INTERFACE_ITEM const* table, u32 id) {
    char const* base = static_cast<char const*>(object);
    if (id == iid::I_Unknown) return const_cast<char*>(base + table[0].offset);
    for (INTERFACE_ITEM const* row = table; row->id != 0; ++row) {
        if (row->id == id) return const_cast<char*>(base + row->offset);
    }
    return nullptr;
}

}  // namespace brik
