#include "Values/Value_enum.h"

#include "Exceptions/Exceptions.h"
#include "Util_classes/NumberText.h"

namespace brik {

namespace {

String TypeNameOf(I_Type_Enumerated* type) {
    smart_ptr<I_Type> face = QueryInterfacePtr<I_Type>(type, iid::I_Type);
    return face ? face->get_TypeName() : String();
}

[[noreturn]] void ThrowBadEnumValue(const String& what, I_Type_Enumerated* type) {
    String name = TypeNameOf(type);
    throw xValueError(ERR_ENUM_VALUE_INVALID, what.c_str(), name.c_str());
}

}  // namespace

namespace internal {

void NarrowUnits(const char16_t* source, int count, char* destination) {
    for (int i = 0; i < count; ++i) {
        char16_t u = source[i];
        destination[i] = u < 0x80 ? static_cast<char>(u) : '?';
    }
}

}  // namespace internal

void CheckValue(u16 number, smart_ptr<I_Type_Enumerated> type) {
    if (number == 0) return;
    if (type && !type->get_IdentAsString(number).isEmpty()) return;
    ThrowBadEnumValue(String(ToUCharPtr(static_cast<u32>(number)).c_str(), -1), type.get());
}

namespace {

String Decimal(u32 number) { return String(ToUCharPtr(number).c_str(), -1); }

// Steps shared by every reader: an identifier wins, then "" and "0" are 0, then a decimal number
// of an identifier. Numbers above 0xFFFF are refused, never cut to their low 16 bits (65538 would
// name identifier 2). fail(text) raises; it is called with the text or the number's digits.
template <class IdentAsLong, class IdentAsString, class Fail>
u16 ReadEnumNumber(const String& text, IdentAsLong identAsLong, IdentAsString identAsString, Fail fail) {
    const u16 n = identAsLong(text);
    if (n != 0) return n;
    if (text.isEmpty() || text == u"0") return 0;
    const u32 number = internal::ParseULongW(text.c_str(), static_cast<std::size_t>(text.length()));
    if (number == 0) fail(text);
    if (number > 0xFFFF || identAsString(static_cast<u16>(number)).isEmpty()) fail(Decimal(number));
    return static_cast<u16>(number);
}

}  // namespace

u16 GetEnumValueAsInt(const String& text, smart_ptr<I_Type_Enumerated> type) {
    I_Type_Enumerated* t = type.get();
    return ReadEnumNumber(
        text, [t](const String& s) { return t ? t->get_IdentAsLong(s) : u16(0); },
        [t](u16 n) { return t ? t->get_IdentAsString(n) : String(); },
        [t](const String& what) { ThrowBadEnumValue(what, t); });
}

u16 GetLocaleEnumValueAsInt(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type) {
    I_Type_Enumerated* t = type.get();
    return ReadEnumNumber(
        text, [t, &locale](const String& s) { return t ? t->get_LocaleIdentAsLong(locale, s) : u16(0); },
        [t, &locale](u16 n) { return t ? t->get_LocaleIdentAsString(locale, n) : String(); },
        [t](const String& what) { ThrowBadEnumValue(what, t); });
}

String GetEnumValueAsString(const String& text, smart_ptr<I_Type_Enumerated> type) {
    I_Type_Enumerated* t = type.get();
    if (t && t->get_IdentAsLong(text) != 0) return text;
    if (text.isEmpty() || text == u"0") return text;
    const u16 n = ReadEnumNumber(
        text, [](const String&) { return u16(0); },
        [t](u16 number) { return t ? t->get_IdentAsString(number) : String(); },
        [t, &text](const String&) {
            String name = TypeNameOf(t);
            throw xTypeError(ERR_TYPE_BAD_DEFAULT_VALUE, name.c_str(), text.c_str());
        });
    return t->get_IdentAsString(n);
}

String ConvertEnumValueTo(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type) {
    const u16 n = GetEnumValueAsInt(text, type);
    if (n == 0 || !type) return String();
    return type->get_LocaleIdentAsString(locale, n);
}

String ConvertEnumValueFrom(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type) {
    const u16 n = GetLocaleEnumValueAsInt(locale, text, type);
    if (n == 0 || !type) return String();
    return type->get_IdentAsString(n);
}

namespace internal {

I_Value* CreateValue_Enum(smart_ptr<I_Type_Enumerated> type, u16 flags, bool remote) {
    u16 max = type ? type->get_MaxIdentCount() : 0;
    I_Value* value = nullptr;
    bool nullable = (flags & 1) != 0;
    if (max == 255) {
        value = nullable ? static_cast<I_Value*>(new Value_enum8_null(type)) : new Value_enum8(type);
    } else if (max == 65535) {
        value = nullable ? static_cast<I_Value*>(new Value_enum16_null(type)) : new Value_enum16(type);
    } else {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
    }
    if (remote) value->put_IsRemote(true);
    return value;
}

}  // namespace internal

smart_ptr<I_Type_Enumerated> CreateEnumType(smart_ptr<I_Database> database, const String& name,
                                            smart_ptr<ArrayOfClasses<String>> identifiers,
                                            u16 maxIdentCount) {
    smart_ptr<I_Type> created = database->CreateType(name, kTypeCategoryEnumerated);
    try {
        smart_ptr<I_Type_Enumerated> type =
            QueryInterfacePtr<I_Type_Enumerated>(created.get(), iid::I_Type_Enumerated);
        if (!type) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
        type->put_MaxIdentCount(maxIdentCount);
        if (identifiers) {
            for (const String& ident : *identifiers) type->AddIdent(ident);
        }
        return type;
    } catch (...) {
        database->DropType(created);
        throw;
    }
}

}  // namespace brik
