// The face of a variant value: one inner value of any kind.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Values/I_Value.h"

namespace brik {

struct I_ValueVariant : public I_Unknown {
    // 0 when there is no inner value.
    virtual u32 get_VariantValueType() = 0;
    // A new value holding a copy of the inner value, or null.
    virtual smart_ptr<I_Value> get_VariantValue() = 0;
    // Stores a copy of value.
    virtual void put_VariantValue(smart_ptr<const I_Value> value) = 0;
};

}  // namespace brik
