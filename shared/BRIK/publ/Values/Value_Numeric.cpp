#include "Values/Value_Numeric.h"

namespace brik {

namespace internal {

void PutStringOf(I_Value& value, const String& text) {
    if (text.isSingleByte()) {
        const char* bytes = text.getBufferA(static_cast<const char*>(nullptr));
        value.put_String(bytes, static_cast<const char*>(nullptr));
    } else {
        const char16_t* units = text.c_str();
        value.put_String(units, units ? units + text.length() : nullptr);
    }
}

}  // namespace internal

namespace {

template <class Plain, class Nullable>
I_Value* Make(bool nullable) {
    if (nullable) return new Nullable();
    return new Plain();
}

}  // namespace

I_Value* CreateValueBoolean(bool nullable, void*, void*) { return Make<Value_bool, Value_bool_null>(nullable); }
I_Value* CreateValueByte(bool nullable, void*, void*) { return Make<Value_byte, Value_byte_null>(nullable); }
I_Value* CreateValueShort(bool nullable, void*, void*) { return Make<Value_short, Value_short_null>(nullable); }
I_Value* CreateValueUShort(bool nullable, void*, void*) { return Make<Value_ushort, Value_ushort_null>(nullable); }
I_Value* CreateValueMedium(bool nullable, void*, void*) { return Make<Value_medium, Value_medium_null>(nullable); }
I_Value* CreateValueUMedium(bool nullable, void*, void*) {
    return Make<Value_umedium, Value_umedium_null>(nullable);
}
I_Value* CreateValueLong(bool nullable, void*, void*) { return Make<Value_long, Value_long_null>(nullable); }
I_Value* CreateValueULong(bool nullable, void*, void*) { return Make<Value_ulong, Value_ulong_null>(nullable); }
I_Value* CreateValueLLong(bool nullable, void*, void*) { return Make<Value_llong, Value_llong_null>(nullable); }
I_Value* CreateValueULLong(bool nullable, void*, void*) { return Make<Value_ullong, Value_ullong_null>(nullable); }
I_Value* CreateValueObjectPtr(bool nullable, void*, void*) {
    return Make<Value_objectptr, Value_objectptr_null>(nullable);
}
I_Value* CreateValueBLOB(bool, void*, void*) { return new Value_ulong_null(); }
I_Value* CreateValuePicture(bool, void*, void*) { return new Value_ulong_null(); }

// The number kinds are instantiated once here.
template class Value_Numeric<kTypeBoolean, vcUInteger, policyInPlace<type_traits<bool>>>;
template class Value_Numeric<kTypeByte, vcUInteger, policyInPlace<type_traits<u8>>>;
template class Value_Numeric<kTypeShort, vcInteger, policyInPlace<type_traits<i16>>>;
template class Value_Numeric<kTypeUShort, vcUInteger, policyInPlace<type_traits<u16>>>;
template class Value_Numeric<kTypeMedium, vcInteger, policyInPlace<type_traits<i32>>>;
template class Value_Numeric<kTypeUMedium, vcUInteger, policyInPlace<type_traits<u32>>>;
template class Value_Numeric<kTypeLong, vcInteger, policyInPlace<type_traits<i32>>>;
template class Value_Numeric<kTypeULong, vcUInteger, policyInPlace<type_traits<u32>>>;
template class Value_Numeric<kTypeLLong, vcInteger, policyInPlace<type_traits<i64>>>;
template class Value_Numeric<kTypeULLong, vcUInteger, policyInPlace<type_traits<u64>>>;
template class Value_Numeric<kTypeObjectPtr, vcUInteger, policyInPlace<type_traits<u32>>>;

}  // namespace brik
