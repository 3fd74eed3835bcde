// An enumerated type: identifiers numbered from 1 in the order they were added; 0 is none.
// The object also answers I_Type (id 2004).
#pragma once

#include "Base/I_Unknown.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {

class String;

struct I_Type_Enumerated : public I_Unknown {
    // 255 for an enumeration kept in one byte, 65535 for one kept in two.
    virtual u16 get_MaxIdentCount() const = 0;
    virtual void put_MaxIdentCount(u16 count) = 0;
    virtual u16 get_IdentCount() const = 0;
    // Empty for 0 and for numbers past the last identifier.
    virtual String get_IdentAsString(u16 number) const = 0;
    // 0 when the text names no identifier.
    virtual u16 get_IdentAsLong(const String& ident) const = 0;
    virtual void AddIdent(const String& ident) = 0;

    // The same within the identifiers of a named locale; the type's default locale has no name here.
    virtual u16 get_LocaleIdentAsLong(const String& locale, const String& ident) const {
        (void)locale;
        (void)ident;
        throw xFeatureError(0xA000, "I_Type_Enumerated::get_LocaleIdentAsLong");
    }
    virtual String get_LocaleIdentAsString(const String& locale, u16 number) const {
        (void)locale;
        (void)number;
        throw xFeatureError(0xA000, "I_Type_Enumerated::get_LocaleIdentAsString");
    }
};

}  // namespace brik
