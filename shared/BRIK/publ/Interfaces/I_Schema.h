// The schema store of a database: the rows that persist its schema objects and their properties.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

class String;
struct I_SchemaStorable;

struct I_Schema : public I_Unknown {
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    // A property of an object by its numeric id; found tells whether the object has it.
    virtual u32 GetIntProperty(I_SchemaStorable* object, i32 property, bool* found) = 0;
    virtual String GetStringProperty(I_SchemaStorable* object, i32 property, bool* found) = 0;
    virtual void PutIntProperty(I_SchemaStorable* object, i32 property, u32 value) = 0;
    virtual void PutStringProperty(I_SchemaStorable* object, i32 property, const String& value) = 0;
    virtual void RemoveProperty(I_SchemaStorable* object, i32 property) = 0;
};

}  // namespace brik
