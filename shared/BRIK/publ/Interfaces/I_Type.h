// A named schema type of a database (enumerations and other user types).
#pragma once

#include "Base/I_Unknown.h"
#include "Exceptions/Exceptions.h"

namespace brik {

class String;

struct I_Type : public I_Unknown {
    virtual String get_TypeName() const = 0;
    // A character count kept by the type.
    virtual u32 get_MaxChars() const = 0;
    // The default as text; empty when there is none.
    virtual String get_DefaultValue() const = 0;

    // The kind of type (kTypeCategoryEnumerated, 11, for enumerations).
    virtual u32 get_Category() const { throw xFeatureError(0xA000, "I_Type::get_Category"); }
};

}  // namespace brik
