#include "Services/Properties/StoredProperty.h"

#include <string>

#include "Exceptions/Exceptions.h"

namespace brik {

void StoredProperty::CheckWritable() const {
    if (mState.IsPersistent && mState.schema && mState.schema->get_IsReadOnly())
        throw xDBError(0x51503, mName.c_str());
}

void StoredProperty::put_Boolean(bool value) {
    CheckWritable();
    mValue = value ? "1" : "0";
}

i32 StoredProperty::get_Long() const {
    const char16_t* p = mValue.c_str();
    const char16_t* end = p + mValue.length();
    while (p < end && (*p == u' ' || *p == u'\t')) ++p;
    bool negative = false;
    if (p < end && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
    i64 n = 0;
    for (; p < end && *p >= u'0' && *p <= u'9'; ++p) {
        n = n * 10 + (*p - u'0');
        if (n > i64{0x80000000}) n = i64{0x80000000};
    }
    if (negative) return static_cast<i32>(-n);
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(n);
}

void StoredProperty::put_Long(i32 value) {
    CheckWritable();
    mValue = std::to_string(value).c_str();
}

void StoredProperty::put_String(const String& value) {
    CheckWritable();
    mValue = value;
}

void StoredProperty::put_String(const char16_t* value) {
    CheckWritable();
    mValue = value ? String(value) : String();
}

}  // namespace brik
