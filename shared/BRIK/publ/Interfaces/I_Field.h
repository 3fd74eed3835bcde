// A field of a table as the foundation sees it.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_Value;

struct I_Field : public I_Unknown {
    // The value type code of the field.
    virtual u32 get_Type() const = 0;
    // The field's current value object; the field keeps it and the caller shares it.
    virtual smart_ptr<I_Value> get_Value() const = 0;
};

}  // namespace brik
