// Values whose content is one machine number: booleans, integers of every width, object
// pointers, and the base of the float, double, date, time and money classes.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Base/I_Unknown.h"
#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Exceptions/IgnoredErrors.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"
#include "Strings/String.h"
#include "Values/I_Value.h"
#include "Values/Value_Convert.h"
#include "Values/Value_Registry.h"
#include "Values/Value_TextNumbers.h"

namespace brik {

template <class T>
struct type_traits {
    using value_type = T;
};

// Holds the number in place.
template <class Traits>
class policyInPlace {
  public:
    using value_type = typename Traits::value_type;

    policyInPlace() : mValue() {}
    policyInPlace(value_type v) : mValue(v) {}
    policyInPlace(const policyInPlace&) = default;
    policyInPlace& operator=(const policyInPlace&) = default;

    void SwapBytes() {
        if constexpr (sizeof(value_type) > 1) {
            unsigned char* p = reinterpret_cast<unsigned char*>(&mValue);
            for (std::size_t i = 0, j = sizeof(value_type) - 1; i < j; ++i, --j) {
                unsigned char t = p[i];
                p[i] = p[j];
                p[j] = t;
            }
        }
    }

  protected:
    value_type mValue;
};

// Adds the null flag; a new nullable value is NULL.
template <class Policy>
class policyNullable {
  public:
    policyNullable() = default;
    bool get_IsNull() const { return mIsNull; }
    void put_IsNull(typename Policy::value_type* value, bool isNull) {
        mIsNull = isNull;
        if (isNull && value) *value = typename Policy::value_type();
    }

  protected:
    bool mIsNull = true;
};

namespace internal {

inline void ReverseBytes(const void* from, void* to, std::size_t n) {
    const unsigned char* s = static_cast<const unsigned char*>(from);
    unsigned char* d = static_cast<unsigned char*>(to);
    if (s == d) {
        for (std::size_t i = 0, j = n ? n - 1 : 0; i < j; ++i, --j) {
            unsigned char t = d[i];
            d[i] = d[j];
            d[j] = t;
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) d[i] = s[n - 1 - i];
}

// The ordinary conversion of a float or double into the number type T.
template <class T>
T NumberFromReal(double v) {
    if constexpr (std::is_same_v<T, bool>) {
        return v != 0.0 || v != v;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
        return static_cast<T>(TruncToI32(v));
    } else if constexpr (sizeof(T) == 4 || std::is_signed_v<T>) {
        return static_cast<T>(TruncToI64(v));
    } else {
        return static_cast<T>(TruncToU64(v));
    }
}

template <class T, class A>
T NumberFromInteger(A v) {
    if constexpr (std::is_same_v<T, bool>)
        return v != 0;
    else
        return static_cast<T>(v);
}

// A number of type T read as X.
template <class X, class T>
X NumberAs(T v) {
    if constexpr (std::is_same_v<X, bool>) {
        if constexpr (std::is_floating_point_v<T>)
            return v != 0 || v != v;
        else
            return v != 0;
    } else if constexpr (std::is_floating_point_v<X>) {
        return static_cast<X>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        if constexpr (sizeof(X) <= 4 && !(sizeof(X) == 4 && std::is_unsigned_v<X>))
            return static_cast<X>(TruncToI32(static_cast<double>(v)));
        else if constexpr (std::is_signed_v<X> || sizeof(X) == 4)
            return static_cast<X>(TruncToI64(static_cast<double>(v)));
        else
            return static_cast<X>(TruncToU64(static_cast<double>(v)));
    } else {
        return static_cast<X>(v);
    }
}

template <class T>
int CompareNumbers(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        if (a == b) return 0;
        return a < b ? -1 : 1;
    } else {
        return a < b ? -1 : (a == b ? 0 : 1);
    }
}

// Text form of a number into buf (48 bytes); answers its length.
template <class T>
int FormatNumber(T v, char* buf) {
    if constexpr (std::is_same_v<T, bool>) {
        buf[0] = v ? '1' : '0';
        buf[1] = 0;
        return 1;
    } else if constexpr (std::is_floating_point_v<T>) {
        return FormatG(static_cast<double>(v), buf, 48);
    } else if constexpr (sizeof(T) == 8 && std::is_signed_v<T>) {
        return std::snprintf(buf, 48, "%" PRId64, static_cast<i64>(v));
    } else if constexpr (sizeof(T) == 8) {
        return std::snprintf(buf, 48, "%" PRIu64, static_cast<u64>(v));
    } else if constexpr (std::is_signed_v<T>) {
        return std::snprintf(buf, 48, "%" PRId32, static_cast<i32>(v));
    } else {
        return std::snprintf(buf, 48, "%" PRIu32, static_cast<u32>(v));
    }
}

// Narrow text into T. Answers false when the number should stay unchanged.
template <class T>
bool NumberFromText(const char* text, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        out = text[0] == '1' || TextStartsWithTrue(text);
        return true;
    } else if constexpr (std::is_same_v<T, u8>) {
        out = static_cast<T>(ParseLong(text));
        return true;
    } else {
        if (TextStartsWithTrue(text)) {
            out = static_cast<T>(1);
            return true;
        }
        if constexpr (std::is_floating_point_v<T>) {
            out = static_cast<T>(ParseDouble(text));
        } else if constexpr (sizeof(T) <= 2 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
            out = static_cast<T>(ParseLong(text));
        } else if constexpr (sizeof(T) == 4) {
            out = static_cast<T>(ParseULong(text));
        } else if constexpr (std::is_signed_v<T>) {
            out = static_cast<T>(ParseLLong(text));
        } else {
            u64 v = 0;
            if (!ScanULLong(text, std::size_t(-1), v)) return false;
            out = static_cast<T>(v);
        }
        return true;
    }
}

// UTF-16 text of n units into T.
template <class T>
T NumberFromTextW(const char16_t* text, std::size_t n) {
    if constexpr (std::is_same_v<T, bool>) {
        return (n > 0 && text[0] == u'1') || TextStartsWithTrue(text, n);
    } else if constexpr (std::is_same_v<T, u8>) {
        return static_cast<T>(ParseLongW(text, n));
    } else {
        if (TextStartsWithTrue(text, n)) return static_cast<T>(1);
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(ParseDoubleW(text, n));
        } else if constexpr (sizeof(T) <= 2 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
            return static_cast<T>(ParseLongW(text, n));
        } else if constexpr (sizeof(T) == 4) {
            return static_cast<T>(ParseULongW(text, n));
        } else if constexpr (std::is_signed_v<T>) {
            return static_cast<T>(ParseLLongW(text, n));
        } else {
            return static_cast<T>(ParseULLongW(text, n));
        }
    }
}

// Most characters of a number kind's text form.
constexpr u32 NumericMaxChars(u32 type) {
    switch (type) {
        case kTypeBoolean: return 7;
        case kTypeByte: return 3;
        case kTypeShort: return 6;
        case kTypeUShort: return 5;
        case kTypeMedium:
        case kTypeLong: return 11;
        case kTypeUMedium:
        case kTypeULong:
        case kTypeObjectPtr: return 10;
        case kTypeLLong:
        case kTypeULLong: return 20;
        case kTypeFloat: return 20;
        case kTypeDouble: return 40;
        default: return 20;
    }
}

// put_String(const String&) of every value: 8-bit strings go to the narrow form.
void PutStringOf(I_Value& value, const String& text);

}  // namespace internal

template <u32 kType, VALUE_CATEGORY kCategory, class Policy>
class Value_Numeric : public I_Value, public I_Serializable, public Policy {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Value_Numeric)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    using T = typename Policy::value_type;

    Value_Numeric() : Policy() {}
    explicit Value_Numeric(T v) : Policy(v) {}
    Value_Numeric(const Value_Numeric& other) : I_Value(), I_Serializable(), Policy(other) {}
    Value_Numeric& operator=(const Value_Numeric&) = delete;
    ~Value_Numeric() override = default;

    operator T() const { return this->mValue; }
    Value_Numeric& operator=(T v) {
        this->mValue = v;
        return *this;
    }

    smart_ptr<I_Value> Clone(bool withValue = true) const override {
        Value_Numeric* p = withValue ? new Value_Numeric(*this) : new Value_Numeric();
        smart_ptr<I_Value> result(p);
        if (!withValue) p->put_IsNull(true);
        p->mIsRemote = mIsRemote;
        return result;
    }

    // Sizes
    u32 get_Allocated() const override { return sizeof(T); }
    bool put_Allocated(u32) override { return false; }
    u32 get_ByteLength() const override { return sizeof(T); }
    void put_ByteLength(u32) override {}
    u32 get_ByteLengthForIndex() const override { return sizeof(T); }
    u32 get_StorageSize() const override { return sizeof(T); }
    u32 get_BinaryRepresentationByteLength() const override { return sizeof(T); }
    const char* begin() const override { return reinterpret_cast<const char*>(&this->mValue); }
    const char* end() const override { return begin() + sizeof(T); }

    // Identity
    VALUE_CATEGORY get_Category() const override { return kCategory; }
    u32 get_Type() const override { return kType; }
    String get_TypeString(const char* const = nullptr) const override { return TypeCode2String(get_Type()); }
    COMPARE_TYPE get_CompareType() const override { return BinaryCompare; }
    void put_CompareType(COMPARE_TYPE) override {}
    u32 get_MaxChars() const override { return internal::NumericMaxChars(kType); }
    u32 get_Length() const override {
        if (get_IsNull()) return 0;
        char buf[48];
        return static_cast<u32>(internal::FormatNumber(this->mValue, buf));
    }

    // NULL: a plain number is never NULL; setting NULL clears it.
    bool get_IsNullable() const override { return false; }
    bool get_IsNull() const override { return false; }
    void put_IsNull(bool isNull) override {
        if (isNull) this->mValue = T();
    }
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool isRemote) override { mIsRemote = isRemote; }

    void Assign(const I_Value& other) override {
        try {
            if (other.get_IsNull()) {
                put_IsNull(true);
                return;
            }
            put_IsNull(false);
            ConvertValue(&other, this);
        } catch (...) {
            // Assignment never fails; the value keeps what the conversion left.
            LogIgnored("converting a value on assignment");
        }
    }

    // Index keys: the machine bytes, little-endian, reversed on request.
    u32 CopyToIndex(void* key, bool swap) const override {
        if (swap)
            internal::ReverseBytes(&this->mValue, key, sizeof(T));
        else
            std::memcpy(key, &this->mValue, sizeof(T));
        return sizeof(T);
    }
    void CopyFromIndex(const void* key, bool swap) override {
        T v = ReadKey(key, swap);
        put_IsNull(false);
        this->mValue = v;
    }

    int Compare(const I_Value& other, COMPARE_TYPE = NatureCompare) const override {
        bool thisNull = get_IsNull();
        bool otherNull = other.get_IsNull();
        if (thisNull) return otherNull ? 0 : -1;
        if (otherNull) return 1;
        return internal::CompareNumbers(this->mValue, ReadOf(other));
    }
    int CompareToIndexValue(const I_Value* value, const void* key, u32, bool swap) const override {
        T k = ReadKey(key, swap);
        T v = value ? ReadOf(*value) : T();
        return internal::CompareNumbers(v, k);
    }
    int CompareIndexValues(const void* left, const void* right, bool swap) const override {
        return internal::CompareNumbers(ReadKey(left, swap), ReadKey(right, swap));
    }
    int CompareOnlyValueTo(const char* raw) const override {
        return internal::CompareNumbers(this->mValue, ReadRaw(raw));
    }

    // Text out
    char16_t* get_String(char16_t* buffer, int maxChars) const override {
        if (!buffer) return nullptr;
        if (maxChars <= 0) return buffer;
        if (get_IsNull()) {
            *buffer = 0;
            return buffer;
        }
        char buf[48];
        int n = internal::FormatNumber(this->mValue, buf);
        if (n > maxChars) n = maxChars;
        internal::WidenAscii(buf, static_cast<std::size_t>(n), buffer);
        buffer[n] = 0;
        return buffer + n;
    }
    char* get_String(char* buffer, int maxChars) const override {
        if (!buffer) return nullptr;
        if (maxChars <= 0) return buffer;
        if (get_IsNull()) {
            *buffer = 0;
            return buffer;
        }
        char buf[48];
        int n = internal::FormatNumber(this->mValue, buf);
        if (n > maxChars) n = maxChars;
        std::memcpy(buffer, buf, static_cast<std::size_t>(n));
        buffer[n] = 0;
        return buffer + n;
    }
    String get_String(int maxChars = -1) const override {
        if (maxChars == 0) return String();
        if (get_IsNull()) return String::sEmpty();
        char buf[48];
        int n = internal::FormatNumber(this->mValue, buf);
        if (maxChars > 0 && maxChars < n) n = maxChars;
        char16_t wide[48];
        internal::WidenAscii(buf, static_cast<std::size_t>(n), wide);
        return String(wide, n);
    }

    // Text in
    void put_String(const char* b, const char* = nullptr) override {
        if (!b) {
            if (get_IsNullable())
                put_IsNull(false);
            else
                this->mValue = T();
            return;
        }
        T v = this->mValue;
        if (internal::NumberFromText<T>(b, v)) this->mValue = v;
        put_IsNull(false);
    }
    void put_String(const char16_t* b, const char16_t* e = nullptr) override {
        if (!b) {
            if (get_IsNullable())
                put_IsNull(false);
            else
                this->mValue = T();
            return;
        }
        std::size_t n = e ? static_cast<std::size_t>(e - b) : std::size_t(-1);
        this->mValue = internal::NumberFromTextW<T>(b, n);
        put_IsNull(false);
    }
    void put_String(const String& text) override { internal::PutStringOf(*this, text); }

    // Typed access
    void put_Boolean(bool v) override { Store(internal::NumberFromInteger<T>(v)); }
    bool get_Boolean() const override { return internal::NumberAs<bool>(this->mValue); }
    void put_Byte(u8 v) override { Store(internal::NumberFromInteger<T>(v)); }
    u8 get_Byte() const override { return internal::NumberAs<u8>(this->mValue); }
    void put_Short(i16 v) override { Store(internal::NumberFromInteger<T>(v)); }
    i16 get_Short() const override { return internal::NumberAs<i16>(this->mValue); }
    void put_UShort(u16 v) override { Store(internal::NumberFromInteger<T>(v)); }
    u16 get_UShort() const override { return internal::NumberAs<u16>(this->mValue); }
    void put_Medium(i32 v) override { Store(internal::NumberFromInteger<T>(v)); }
    i32 get_Medium() const override { return internal::NumberAs<i32>(this->mValue); }
    void put_Long(i32 v) override { Store(internal::NumberFromInteger<T>(v)); }
    i32 get_Long() const override { return internal::NumberAs<i32>(this->mValue); }
    void put_ULong(u32 v) override { Store(internal::NumberFromInteger<T>(v)); }
    u32 get_ULong() const override { return internal::NumberAs<u32>(this->mValue); }
    void put_LLong(i64 v) override { Store(internal::NumberFromInteger<T>(v)); }
    i64 get_LLong() const override { return internal::NumberAs<i64>(this->mValue); }
    void put_ULLong(u64 v) override { Store(internal::NumberFromInteger<T>(v)); }
    u64 get_ULLong() const override { return internal::NumberAs<u64>(this->mValue); }
    void put_Float(float v) override { Store(internal::NumberFromReal<T>(static_cast<double>(v))); }
    float get_Float() const override { return internal::NumberAs<float>(this->mValue); }
    void put_Double(double v) override { Store(internal::NumberFromReal<T>(v)); }
    double get_Double() const override { return internal::NumberAs<double>(this->mValue); }

    // Byte order
    void SwapBytes(const void* from, void* to) const override {
        if (sizeof(T) == 1)
            std::memcpy(to, from, 1);
        else
            internal::ReverseBytes(from, to, sizeof(T));
    }
    void SwapBytes(void* at) const override {
        if (sizeof(T) > 1) internal::ReverseBytes(at, at, sizeof(T));
    }
    void SwapBytes() override { Policy::SwapBytes(); }

    // Binary form: the machine bytes.
    void FromBinaryRepresentation(const char* data) override {
        T v = Load(data);
        put_IsNull(false);
        this->mValue = v;
    }
    void ToBinaryRepresentation(char* data) const override {
        std::memcpy(data, &this->mValue, sizeof(T));
    }

    void Init() override {
        put_IsNull(false);
        this->mValue = static_cast<T>(1);
    }
    void Increment() override {
        if constexpr (std::is_same_v<T, bool>) {
            this->mValue = true;
        } else if constexpr (std::is_floating_point_v<T>) {
            this->mValue = this->mValue + 1;
        } else {
            using U = std::make_unsigned_t<T>;
            this->mValue = static_cast<T>(static_cast<U>(static_cast<U>(this->mValue) + 1u));
        }
    }

    // Wire form: exactly the machine type; the null flag is not sent.
    void From(I_PacketRcv* packet, bool = false) override {
        T& v = this->mValue;
        if constexpr (std::is_same_v<T, bool>) v = packet->get_BoolParam();
        else if constexpr (std::is_same_v<T, u8>) v = packet->get_ByteParam();
        else if constexpr (std::is_same_v<T, i8>) v = packet->get_CharParam();
        else if constexpr (std::is_same_v<T, i16>) v = packet->get_ShortParam();
        else if constexpr (std::is_same_v<T, u16>) v = packet->get_UShortParam();
        else if constexpr (std::is_same_v<T, i32>) v = packet->get_LongParam();
        else if constexpr (std::is_same_v<T, u32>) v = packet->get_ULongParam();
        else if constexpr (std::is_same_v<T, float>) v = packet->get_FloatParam();
        else if constexpr (std::is_same_v<T, double>) v = packet->get_DoubleParam();
        else if constexpr (std::is_signed_v<T>) v = static_cast<T>(packet->get_LLongParam());
        else v = static_cast<T>(packet->get_ULLongParam());
    }
    void To(I_PacketSnd* packet, bool = false) const override {
        const T v = this->mValue;
        if constexpr (std::is_same_v<T, bool>) packet->put_BoolParam(v);
        else if constexpr (std::is_same_v<T, u8>) packet->put_ByteParam(v);
        else if constexpr (std::is_same_v<T, i8>) packet->put_CharParam(v);
        else if constexpr (std::is_same_v<T, i16>) packet->put_ShortParam(v);
        else if constexpr (std::is_same_v<T, u16>) packet->put_UShortParam(v);
        else if constexpr (std::is_same_v<T, i32>) packet->put_LongParam(v);
        else if constexpr (std::is_same_v<T, u32>) packet->put_ULongParam(v);
        else if constexpr (std::is_same_v<T, float>) packet->put_FloatParam(v);
        else if constexpr (std::is_same_v<T, double>) packet->put_DoubleParam(v);
        else if constexpr (std::is_signed_v<T>) packet->put_LLongParam(static_cast<i64>(v));
        else packet->put_ULLongParam(static_cast<u64>(v));
    }

  protected:
    // Reads n (at most sizeof(T)) bytes of a number; a boolean is true for any non-zero byte.
    static T Load(const void* p, std::size_t n = sizeof(T)) {
        if constexpr (std::is_same_v<T, bool>) {
            unsigned char c = 0;
            if (n) std::memcpy(&c, p, 1);
            return c != 0;
        } else {
            T v = T();
            std::memcpy(&v, p, n < sizeof(T) ? n : sizeof(T));
            return v;
        }
    }
    // Every typed put leaves NULL first.
    void Store(T v) {
        put_IsNull(false);
        this->mValue = v;
    }
    static T ReadRaw(const char* raw) { return raw ? Load(raw) : T(); }
    // The other value's number; a value with less content than T is read zero-extended
    // rather than past its end.
    static T ReadOf(const I_Value& other) {
        const char* b = other.begin();
        if (!b) return T();
        return Load(b, static_cast<std::size_t>(other.end() - b));
    }
    static T ReadKey(const void* key, bool swap) {
        if (!key) return T();
        if (!swap) return Load(key);
        unsigned char bytes[sizeof(T)];
        internal::ReverseBytes(key, bytes, sizeof(T));
        return Load(bytes);
    }

    bool mIsRemote = false;
};

template <u32 kType, VALUE_CATEGORY kCategory, class Policy>
class Value_Numeric_Nullable : public Value_Numeric<kType, kCategory, Policy>,
                               public policyNullable<Policy> {
    using Base = Value_Numeric<kType, kCategory, Policy>;
    using Nullable = policyNullable<Policy>;

  public:
    using T = typename Policy::value_type;

    using Base::operator=;

    Value_Numeric_Nullable() = default;
    Value_Numeric_Nullable(const Value_Numeric_Nullable& other) : Base(), Nullable() {
        if (!other.mIsNull) {
            this->mValue = other.mValue;
            this->mIsNull = false;
        }
    }

    smart_ptr<I_Value> Clone(bool withValue = true) const override {
        Value_Numeric_Nullable* p = withValue ? new Value_Numeric_Nullable(*this) : new Value_Numeric_Nullable();
        smart_ptr<I_Value> result(p);
        if (!withValue) p->put_IsNull(true);
        p->put_IsRemote(this->get_IsRemote());
        return result;
    }

    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return Nullable::get_IsNull(); }
    void put_IsNull(bool isNull) override { Nullable::put_IsNull(&this->mValue, isNull); }
};

// Factories of the registry for the plain number kinds.
I_Value* CreateValueBoolean(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueByte(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueShort(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueUShort(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueMedium(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueUMedium(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueLong(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueULong(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueLLong(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueULLong(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueObjectPtr(bool nullable, void* arg1, void* arg2);
// Always nullable and NULL: a BLOB or picture field value is the 32-bit reference of its data.
I_Value* CreateValueBLOB(bool nullable, void* arg1, void* arg2);
I_Value* CreateValuePicture(bool nullable, void* arg1, void* arg2);

// The instantiations of the number kinds.
using Value_bool = Value_Numeric<kTypeBoolean, vcUInteger, policyInPlace<type_traits<bool>>>;
using Value_byte = Value_Numeric<kTypeByte, vcUInteger, policyInPlace<type_traits<u8>>>;
using Value_short = Value_Numeric<kTypeShort, vcInteger, policyInPlace<type_traits<i16>>>;
using Value_ushort = Value_Numeric<kTypeUShort, vcUInteger, policyInPlace<type_traits<u16>>>;
using Value_medium = Value_Numeric<kTypeMedium, vcInteger, policyInPlace<type_traits<i32>>>;
using Value_umedium = Value_Numeric<kTypeUMedium, vcUInteger, policyInPlace<type_traits<u32>>>;
using Value_long = Value_Numeric<kTypeLong, vcInteger, policyInPlace<type_traits<i32>>>;
using Value_ulong = Value_Numeric<kTypeULong, vcUInteger, policyInPlace<type_traits<u32>>>;
using Value_llong = Value_Numeric<kTypeLLong, vcInteger, policyInPlace<type_traits<i64>>>;
using Value_ullong = Value_Numeric<kTypeULLong, vcUInteger, policyInPlace<type_traits<u64>>>;
using Value_objectptr = Value_Numeric<kTypeObjectPtr, vcUInteger, policyInPlace<type_traits<u32>>>;

using Value_bool_null = Value_Numeric_Nullable<kTypeBoolean, vcUInteger, policyInPlace<type_traits<bool>>>;
using Value_byte_null = Value_Numeric_Nullable<kTypeByte, vcUInteger, policyInPlace<type_traits<u8>>>;
using Value_short_null = Value_Numeric_Nullable<kTypeShort, vcInteger, policyInPlace<type_traits<i16>>>;
using Value_ushort_null = Value_Numeric_Nullable<kTypeUShort, vcUInteger, policyInPlace<type_traits<u16>>>;
using Value_medium_null = Value_Numeric_Nullable<kTypeMedium, vcInteger, policyInPlace<type_traits<i32>>>;
using Value_umedium_null = Value_Numeric_Nullable<kTypeUMedium, vcUInteger, policyInPlace<type_traits<u32>>>;
using Value_long_null = Value_Numeric_Nullable<kTypeLong, vcInteger, policyInPlace<type_traits<i32>>>;
using Value_ulong_null = Value_Numeric_Nullable<kTypeULong, vcUInteger, policyInPlace<type_traits<u32>>>;
using Value_llong_null = Value_Numeric_Nullable<kTypeLLong, vcInteger, policyInPlace<type_traits<i64>>>;
using Value_ullong_null = Value_Numeric_Nullable<kTypeULLong, vcUInteger, policyInPlace<type_traits<u64>>>;
using Value_objectptr_null =
    Value_Numeric_Nullable<kTypeObjectPtr, vcUInteger, policyInPlace<type_traits<u32>>>;

}  // namespace brik
