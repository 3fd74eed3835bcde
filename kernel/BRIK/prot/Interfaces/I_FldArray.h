// The face array fields answer (interface 611): their items' value type and dimension. No field
// class answers it yet; the array fields implement it when they exist, and until then every field
// is refused where an array field is required.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/InterfaceIds.h"
#include "Base/Types.h"

namespace brik {

struct I_FldArray : public I_Unknown {
    virtual u32 get_ItemsType() const = 0;
    virtual u32 get_DimSize() const = 0;
};

}  // namespace brik
