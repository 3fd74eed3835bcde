// A locale: its name, its collators and case mapping. Not reference-counted: owned by deletion.
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Collator;

struct I_Locale {
    virtual ~I_Locale() = default;

    virtual const char* get_Name() const = 0;
    // A new collator for this locale (the caller deletes it), or null when none can be made.
    virtual I_Collator* CreateCollator() const = 0;
    // Case mapping; answers the result length (more than capacity: the length needed).
    virtual i32 ToLower(char16_t* destination, i32 capacity, const char16_t* source, i32 length,
                        i32& error) const = 0;
    virtual i32 ToUpper(char16_t* destination, i32 capacity, const char16_t* source, i32 length,
                        i32& error) const = 0;
};

}  // namespace brik
