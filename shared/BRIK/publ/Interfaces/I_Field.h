// A field of a table as the foundation sees it.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"

namespace brik {

struct I_Value;

struct I_Field : public I_Unknown {
    // The value type code of the field.
    virtual u32 get_Type() const = 0;
    // The field's current value object; the field keeps it and the caller shares it.
    virtual smart_ptr<I_Value> get_Value() const = 0;
    // Reads the stored value of record recID into value (a value of the field's type), or raises the
    // field's errors. The hash index checks its collisions with it.
    virtual void ReadValue(REC_ID recID, I_Value* value) const {
        (void)recID;
        (void)value;
        throw xFeatureError(0xA000, "I_Field::ReadValue");
    }
};

}  // namespace brik
