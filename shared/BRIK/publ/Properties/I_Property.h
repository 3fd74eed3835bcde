// Named, typed options and the ordered containers that carry them to factories.
#pragma once

#include "Base/smart_ptr.h"
#include "Strings/String.h"

namespace brik {

enum PROPERTY_TYPE : u32 {
    kPropertyBoolean = 0,
    kPropertyLong = 1,
    kPropertyString = 2,
    kPropertyCollection = 3,
    kPropertyUnused = 4,  // no class: CreateProperty gives null
    kPropertyIUnknown = 5,
    kPropertyMethod = 6
};

struct I_PropertyContainer;

struct I_Property : public I_Unknown {
    virtual smart_ptr<I_Property> Clone() const = 0;
    virtual PROPERTY_TYPE get_Type() const = 0;
    virtual const String& get_Name() const = 0;
    virtual bool get_Boolean() const = 0;
    virtual void put_Boolean(bool value) = 0;
    virtual i32 get_Long() const = 0;
    virtual void put_Long(i32 value) = 0;
    virtual const String& get_String() const = 0;
    virtual void put_String(const String& value) = 0;
    virtual void put_String(const char16_t* value) = 0;
    virtual smart_ptr<I_Unknown> get_I_Unknown() const = 0;
    virtual void put_I_Unknown(smart_ptr<I_Unknown> value) = 0;
    virtual smart_ptr<I_PropertyContainer> get_Collection() const = 0;
    virtual void put_Collection(smart_ptr<I_PropertyContainer> value) = 0;
};

struct I_PropertyContainer : public I_Unknown {
    virtual u32 get_Count() const = 0;
    // By name, without regard to case; null when there is none.
    virtual smart_ptr<I_Property> get_Property(const String& name) const = 0;
    virtual smart_ptr<I_Property> get_Property(const char16_t* name) const = 0;
    // Counted from 1; null for 0 or above the count.
    virtual smart_ptr<I_Property> get_Property(u32 index) const = 0;
    // Replaces a property of the same name in place, else appends.
    virtual void Add(smart_ptr<I_Property> property) = 0;
    virtual void Remove(const String& name) = 0;
    virtual void Remove(const char16_t* name) = 0;
    virtual void Remove(smart_ptr<I_Property> property) = 0;
    virtual void Clear() = 0;
};

}  // namespace brik
