#include "Structure/Fields/ZField_Numeric.h"

#include "IndexFactory/CreateIndex.h"

namespace brik {

u32 ZByte::GetIndexKind(bool forceNotUnique) const {
    if (forceNotUnique) return kIndexKind_Byte;
    return get_Unique() ? kIndexKind_Unique : kIndexKind_Byte;
}

}  // namespace brik
