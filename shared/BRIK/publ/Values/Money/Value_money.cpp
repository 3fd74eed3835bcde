#include "Values/Money/Value_money.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace brik {
i64 Value_money_imp::CountOf(double amount) {
    double x = amount * 10000.0;
    x = x < 0 ? x - 0.5 : x + 0.5;
    // 2^63 bounds the range that converts; outside it (and for NaN) x86 answers 0x8000000000000000.
    if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<i64>(x);
}

i64 Value_money_imp::Rounded() const {
    double d = get_Double();
    return static_cast<i64>(d < 0 ? d - 0.5 : d + 0.5);
}

int Value_money_imp::Print(char* buffer) const {
    // Printed from the count itself: the same text as "%.4f" of the amount wherever a double
    // holds the amount exactly, and still exact for counts beyond 2^53.
    bool negative = mValue < 0;
    u64 magnitude = negative ? 0 - static_cast<u64>(mValue) : static_cast<u64>(mValue);
    char text[32];
    int n = std::snprintf(text, sizeof text, "%s%" PRIu64 ".%04u", negative ? "-" : "", magnitude / 10000u,
                          static_cast<unsigned>(magnitude % 10000u));
    if (n < 0) n = 0;
    if (n > kTextRoom - 1) n = kTextRoom - 1;  // at most 20 characters
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

String Value_money_imp::get_TypeString(const char* const) const { return String(u"Money"); }

u32 Value_money_imp::get_Length() const {
    if (get_IsNull()) return 0;
    char buf[kTextRoom];
    return static_cast<u32>(Print(buf));
}

char16_t* Value_money_imp::get_String(char16_t* buffer, int maxChars) const {
    if (!buffer || maxChars < 1) return nullptr;
    char buf[kTextRoom];
    int n = get_IsNull() ? 0 : Print(buf);
    if (n > maxChars) n = maxChars;
    internal::WidenAscii(buf, static_cast<std::size_t>(n), buffer);
    buffer[n] = 0;
    return buffer + n;
}

char* Value_money_imp::get_String(char* buffer, int maxChars) const {
    if (!buffer || maxChars < 1) return nullptr;
    char buf[kTextRoom];
    int n = get_IsNull() ? 0 : Print(buf);
    if (n > maxChars) n = maxChars;
    std::memcpy(buffer, buf, static_cast<std::size_t>(n));
    buffer[n] = 0;
    return buffer + n;
}

String Value_money_imp::get_String(int maxChars) const {
    if (maxChars == 0 || get_IsNull()) return String();
    char buf[kTextRoom];
    int n = Print(buf);
    if (maxChars > 0 && maxChars < n) n = maxChars;
    char16_t wide[kTextRoom];
    internal::WidenAscii(buf, static_cast<std::size_t>(n), wide);
    return String(wide, n);
}

void Value_money_imp::put_String(const char* begin, const char*) {
    if (begin && internal::TextStartsWithTrue(begin))
        Store(1);
    else
        put_Double(begin ? internal::ParseDouble(begin) : 0.0);
}

void Value_money_imp::put_String(const char16_t* begin, const char16_t* end) {
    std::size_t n = end ? static_cast<std::size_t>(end - begin) : std::size_t(-1);
    if (begin && internal::TextStartsWithTrue(begin, n))
        Store(1);
    else
        put_Double(begin ? internal::ParseDoubleW(begin, n) : 0.0);
}

void Value_money_imp::put_String(const String& text) { internal::PutStringOf(*this, text); }

smart_ptr<I_Value> Value_money::Clone(bool withValue) const {
    Value_money* p = withValue ? new Value_money(*this) : new Value_money();
    smart_ptr<I_Value> result(p);
    if (!withValue) p->put_IsNull(true);
    p->put_IsRemote(get_IsRemote());
    return result;
}

Value_money_null::Value_money_null(const Value_money& other) : Value_money(other), mIsNull(other.get_IsNull()) {
    if (mIsNull) mValue = 0;
}

smart_ptr<I_Value> Value_money_null::Clone(bool withValue) const {
    Value_money_null* p = withValue ? new Value_money_null(*this) : new Value_money_null();
    smart_ptr<I_Value> result(p);
    if (!withValue) p->put_IsNull(true);
    p->put_IsRemote(get_IsRemote());
    return result;
}

I_Value* CreateValueMoney(bool nullable, void*, void*) {
    if (nullable) return new Value_money_null();
    return new Value_money();
}

namespace {

struct MoneyValueRegistrar {
    MoneyValueRegistrar() { internal::AddStandardValueFactory(kTypeMoney, &CreateValueMoney); }
} sMoneyValueRegistrar;

}  // namespace
}  // namespace brik
