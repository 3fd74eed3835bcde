#include "Structure/Fields/FieldFactory.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Properties/Properties.h"
#include "Services/Seams/FieldCloning.h"
#include "Strings/String.h"
#include "Strings/TextHooks.h"
#include "Structure/Fields/ZField_Approx.h"
#include "Structure/Fields/ZField_Binary.h"
#include "Structure/Fields/ZField_BinaryEx.h"
#include "Structure/Fields/ZField_Blob.h"
#include "Structure/Fields/ZField_Boolean.h"
#include "Structure/Fields/ZField_DateTime.h"
#include "Structure/Fields/ZField_Enum.h"
#include "Structure/Fields/ZField_Text.h"
#include "Structure/Fields/ZField_Numeric.h"
#include "Structure/Fields/ZField_ObjectPtr.h"
#include "Structure/Fields/ZField_Picture.h"
#include "Structure/Fields/ZField_VarChar.h"
#include "Structure/Fields/ZRecID_ZOID.h"
#include "Interfaces/I_TableEx.h"
#include "Values/Array/Value_Array.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

constexpr u16 kIdentityFlag = 0x0040;
constexpr i32 kMaxFieldNameLength = 128;

using FieldMaker = smart_ptr<I_FieldEx> (*)(const String& name);

template <class Class>
smart_ptr<I_FieldEx> Make(const String& name) {
    return smart_ptr<I_FieldEx>(new Class(name));
}

struct FieldClassRow {
    u32 type;
    const char* className;
    // Null: the class is not built yet.
    FieldMaker make;
};

// One class per value type; the storage FinishCreate builds for the code tells Short from UShort
// and Decimal from Double. Settings made at birth: VarChar and VarBinary a maximum length of 2044,
// Picture a quality of 50, Variant not compressed, Array item type Long with 20 items, ObjectPtr an
// empty link part and a plug-in data object of its own.
const FieldClassRow kFieldClasses[] = {
    {2, "ZBoolean", &Make<ZBoolean>},
    {3, "ZByte", &Make<ZByte>},
    {4, "ZField_Numeric_imp", &Make<ZField_Numeric_imp>},
    {5, "ZField_Numeric_imp", &Make<ZField_Numeric_imp>},
    {6, "ZMedium", &Make<ZMedium>},
    {7, "ZUMedium", &Make<ZUMedium>},
    {8, "ZLong", &Make<ZLong>},
    {9, "ZULong", &Make<ZULong>},
    {10, "ZLLong", &Make<ZLLong>},
    {11, "ZULLong", &Make<ZULLong>},
    {12, "ZFloat", &Make<ZFloat>},
    {13, "ZDouble", &Make<ZDouble>},
    {15, "ZDouble", &Make<ZDouble>},
    {16, "ZDate", &Make<ZDate>},
    {17, "ZTime", &Make<ZTime>},
    {18, "ZDateTime", &Make<ZDateTime>},
    {19, "ZString", &Make<ZString>},
    {20, "ZVarChar", &Make<ZVarChar>},
    {21, "ZFixedBinary", &Make<ZFixedBinary>},
    {22, "ZVarBinary", &Make<ZVarBinary>},
    {23, "ZBlob", &Make<ZBlob>},
    {24, "ZText", &Make<ZText>},
    {25, "ZPicture", &Make<ZPicture>},
    {28, "ZRecID", &Make<ZRecID>},
    {29, "ZOID", &Make<ZOID>},
    {30, "ZObjectPtr", &Make<ZObjectPtr>},
    {33, "ZEnum8", &Make<ZEnum8>},
    {34, "ZEnum16", &Make<ZEnum16>},
    {37, "ZMoney", &Make<ZMoney>},
    {38, "ZVariant", &Make<ZVariant>},
    {39, "ZArray", &Make<ZArray>},
    {40, "ZJSON", &Make<ZJSON>},
    {41, "ZJSONB", &Make<ZJSONB>},
};

const FieldClassRow* FindClassRow(u32 type) {
    for (const FieldClassRow& row : kFieldClasses)
        if (row.type == type) return &row;
    return nullptr;
}

[[noreturn]] void ThrowWrongType(const String& name, u32 type) {
    throw xFieldError(ERR_FIELD_WRONG_TYPE, name.c_str(), TypeCode2String(type, "en_US").c_str());
}

// The type error of a missing enumeration or array item type names no type.
[[noreturn]] void ThrowTypeNotFound() { throw xTypeError(ERR_TYPE_NOT_FOUND, u""); }

bool IsIdentityType(u32 type) { return type >= 6 && type <= 11; }

void CheckIdentity(const String& name, u32 type, smart_ptr<I_PropertyContainer>& properties) {
    if (!IsIdentityType(type)) ThrowWrongType(name, type);
    if (properties && (properties->get_Property(u"METHOD_TEXT") || properties->get_Property(u"METHOD_TREE")))
        throw xFieldError(ERR_FIELD_CANT_BE_METHOD, name.c_str());
    if (!properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"RecID")));
}

void CheckEnumType(const String& name, u32 type, I_PropertyContainer* properties) {
    smart_ptr<I_Property> property = properties ? properties->get_Property(u"EnumType") : nullptr;
    // A property of another kind holds no type object either.
    smart_ptr<I_Unknown> object =
        property && property->get_Type() == kPropertyIUnknown ? property->get_I_Unknown() : nullptr;
    auto* enumerated = QueryInterfaceAs<I_Type_Enumerated>(object.get(), iid::I_Type_Enumerated);
    if (!enumerated) ThrowTypeNotFound();
    const u16 maximum = enumerated->get_MaxIdentCount();
    if ((type == kTypeEnum16 && maximum == 255) || (type == kTypeEnum8 && maximum == 65535)) ThrowWrongType(name, type);
}

void CheckArrayProperties(I_PropertyContainer* properties) {
    smart_ptr<I_Property> itemType = properties ? properties->get_Property(u"arrayitemtype") : nullptr;
    if (!itemType) ThrowTypeNotFound();
    CheckSupportedArrayTypes(static_cast<u32>(itemType->get_Long()));
    smart_ptr<I_Property> itemCount = properties->get_Property(u"arrayitemcount");
    if (!itemCount) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Zero ArrayItemCount");
    CheckSupportedArraySize(static_cast<u32>(itemCount->get_Long()));
}

}  // namespace

void CheckFieldNameForm(const String& name) {
    const char16_t* text = name.c_str();
    const i32 length = text ? zaz_strlen(text) : 0;
    bool good = length > 0 && length <= kMaxFieldNameLength;
    if (good) {
        // A first character outside the basic plane is judged whole.
        i32 c = text[0];
        if (length > 1 && c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
        good = c == u'_' || zaz_isalpha(c) || zaz_isdigit(c);
    }
    if (!good) throw xFieldError(ERR_FIELD_BAD_NAME, text ? text : u"");
}

smart_ptr<I_FieldEx> NewFieldOfType(const String& name, u32 type) {
    CheckFieldNameForm(name);
    const FieldClassRow* row = FindClassRow(type);
    if (!row) ThrowWrongType(name, type);
    if (!row->make) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, row->className);
    return row->make(name);
}

smart_ptr<I_FieldEx> NewFieldLike(I_Field* source, I_Table* table) {
    if (!source) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field to clone");
    u32 type = source->get_Type();
    if (type == kTypeRecID || type == kTypeObjectPtr) type = kTypeULong;
    else if (type == kTypeOID) type = kTypeLLong;
    smart_ptr<I_FieldEx> field = NewFieldOfType(source->get_Name(), type);
    InitClonedField(field.get(), source, table);
    return field;
}

smart_ptr<I_FieldEx> CreateFieldByType(I_Table* table, const String& name, u32 type, u16 flags,
                                       smart_ptr<I_PropertyContainer>& properties) {
    auto* tableEx = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx);
    // Uniqueness first: a duplicate is reported as such even when its name is malformed too.
    if (tableEx && tableEx->FindFieldByName(name)) throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, name.c_str());
    if (flags & kIdentityFlag) CheckIdentity(name, type, properties);
    if (type == kTypeEnum8 || type == kTypeEnum16) CheckEnumType(name, type, properties.get());
    if (type == kTypeArray) CheckArrayProperties(properties.get());
    smart_ptr<I_FieldEx> field = NewFieldOfType(name, type);
    if (tableEx) tableEx->AdoptFieldEncryption(field.get());
    field->FinishCreate(table, type, flags, properties);
    return field;
}

}  // namespace brik
