// Money (37): an exact signed count of ten-thousandths of a currency unit in the 64-bit numeric
// value. Text and the typed accessors scale by 10,000; comparison, index keys, the binary and
// the wire forms are the plain 64-bit integer's.
#pragma once

#include "Base/smart_ptr.h"
#include "Values/Value_Numeric.h"

namespace brik {

using Value_Numeric_Money = Value_Numeric<kTypeMoney, vcMoney, policyInPlace<type_traits<long long>>>;

class Value_money_imp : public Value_Numeric_Money {
    using Base = Value_Numeric_Money;

  public:
    static constexpr i64 kScale = 10000;
    static constexpr int kTextRoom = 21;  // at most 20 characters and the terminator

    String get_TypeString(const char* const = nullptr) const override;
    u32 get_MaxChars() const override { return 21; }
    u32 get_Length() const override;

    char16_t* get_String(char16_t* buffer, int maxChars) const override;
    char* get_String(char* buffer, int maxChars) const override;
    String get_String(int maxChars = -1) const override;
    void put_String(const char* begin, const char* end = nullptr) override;
    void put_String(const char16_t* begin, const char16_t* end = nullptr) override;
    void put_String(const String& text) override;

    void put_Boolean(bool) override { put_IsNull(false); }
    bool get_Boolean() const override { return false; }
    void put_Byte(u8 v) override { Store(static_cast<i64>(v) * kScale); }
    u8 get_Byte() const override { return static_cast<u8>(Rounded()); }
    void put_Short(i16 v) override { Store(static_cast<i64>(v) * kScale); }
    i16 get_Short() const override { return static_cast<i16>(Rounded()); }
    void put_UShort(u16 v) override { Store(static_cast<i64>(v) * kScale); }
    u16 get_UShort() const override { return static_cast<u16>(Rounded()); }
    void put_Medium(i32 v) override { Store(static_cast<i64>(v) * kScale); }
    i32 get_Medium() const override { return static_cast<i32>(Rounded()); }
    // The count itself, unscaled.
    void put_Long(i32 v) override { Store(static_cast<i64>(v)); }
    i32 get_Long() const override { return static_cast<i32>(static_cast<u32>(mValue)); }
    void put_ULong(u32 v) override { Store(static_cast<i64>(v)); }
    u32 get_ULong() const override { return static_cast<u32>(mValue); }
    // Wraps on overflow.
    void put_LLong(i64 v) override { Store(static_cast<i64>(static_cast<u64>(v) * static_cast<u64>(kScale))); }
    i64 get_LLong() const override { return Rounded(); }
    void put_ULLong(u64 v) override { Store(static_cast<i64>(v * static_cast<u64>(kScale))); }
    u64 get_ULLong() const override { return static_cast<u64>(Rounded()); }
    void put_Float(float v) override { Store(CountOf(static_cast<double>(v))); }
    float get_Float() const override { return static_cast<float>(mValue) / 10000.0f; }
    void put_Double(double v) override { Store(CountOf(v)); }
    double get_Double() const override { return static_cast<double>(mValue) / 10000.0; }

    void Init() override {
        put_IsNull(false);
        mValue = 1;
    }
    void Increment() override { mValue = static_cast<i64>(static_cast<u64>(mValue) + 1u); }

    // Amount x as a count: x * 10,000 rounded half away from zero. NaN and amounts beyond the
    // 64-bit range give the x86 conversion's answer, the lowest count.
    static i64 CountOf(double amount);

  protected:
    Value_money_imp() = default;
    Value_money_imp(const Value_money_imp& other) : Base(other) {}

    // The amount rounded half away from zero to a whole number.
    i64 Rounded() const;
    int Print(char* buffer) const;
};

class Value_money : public Value_money_imp {
  public:
    Value_money() = default;
    Value_money(const Value_money& other) : Value_money_imp(other) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

class Value_money_null : public Value_money {
  public:
    Value_money_null() = default;
    Value_money_null(const Value_money_null& other)
        : Value_money(other), mIsNull(other.mIsNull), mFlag2(other.mFlag2) {}
    explicit Value_money_null(const Value_money& other);

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return mIsNull; }
    void put_IsNull(bool isNull) override {
        mIsNull = isNull;
        if (isNull) mValue = 0;
    }

  protected:
    bool mIsNull = true;
    u8 mFlag2 = 0;  // carried by copies
};

// Registry factory: arguments not read.
I_Value* CreateValueMoney(bool nullable, void* arg1, void* arg2);

}  // namespace brik
