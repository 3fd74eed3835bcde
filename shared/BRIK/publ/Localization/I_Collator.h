// Collation of UTF-16 text for one locale. Not reference-counted: owned by deletion.
#pragma once

#include "Base/Types.h"

namespace brik {

// Collation attributes, numbered as ICU numbers them.
enum ECollationAttribute : i32 {
    kFrenchCollation = 0,
    kAlternateHandling = 1,
    kCaseFirst = 2,
    kCaseLevel = 3,
    kNormalizationMode = 4,
    kStrength = 5,
    kHiraganaQuaternaryMode = 6,
    kNumericCollation = 7,
    kCollationAttributeCount = 8
};

struct I_Collator {
    virtual ~I_Collator() = default;

    virtual i32 get_Attribute(i32 attribute, i32& error) const = 0;
    virtual void put_Attribute(i32 attribute, i32 value, i32& error) = 0;
    // -1, 0 or 1. Lengths -1 mean zero-terminated.
    virtual i32 Compare(const char16_t* a, i32 aLength, const char16_t* b, i32 bLength,
                        i32& error) const = 0;
    // First match of pattern in text, or null.
    virtual const char16_t* Find(const char16_t* text, i32 textLength, const char16_t* pattern,
                                 i32 patternLength, i32& error) const = 0;
    // Same object, or the same eight attributes and the same rules.
    virtual bool IsEqual(const I_Collator* other) const = 0;
    // The implementation's own handle.
    virtual void* get_Handle() const = 0;
};

}  // namespace brik
