#include "Values/Factories/ValueFactories.h"

#include "Values/Approximate/Value_Approximate.h"
#include "Values/Array/Value_Array.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/DateTime/Value_date.h"
#include "Values/Json/Value_JSON.h"
#include "Values/Money/Value_money.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_Registry.h"
#include "Values/Value_string.h"
#include "Values/Variant/Value_Variant.h"

namespace brik {

namespace {

// A new value (count 0) filled by fill; freed again when filling fails.
template <class V, class Fill>
I_Value* Build(V* value, Fill fill) {
    try {
        fill(value);
    } catch (...) {
        delete value;
        throw;
    }
    return value;
}

u32 RoomFrom(void* arg1) {
    if (!arg1) return 20;
    int n = *static_cast<int*>(arg1);
    return n > 0 ? static_cast<u32>(n) : 0;
}

}  // namespace

I_Value* CreateValueFixedBinary(bool nullable, void* arg1, void*) {
    u32 room = RoomFrom(arg1);
    if (nullable) return new Value_fixedbinary_null(room, 2);
    return new Value_fixedbinary(room, 2);
}

I_Value* CreateValueVarBinary(bool nullable, void* arg1, void*) {
    u32 room = RoomFrom(arg1);
    if (nullable) return new Value_varbinary_null(room, 0);
    return new Value_varbinary(room, 0);
}

I_Value* CreateValueVariant(bool nullable, void* arg1, void*) {
    smart_ptr<I_Database> database(static_cast<I_Database*>(arg1));
    if (nullable) return new Value_Variant_null(database);
    return new Value_Variant(database);
}

I_Value* CreateValueArray(bool nullable, void* arg1, void*) {
    smart_ptr<I_Database> database(static_cast<I_Database*>(arg1));
    if (nullable) return new Value_Array_null(database);
    return new Value_Array(database);
}

I_Value* CreateValueJSONB(bool, void*, void*) {
    Value_jsonb_null* value = new Value_jsonb_null();
    value->put_IsNull(true);
    return value;
}

// ---- makers ---------------------------------------------------------------------------------

I_Value* toValue_bool(u32 v) { return new Value_bool(v != 0); }
I_Value* toValue_byte(u8 v) { return new Value_byte(v); }
I_Value* toValue_short(i16 v) { return new Value_short(v); }
I_Value* toValue_ushort(u16 v) { return new Value_ushort(v); }
I_Value* toValue_medium(i32 v) { return new Value_medium(v); }
I_Value* toValue_umedium(u32 v) { return new Value_umedium(v); }
I_Value* toValue_long(i32 v) { return new Value_long(v); }
I_Value* toValue_ulong(u32 v) { return new Value_ulong(v); }
I_Value* toValue_llong(i64 v) { return new Value_llong(v); }
I_Value* toValue_ullong(u64 v) { return new Value_ullong(v); }

I_Value* toValue_float(float v) {
    return Build(new Value_float(6, 5), [&](Value_float* value) { value->put_Float(v); });
}

I_Value* toValue_double(double v) {
    return Build(new Value_double(15, 6), [&](Value_double* value) { value->put_Double(v); });
}

I_Value* toValue_string(const String& text) {
    int n = text.c_str() ? text.length() : 0;
    return Build(new Value_string(n + 1, smart_ptr<I_Localizable>(), NatureCompare), [&](Value_string* value) {
        if (text.c_str()) value->put_String(text.c_str(), text.c_str() + n);
    });
}

I_Value* toValue_varchar(const String& text) { return toValue_string(text); }

I_Value* toValue_text(const String& text) {
    return Build(new Value_text_null(smart_ptr<I_Localizable>()), [&](Value_text_null* value) {
        if (text.c_str()) {
            value->put_String(text.c_str(), text.c_str() + text.length());
            value->put_IsNull(false);
        } else {
            value->put_IsNull(true);
        }
    });
}

I_Value* toValue_date(i32 year, u16 month, u16 day) {
    return Build(new Value_date(), [&](Value_date* value) { value->put_Date(year, month, day); });
}

I_Value* toValue_time(u16 hours, u16 minutes, u16 seconds, u16 milliseconds) {
    return Build(new Value_time(),
                 [&](Value_time* value) { value->put_Time(hours, minutes, seconds, milliseconds); });
}

I_Value* toValue_datetime(i32 year, u16 month, u16 day, u16 hours, u16 minutes, u16 seconds, u16 milliseconds) {
    return Build(new Value_datetime(), [&](Value_datetime* value) {
        value->put_Date(year, month, day);
        value->put_Time(hours, minutes, seconds, milliseconds);
    });
}

namespace internal {

void RegisterAllStandardValues() { RegisterStandardValues(); }

}  // namespace internal

namespace {

struct StandardFactoriesRegistrar {
    StandardFactoriesRegistrar() {
        internal::AddStandardValueFactory(kTypeFixedBinary, &CreateValueFixedBinary);
        internal::AddStandardValueFactory(kTypeVarBinary, &CreateValueVarBinary);
        internal::AddStandardValueFactory(kTypeVariant, &CreateValueVariant);
        internal::AddStandardValueFactory(kTypeArray, &CreateValueArray);
        internal::AddStandardValueFactory(kTypeJSON, &CreateValueJSON);
        internal::AddStandardValueFactory(kTypeJSONB, &CreateValueJSONB);
    }
};
const StandardFactoriesRegistrar gStandardFactoriesRegistrar;

}  // namespace

}  // namespace brik
