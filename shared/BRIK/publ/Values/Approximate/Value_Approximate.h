// Float (12) and Double (13) values: an IEEE number in the numeric value template, printed as
// fixed-point text ("%*.*f") with the precision as the field width and the scale as the digits
// after the point. The stored number is never rounded to them.
#pragma once

#include <cstddef>

#include "Base/I_Unknown.h"
#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Values/Approximate/I_ValueApproximate.h"
#include "Values/DateTime/Value_Nullable_T.h"
#include "Values/Value_Numeric.h"

namespace brik {

class Value_Approximate_Imp : public I_ValueApproximate {
  public:
    u16 get_Precision() const override { return mPrecision; }
    void put_Precision(u16 precision) override { mPrecision = precision; }
    u16 get_Scale() const override { return mScale; }
    void put_Scale(u16 scale) override { mScale = scale; }

  protected:
    Value_Approximate_Imp(u16 precision, u16 scale) : mPrecision(precision), mScale(scale) {}
    Value_Approximate_Imp(const Value_Approximate_Imp& other)
        : I_ValueApproximate(), mPrecision(other.mPrecision), mScale(other.mScale) {}
    Value_Approximate_Imp& operator=(const Value_Approximate_Imp& other) {
        mPrecision = other.mPrecision;
        mScale = other.mScale;
        return *this;
    }

    u16 mPrecision;
    u16 mScale;
};

// Alone: a float value without precision and scale whose text is "%G".
using Value_Numeric_Float = Value_Numeric<kTypeFloat, vcReal, policyInPlace<type_traits<float>>>;
using Value_Numeric_Double = Value_Numeric<kTypeDouble, vcReal, policyInPlace<type_traits<double>>>;

namespace internal {

// The fixed-point text of v into buffer (room for size bytes, cut to size - 1); answers its length.
int FormatFixed(double v, u16 precision, u16 scale, char* buffer, int size);

// The shared body of the float and double classes.
template <class NumericBase, std::size_t kTextRoom>
class Value_Approximate_T : public Value_Approximate_Imp, public NumericBase {
    using Base = NumericBase;
    using T = typename Base::T;

  public:
    BRIK_INTERFACE_TABLE_BEGIN(Value_Approximate_T)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE(I_ValueApproximate, ::brik::iid::I_ValueApproximate)
    BRIK_INTERFACE_TABLE_END()

    // One count for both I_Unknown faces.
    u32 AddRef() const override { return Base::AddRef(); }
    u32 Release() const override { return Base::Release(); }
    u32 get_RefsCount() const override { return Base::get_RefsCount(); }

    String get_TypeString(const char* const = nullptr) const override {
        return String(Base::get_Type() == kTypeFloat ? u"Float" : u"Double");
    }
    u32 get_Length() const override {
        if (this->get_IsNull()) return 0;
        char buf[kTextRoom];
        return static_cast<u32>(Print(buf));
    }

    char16_t* get_String(char16_t* buffer, int maxChars) const override {
        if (!buffer || maxChars <= 0) return nullptr;
        char buf[kTextRoom];
        int n = this->get_IsNull() ? 0 : Print(buf);
        if (n > maxChars) n = maxChars;
        internal::WidenAscii(buf, static_cast<std::size_t>(n), buffer);
        buffer[n] = 0;
        return buffer + n;
    }
    char* get_String(char* buffer, int maxChars) const override {
        if (!buffer || maxChars <= 0) return nullptr;
        char buf[kTextRoom];
        int n = this->get_IsNull() ? 0 : Print(buf);
        if (n > maxChars) n = maxChars;
        std::memcpy(buffer, buf, static_cast<std::size_t>(n));
        buffer[n] = 0;
        return buffer + n;
    }
    String get_String(int maxChars = -1) const override {
        if (maxChars == 0) return String();
        if (this->get_IsNull()) return String::sEmpty();
        char buf[kTextRoom];
        int n = Print(buf);
        if (maxChars > 0 && maxChars < n) n = maxChars;
        char16_t wide[kTextRoom];
        internal::WidenAscii(buf, static_cast<std::size_t>(n), wide);
        return String(wide, n);
    }

    void put_String(const char* begin, const char* = nullptr) override {
        this->put_IsNull(false);
        T v = T();
        if (begin) internal::NumberFromText<T>(begin, v);
        this->mValue = v;
        this->put_IsNull(false);
    }
    void put_String(const char16_t* begin, const char16_t* end = nullptr) override {
        this->put_IsNull(false);
        std::size_t n = end ? static_cast<std::size_t>(end - begin) : std::size_t(-1);
        this->mValue = begin ? internal::NumberFromTextW<T>(begin, n) : T();
        this->put_IsNull(false);
    }
    void put_String(const String& text) override { internal::PutStringOf(*this, text); }

  protected:
    Value_Approximate_T(u16 precision, u16 scale) : Value_Approximate_Imp(precision, scale), Base() {}
    Value_Approximate_T(const Value_Approximate_T& other) : Value_Approximate_Imp(other), Base(other) {}

    int Print(char* buf) const {
        return FormatFixed(static_cast<double>(this->mValue), mPrecision, mScale, buf, static_cast<int>(kTextRoom));
    }
};

}  // namespace internal

/**********************************************************************************************/

using Value_float_imp = internal::Value_Approximate_T<Value_Numeric_Float, 20>;
using Value_double_imp = internal::Value_Approximate_T<Value_Numeric_Double, 40>;

class Value_float : public Value_float_imp {
  public:
    Value_float() : Value_float_imp(6, 5) {}
    Value_float(u16 precision, u16 scale) : Value_float_imp(precision, scale) {}
    Value_float(const Value_float& other) : Value_float_imp(other) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

class Value_float_null : public internal::Value_Nullable_T<Value_float> {
    using Base = internal::Value_Nullable_T<Value_float>;

  public:
    Value_float_null() : Base(true) {}
    Value_float_null(u16 precision, u16 scale) : Base(true, precision, scale) {}
    Value_float_null(const Value_float_null& other) : Base(other) {}
    explicit Value_float_null(const Value_float& other) : Base(other) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

class Value_double : public Value_double_imp {
  public:
    Value_double() : Value_double_imp(15, 6) {}
    Value_double(u16 precision, u16 scale) : Value_double_imp(precision, scale) {}
    Value_double(const Value_double& other) : Value_double_imp(other) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

class Value_double_null : public internal::Value_Nullable_T<Value_double> {
    using Base = internal::Value_Nullable_T<Value_double>;

  public:
    Value_double_null() : Base(true) {}
    Value_double_null(u16 precision, u16 scale) : Base(true, precision, scale) {}
    Value_double_null(const Value_double_null& other) : Base(other) {}
    explicit Value_double_null(const Value_double& other) : Base(other) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

// Registry factories: arg1 and arg2 point at the 16-bit precision and scale (null: defaults
// 6 and 5 for floats, 15 and 6 for doubles).
I_Value* CreateValueFloat(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueDouble(bool nullable, void* arg1, void* arg2);

}  // namespace brik
