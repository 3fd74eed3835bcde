// A named generator of 64-bit numbers of a database (interface 1957).
#pragma once

#include <optional>

#include "Base/I_Unknown.h"
#include "Strings/String.h"

namespace brik {

struct I_Sequence : public I_Unknown {
    virtual u32 get_ID() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual bool get_IsAutoDropped() const = 0;
    virtual i64 get_MinValue() const = 0;
    virtual i64 get_MaxValue() const = 0;
    virtual i64 get_StartValue() const = 0;
    virtual i64 get_IncrementValue() const = 0;
    virtual String get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    // The number last handed to the calling client (to anybody when the thread has no client).
    virtual std::optional<i64> get_LastValue() const = 0;
    virtual std::optional<i64> get_LastValueGlobal() const = 0;
    // The next number to hand out.
    virtual i64 get_Value() const = 0;
    virtual void put_Value(i64 value) = 0;
    virtual bool get_IsCycled() const = 0;
    virtual void put_IsCycled(bool cycled) = 0;
    virtual void put_Range(i64 minimum, i64 maximum, i64 increment, i64 start) = 0;
    virtual i64 NextValue() = 0;
    virtual void ForgetClient(u64 clientId) = 0;
};

}  // namespace brik
