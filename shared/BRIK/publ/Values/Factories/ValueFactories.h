// The standard factories of the binary, variant, array and JSON kinds, the compound maker and
// the direct makers that wrap plain data into non-nullable values.
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/I_Value.h"

namespace brik {

I_Value* CreateValueFixedBinary(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueVarBinary(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueVariant(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueArray(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueJSON(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueJSONB(bool nullable, void* arg1, void* arg2);

I_Value* toValue_bool(u32 v);
I_Value* toValue_byte(u8 v);
I_Value* toValue_short(i16 v);
I_Value* toValue_ushort(u16 v);
I_Value* toValue_medium(i32 v);
I_Value* toValue_umedium(u32 v);
I_Value* toValue_long(i32 v);
I_Value* toValue_ulong(u32 v);
I_Value* toValue_llong(i64 v);
I_Value* toValue_ullong(u64 v);
I_Value* toValue_float(float v);
I_Value* toValue_double(double v);
I_Value* toValue_string(const String& text);
I_Value* toValue_varchar(const String& text);
I_Value* toValue_text(const String& text);
I_Value* toValue_date(i32 year, u16 month, u16 day);
I_Value* toValue_time(u16 hours, u16 minutes, u16 seconds, u16 milliseconds);
I_Value* toValue_datetime(i32 year, u16 month, u16 day, u16 hours, u16 minutes, u16 seconds, u16 milliseconds);

namespace internal {
// Enters every standard factory of all value families (the registry's own and the other
// folders'); safe to call again.
void RegisterAllStandardValues();
}  // namespace internal

}  // namespace brik
