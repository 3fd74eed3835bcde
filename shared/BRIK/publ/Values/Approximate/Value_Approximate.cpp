#include "Values/Approximate/Value_Approximate.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace brik {
namespace internal {

namespace {

// Numbers print in the neutral "C" form whatever the process locale is.
locale_t NeutralLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

int FormatFixed(double v, u16 precision, u16 scale, char* buffer, int size) {
    locale_t old = uselocale(NeutralLocale());
    int n = std::snprintf(buffer, static_cast<size_t>(size), "%*.*f", static_cast<int>(precision),
                          static_cast<int>(scale), v);
    uselocale(old);
    if (n < 0) {
        buffer[0] = 0;
        return 0;
    }
    return n < size ? n : size - 1;  // a longer text is cut to the buffer
}

}  // namespace internal

namespace {

// A copy, or without the value a NULL of the same precision and scale.
template <class V>
smart_ptr<I_Value> CloneApproximate(const V& self, bool withValue) {
    V* p = withValue ? new V(self) : new V(self.get_Precision(), self.get_Scale());
    smart_ptr<I_Value> result(p);
    if (!withValue) p->put_IsNull(true);
    p->put_IsRemote(self.get_IsRemote());
    return result;
}

}  // namespace

smart_ptr<I_Value> Value_float::Clone(bool withValue) const { return CloneApproximate(*this, withValue); }

smart_ptr<I_Value> Value_float_null::Clone(bool withValue) const { return CloneApproximate(*this, withValue); }

smart_ptr<I_Value> Value_double::Clone(bool withValue) const { return CloneApproximate(*this, withValue); }

smart_ptr<I_Value> Value_double_null::Clone(bool withValue) const { return CloneApproximate(*this, withValue); }

namespace {

// A 16-bit setting behind a factory argument (the caller may pass a wider integer: its low
// half is read, as on the little-endian platforms the format comes from).
u16 Setting(void* arg, u16 fallback) {
    if (!arg) return fallback;
    u16 v;
    std::memcpy(&v, arg, sizeof v);
    return v;
}

}  // namespace

I_Value* CreateValueFloat(bool nullable, void* arg1, void* arg2) {
    u16 precision = Setting(arg1, 6), scale = Setting(arg2, 5);
    if (nullable) return new Value_float_null(precision, scale);
    return new Value_float(precision, scale);
}

I_Value* CreateValueDouble(bool nullable, void* arg1, void* arg2) {
    u16 precision = Setting(arg1, 15), scale = Setting(arg2, 6);
    if (nullable) return new Value_double_null(precision, scale);
    return new Value_double(precision, scale);
}

namespace {

struct ApproximateValueRegistrar {
    ApproximateValueRegistrar() {
        internal::AddStandardValueFactory(kTypeFloat, &CreateValueFloat);
        internal::AddStandardValueFactory(kTypeDouble, &CreateValueDouble);
    }
} sApproximateValueRegistrar;

}  // namespace
}  // namespace brik
