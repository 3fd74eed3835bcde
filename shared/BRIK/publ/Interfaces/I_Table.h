// A table as the foundation sees it: it makes fields and lists them.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"

namespace brik {

class String;
struct I_Field;
struct I_PropertyContainer;

struct I_Table : public I_Unknown {
    // Adds a field of the value type with the flags and properties (null: none) and answers it.
    virtual smart_ptr<I_Field> CreateField(const String& name, u32 type, u16 flags,
                                           smart_ptr<I_PropertyContainer> properties) = 0;
    // 1-based position.
    virtual smart_ptr<I_Field> get_Field(u16 index) const = 0;
    virtual u16 get_FieldCount() const = 0;
    virtual const String& get_Name() const { throw xFeatureError(0xA000, "I_Table::get_Name"); }
};

}  // namespace brik
