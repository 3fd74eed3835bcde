// An enumerated type: identifiers numbered from 1 in the order they were added; 0 is none.
// The object also answers I_Type (id 2004).
#pragma once

#include "Arrays/Array.h"
#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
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
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type_Enumerated::get_LocaleIdentAsLong");
    }
    virtual String get_LocaleIdentAsString(const String& locale, u16 number) const {
        (void)locale;
        (void)number;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type_Enumerated::get_LocaleIdentAsString");
    }
    // Translated lists: one per locale besides the default one ("en"), as long as the default list.
    // The locale names in sorted order; null when there is none.
    virtual smart_ptr<ArrayOfClasses<String>> get_LocaleList() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type_Enumerated::get_LocaleList");
    }
    virtual smart_ptr<ArrayOfClasses<String>> get_IdentList() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type_Enumerated::get_IdentList");
    }
    // The default list for an unknown locale.
    virtual smart_ptr<ArrayOfClasses<String>> get_LocaleIdentList(const String& locale) const {
        (void)locale;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type_Enumerated::get_LocaleIdentList");
    }
    // All or none.
    virtual void AddIdents(const ArrayOfClasses<String>* idents) {
        (void)idents;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type_Enumerated::AddIdents");
    }
    virtual void AddLocale(const String& locale, const ArrayOfClasses<String>* idents) {
        (void)locale;
        (void)idents;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type_Enumerated::AddLocale");
    }
    virtual void DropLocale(const String& locale) {
        (void)locale;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type_Enumerated::DropLocale");
    }
    // Renames in place: the number stays.
    virtual void ChangeIdent(const String& oldIdent, const String& newIdent) {
        (void)oldIdent;
        (void)newIdent;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type_Enumerated::ChangeIdent");
    }
    virtual void ChangeLocaleIdent(const String& locale, const String& oldIdent, const String& newIdent) {
        (void)locale;
        (void)oldIdent;
        (void)newIdent;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type_Enumerated::ChangeLocaleIdent");
    }
};


}  // namespace brik
