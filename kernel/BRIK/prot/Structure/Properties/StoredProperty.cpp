#include "Structure/Properties/StoredProperty.h"

#include <string>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
constexpr i32 kPropName = 168;
constexpr i32 kPropType = 169;
constexpr i32 kPropValue = 170;
// The value type recorded for a property: a string.
constexpr i32 kStoredValueType = 19;
}  // namespace

void StoredProperty::CheckWritable() const {
    const SchemaStorageState state = get_StorageState();
    if (state.IsPersistent && state.schema && state.schema->get_IsReadOnly())
        throw xDBError(ERR_DB_READ_ONLY, mName.c_str());
}

void StoredProperty::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    schema->PutStringProperty(this, kPropName, mName, true);
    schema->PutIntProperty(this, kPropType, kStoredValueType, true);
    if (get_NeedsTextAttribute())
        schema->PutTextProperty(this, kPropValue, mValue, true);
    else
        schema->PutStringProperty(this, kPropValue, mValue, true);
}

void StoredProperty::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    mName = schema->GetStringProperty(this, kPropName, nullptr);
    mValue = schema->GetStringProperty(this, kPropValue, nullptr);
    if (mValue.isEmpty()) mValue = schema->GetTextProperty(this, kPropValue, nullptr);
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
