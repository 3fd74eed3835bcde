#include "Nodes/Expressions/TypeDefs/ENode_TypeDef.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Streams/I_Stream.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr i32 kMaxIdentLength = 128;

bool IsValidIdent(const String* ident) {
    if (!ident) return false;
    const i32 n = ident->length();
    if (n < 1 || n > kMaxIdentLength) return false;
    const char16_t* units = ident->c_str();
    for (i32 i = 0; i < n; ++i) {
        switch (units[i]) {
            case u':':
            case u',':
            case u'"':
            case u'\\':
            case u'\'':
                return false;
            default:
                break;
        }
    }
    return true;
}

const char16_t* TextOf(const String* text) {
    const char16_t* units = text ? text->c_str() : nullptr;
    return units ? units : u"";
}

void PutSizes(I_OStream& out, const ENode_TypeDef& def) {
    PutNamedUIntIfSet(out, def.mLength, String("mLength"));
    PutNamedUIntIfSet(out, def.mPrecision, String("mPrecision"));
    PutNamedUIntIfSet(out, def.mScale, String("mScale"));
    PutNamedUIntIfSet(out, def.mTimeZone, String("mTimeZone"));
    PutNamedUIntIfSet(out, def.mArrayItemsCount, String("mArrayItemsCount"));
}

}  // namespace

ENode_TypeDef::ENode_TypeDef() : ENode(kNode_General) {}

ENode_TypeDef::ENode_TypeDef(const ENode_TypeDef& other)
    : I_Unknown(),
      ENode(other),
      mDataType(other.mDataType),
      mTypeName(other.mTypeName),
      mLength(other.mLength),
      mPrecision(other.mPrecision),
      mScale(other.mScale),
      mTimeZone(other.mTimeZone),
      mArrayItemsCount(other.mArrayItemsCount),
      mUserTypeName(other.mUserTypeName),
      mEnumWidth(other.mEnumWidth) {
    if (other.mAttributes) {
        NodeCloneRun run;
        NodeRegistry* general = GetNodeCloneRegistries()->get_General();
        if (auto* shared = general->FindAs<TypeDefList>(other.mAttributes.get())) {
            mAttributes = shared;
        } else {
            mAttributes = new TypeDefList(std::max<u32>(other.mAttributes->get_Count(), 1));
            general->Register(other.mAttributes.get(), mAttributes.get());
            for (ENode_TypeDef* attribute : *other.mAttributes) {
                mAttributes->AddItem(CloneShared(attribute).get());
            }
        }
    }
    CopyStringPtrArray(other.mEnumIdents.get(), mEnumIdents);
    CopyStringArray(other.mLocaleNames.get(), mLocaleNames);
    CopyStringPtrArrays(other.mLocaleIdents.get(), mLocaleIdents);
}

smart_ptr<I_Node> ENode_TypeDef::Clone() const { return smart_ptr<I_Node>(new ENode_TypeDef(*this)); }

i32 ENode_TypeDef::get_Level() { return kStable; }

smart_ptr<I_ENode> ENode_TypeDef::Preprocess_alg(Environment& env) {
    if (mDataType != static_cast<i32>(kTypeUserDefined)) return nullptr;
    smart_ptr<I_Type> type;
    if (env.mDatabase) type = env.mDatabase->get_Type(mUserTypeName);
    mBoundObject = smart_ptr<I_Unknown>(type.get());
    auto* enumerated =
        type && type->get_Category() == kTypeCategoryEnumerated
            ? QueryInterfaceAs<I_Type_Enumerated>(type.get(), iid::I_Type_Enumerated)
            : nullptr;
    if (!enumerated) throw xTypeError(ERR_TYPE_NOT_FOUND, TextOf(&mUserTypeName));
    switch (enumerated->get_MaxIdentCount()) {
        case 255:
            mDataType = static_cast<i32>(kTypeEnum8);
            break;
        case 65535:
            mDataType = static_cast<i32>(kTypeEnum16);
            break;
        default:
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
    }
    return nullptr;
}

void ENode_TypeDef::AddAttribute(smart_ptr<ENode_TypeDef> attribute) {
    if (!mAttributes) mAttributes = new TypeDefList(10);
    mAttributes->AddItem(attribute.get());
}

void ENode_TypeDef::AddLocaleIdents(const String& locale, smart_ptr<EnumIdents> identifiers) {
    if (locale.isEmpty()) {
        mEnumIdents = std::move(identifiers);
        return;
    }
    if (mLocaleNames && mLocaleNames->FindItem(locale) != 0) {
        throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_UNIQUE, TextOf(&locale), TextOf(&mTypeName));
    }
    if (!mLocaleNames) mLocaleNames = new ArrayOfClasses<String>(10);
    if (!mLocaleIdents) mLocaleIdents = new StringPtrArrays(10);
    mLocaleNames->AddItem(locale);
    mLocaleIdents->AddItem(identifiers.get());
}

void ENode_TypeDef::ValidateEnumIdents(smart_ptr<EnumIdents> identifiers) const {
    if (!identifiers) return;
    const u32 n = identifiers->get_Count();
    for (u32 i = 0; i < n; ++i) {
        const String* ident = (*identifiers)[i];
        if (!IsValidIdent(ident)) throw xValueError(ERR_ENUM_VALUE_INVALID, TextOf(ident), TextOf(&mTypeName));
        for (u32 j = 0; j < i; ++j) {
            const String* earlier = (*identifiers)[j];
            if (earlier && *earlier == *ident) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, TextOf(ident));
        }
    }
}

void ENode_TypeDef::Dump(I_OStream& out) const {
    PutIndentedLine(out, "ENode_TypeDef");
    if (mUserTypeName.isEmpty()) {
        PutIndentedLine(out, "PRDEFINED_TYPE");
        PutNamedUInt(out, static_cast<u32>(mDataType), "DataType");
        out.IndentRight();
        PutIndentedLine(out, mTypeName);
        PutSizes(out, *this);
        out.IndentLeft();
        return;
    }
    if (mEnumWidth != 0) {
        PutIndentedLine(out, "TYPE ENUM");
        out.IndentRight();
        if (mEnumIdents) {
            String joined;
            bool first = true;
            for (const String* ident : *mEnumIdents) {
                if (!first) joined += ", ";
                first = false;
                if (ident) joined += *ident;
            }
            PutIndentedLine(out, joined);
        }
        out.WriteIndent();
        PutDecimal(out, mEnumWidth);
        out.put('\n');
        out.IndentLeft();
        return;
    }
    PutIndentedLine(out, "USER_TYPE OR ATTRIBUTE of USER_TYPE");
    PutIndentedLine(out, mUserTypeName);
    PutNamedUInt(out, static_cast<u32>(mDataType), "DataType");
    PutSizes(out, *this);
    if (mExtraNode) mExtraNode->Dump(out);
    if (mAttributes) {
        for (ENode_TypeDef* attribute : *mAttributes) {
            out.IndentRight();
            if (attribute) attribute->Dump(out);
            out.WriteIndent();
            out.put('\n');
            out.put('\n');
            out.IndentLeft();
        }
    }
}

}  // namespace brik
