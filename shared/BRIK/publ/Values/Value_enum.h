// Enumerated values: unsigned numbers of one or two bytes whose text form is an identifier
// of their enumerated type.
#pragma once

#include "Arrays/Array.h"
#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Strings/String.h"
#include "Values/Value_Numeric.h"

namespace brik {

// Raises xValueError 0x62509 unless number is 0 or names an identifier of the type.
void CheckValue(u16 number, smart_ptr<I_Type_Enumerated> type);
// The number an identifier text (or the decimal text of an identifier's number) stands for;
// empty text and "0" give 0; anything else raises xValueError 0x62509.
u16 GetEnumValueAsInt(const String& text, smart_ptr<I_Type_Enumerated> type);
// The same within the identifiers of a named locale of the type.
u16 GetLocaleEnumValueAsInt(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type);
// The identifier a text stands for: the text itself when it is an identifier, empty or "0";
// otherwise the identifier of its number. Failures are xTypeError 0x96510. The type answers
// identifiers by value, so this answers a copy.
String GetEnumValueAsString(const String& text, smart_ptr<I_Type_Enumerated> type);
// Default-locale text -> the identifier of the same number in locale, and back. "0" and an empty
// text give an empty identifier.
String ConvertEnumValueTo(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type);
String ConvertEnumValueFrom(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type);

// The operation enumerated values add after those of I_Value.
class ValueEnumFace {
  public:
    virtual ~ValueEnumFace() = default;
    // A new reference to the value's type.
    virtual smart_ptr<I_Type_Enumerated> get_EnumType() const = 0;
};

namespace internal {
// Narrows UTF-16 units to 8-bit text unit by unit ('?' for what is not ASCII).
void NarrowUnits(const char16_t* source, int count, char* destination);
}  // namespace internal

template <u32 kStorageType, class Policy, u32 kOwnType>
class Value_enum : public Value_Numeric<kStorageType, vcUInteger, Policy>, public ValueEnumFace {
    using Base = Value_Numeric<kStorageType, vcUInteger, Policy>;

  public:
    using T = typename Policy::value_type;

    explicit Value_enum(smart_ptr<I_Type_Enumerated> type)
        : mType(std::move(type)), mTypeFace(QueryInterfacePtr<I_Type>(mType.get(), iid::I_Type)) {
        if (mTypeFace && mType) {
            String def = mTypeFace->get_DefaultValue();
            if (!def.isEmpty()) this->mValue = static_cast<T>(mType->get_IdentAsLong(def));
        }
    }
    Value_enum(const Value_enum& other) : Base(other), ValueEnumFace(), mType(other.mType), mTypeFace(other.mTypeFace) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override {
        Value_enum* p = withValue ? new Value_enum(*this) : new Value_enum(mType);
        smart_ptr<I_Value> result(p);
        if (!withValue) p->put_IsNull(true);
        p->put_IsRemote(this->get_IsRemote());
        return result;
    }

    u32 get_Type() const override { return kOwnType; }
    VALUE_CATEGORY get_Category() const override { return vcEnum; }
    String get_TypeString(const char* const = nullptr) const override {
        return mTypeFace ? mTypeFace->get_TypeName() : TypeCode2String(kOwnType);
    }
    u32 get_MaxChars() const override { return mTypeFace ? mTypeFace->get_MaxChars() : 0; }
    u32 get_Length() const override {
        if (this->get_IsNull() || this->mValue == 0) return 0;
        return static_cast<u32>(Ident().length());
    }

    smart_ptr<I_Type_Enumerated> get_EnumType() const override { return mType; }

    // Numbers: checked against the type before they are stored.
    void put_Boolean(bool v) override { PutNumber(v ? 1 : 0); }
    void put_Byte(u8 v) override { PutNumber(v); }
    void put_Short(i16 v) override { PutNumber(static_cast<u16>(v)); }
    void put_UShort(u16 v) override { PutNumber(v); }
    void put_Medium(i32 v) override { PutNumber(static_cast<u16>(v)); }
    void put_Long(i32 v) override { PutNumber(static_cast<u16>(v)); }
    void put_ULong(u32 v) override { PutNumber(static_cast<u16>(v)); }
    void put_LLong(i64 v) override { PutNumber(static_cast<u16>(v)); }
    void put_ULLong(u64 v) override { PutNumber(static_cast<u16>(v)); }
    void put_Float(float v) override { PutNumber(static_cast<u16>(internal::TruncToI32(v))); }
    void put_Double(double v) override { PutNumber(static_cast<u16>(internal::TruncToI32(v))); }

    // Text in: the identifier's number.
    void put_String(const String& text) override {
        this->put_IsNull(false);
        this->mValue = static_cast<T>(GetEnumValueAsInt(text, mType));
    }
    void put_String(const char* b, const char* e = nullptr) override {
        String text = b ? String(b, e ? static_cast<int>(e - b) : -1) : String();
        put_String(text);
    }
    void put_String(const char16_t* b, const char16_t* e = nullptr) override {
        String text = b ? (e ? String(b, e) : String(b, -1)) : String();
        put_String(text);
    }

    // Text out: the identifier.
    char* get_String(char* buffer, int maxChars) const override {
        if (!buffer) return nullptr;
        if (maxChars == 0) return buffer;
        if (this->get_IsNull() || this->mValue == 0) {
            *buffer = 0;
            return buffer;
        }
        String ident = Ident();
        int n = Cut(ident.length(), maxChars);
        internal::NarrowUnits(ident.c_str(), n, buffer);
        buffer[n] = 0;
        return buffer + n;
    }
    char16_t* get_String(char16_t* buffer, int maxChars) const override {
        if (!buffer) return nullptr;
        if (maxChars == 0) return buffer;
        if (this->get_IsNull() || this->mValue == 0) {
            *buffer = 0;
            return buffer;
        }
        String ident = Ident();
        int n = Cut(ident.length(), maxChars);
        const char16_t* units = ident.c_str();
        for (int i = 0; i < n; ++i) buffer[i] = units[i];
        buffer[n] = 0;
        return buffer + n;
    }
    String get_String(int maxChars = -1) const override {
        if (maxChars == 0) return String();
        if (this->get_IsNull()) return String::sEmpty();
        String ident = Ident();
        if (maxChars > 0 && maxChars < ident.length()) return ident.left(maxChars);
        return ident;
    }

    void Init() override {}
    void Increment() override {}

  protected:
    String Ident() const {
        return mType && this->mValue != 0 ? mType->get_IdentAsString(static_cast<u16>(this->mValue))
                                          : String();
    }
    static int Cut(int length, int maxChars) { return maxChars < 0 || maxChars >= length ? length : maxChars; }
    void PutNumber(u16 n) {
        this->put_IsNull(false);
        CheckValue(n, mType);
        this->mValue = static_cast<T>(n);
    }

    smart_ptr<I_Type_Enumerated> mType;
    smart_ptr<I_Type> mTypeFace;
};

template <u32 kStorageType, class Policy, u32 kOwnType>
class Value_enum_null : public Value_enum<kStorageType, Policy, kOwnType>, public policyNullable<Policy> {
    using Base = Value_enum<kStorageType, Policy, kOwnType>;
    using Nullable = policyNullable<Policy>;

  public:
    // NULL unless the type's default names an identifier.
    explicit Value_enum_null(smart_ptr<I_Type_Enumerated> type) : Base(std::move(type)) {
        this->mIsNull = this->mValue == 0;
    }
    Value_enum_null(const Value_enum_null& other) : Base(other), Nullable() { this->mIsNull = other.mIsNull; }

    smart_ptr<I_Value> Clone(bool withValue = true) const override {
        Value_enum_null* p = withValue ? new Value_enum_null(*this) : new Value_enum_null(this->mType);
        smart_ptr<I_Value> result(p);
        if (!withValue) p->put_IsNull(true);
        p->put_IsRemote(this->get_IsRemote());
        return result;
    }

    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return Nullable::get_IsNull(); }
    void put_IsNull(bool isNull) override { Nullable::put_IsNull(&this->mValue, isNull); }
};

using Value_enum8 = Value_enum<kTypeByte, policyInPlace<type_traits<u8>>, kTypeEnum8>;
using Value_enum16 = Value_enum<kTypeUShort, policyInPlace<type_traits<u16>>, kTypeEnum16>;
using Value_enum8_null = Value_enum_null<kTypeByte, policyInPlace<type_traits<u8>>, kTypeEnum8>;
using Value_enum16_null = Value_enum_null<kTypeUShort, policyInPlace<type_traits<u16>>, kTypeEnum16>;

namespace internal {
// A value of the enumerated type (Enum8 for a maximum of 255, Enum16 for 65535); any other
// maximum raises xFeatureError 0xA000 "Not enum8 or enum16".
I_Value* CreateValue_Enum(smart_ptr<I_Type_Enumerated> type, u16 flags, bool remote);
}  // namespace internal

// Creates the type in the database and fills it; on failure the half-made type is dropped.
smart_ptr<I_Type_Enumerated> CreateEnumType(smart_ptr<I_Database> database, const String& name,
                                            smart_ptr<ArrayOfClasses<String>> identifiers,
                                            u16 maxIdentCount);

}  // namespace brik
