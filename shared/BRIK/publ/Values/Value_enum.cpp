#include "Values/Value_enum.h"

#include "Exceptions/Exceptions.h"
#include "Util_classes/NumberText.h"

namespace brik {

namespace {

constexpr u32 kErrBadEnumValue = 0x62509;

String TypeNameOf(I_Type_Enumerated* type) {
    smart_ptr<I_Type> face = QueryInterfacePtr<I_Type>(type, iid::I_Type);
    return face ? face->get_TypeName() : String();
}

[[noreturn]] void ThrowBadEnumValue(const String& what, I_Type_Enumerated* type) {
    String name = TypeNameOf(type);
    throw xValueError(kErrBadEnumValue, what.c_str(), name.c_str());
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

u16 GetEnumValueAsInt(const String& text, smart_ptr<I_Type_Enumerated> type) {
    if (type) {
        u16 n = type->get_IdentAsLong(text);
        if (n != 0) return n;
    }
    if (text.isEmpty() || text == u"0") return 0;
    u32 number = internal::ParseULongW(text.c_str(), static_cast<std::size_t>(text.length()));
    if (number == 0) ThrowBadEnumValue(text, type.get());
    if (number > 0xFFFF || !type || type->get_IdentAsString(static_cast<u16>(number)).isEmpty())
        ThrowBadEnumValue(String(ToUCharPtr(number).c_str(), -1), type.get());
    return static_cast<u16>(number);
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
        throw xFeatureError(0xA000, "Not enum8 or enum16");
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
        if (!type) throw xFeatureError(0xA000, "Not enum8 or enum16");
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
