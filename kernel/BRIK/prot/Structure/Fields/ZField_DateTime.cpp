#include "Structure/Fields/ZField_DateTime.h"

#include <cstdint>
#include <string>

#include "Interfaces/I_Database.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_Table.h"
#include "Sets/Range.h"
#include "Structure/Fields/FieldSchemaRule.h"
#include "Interfaces/I_FldStorage.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

// A decimal integer within [low, high]: an optional minus and digits, nothing else.
bool ParseDecimal(const std::string& text, i64 low, i64 high, i64* out) {
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) at = 1;
    if (at >= text.size()) return false;
    // Accumulated as a negative number: INT64_MIN has no positive twin.
    i64 v = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return false;
        const i64 digit = c - '0';
        if (v < (INT64_MIN + digit) / 10) return false;
        v = v * 10 - digit;
    }
    if (!negative) {
        if (v == INT64_MIN) return false;
        v = -v;
    }
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

}  // namespace

void FldDateTime_Imp::CreateValues(u32 type, u16 flags, I_PropertyContainer*) {
    I_Table* table = get_Table();
    I_Database* db = table ? table->get_Database() : nullptr;
    I_Value* value = internal::CreateValue(type, static_cast<u16>(flags & kFldNullable), db);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    mOldValue = mValue->Clone(false);
}

smart_ptr<I_Value> FldDateTime_Imp::ConvertToFieldType(smart_ptr<I_Value> value) const {
    if (!value || value->get_Type() == get_Type()) return value;
    smart_ptr<I_Value> converted = mValue->Clone(false);
    if (value->get_IsNull()) converted->put_IsNull(true);
    else if (value->get_Category() == vcString) converted->put_String(value->get_String());
    else converted->Assign(*value);
    return converted;
}

smart_ptr<Range> FldDateTime_Imp::ConvertRangeToFieldType(smart_ptr<Range> range) const {
    if (!range || range->get_Type() == get_Type()) return range;
    auto convert = [this](smart_ptr<I_Value const> end) -> smart_ptr<I_Value const> {
        if (!end) return nullptr;
        return smart_ptr<I_Value const>(ConvertToFieldType(smart_ptr<I_Value>(const_cast<I_Value*>(end.get()))).get());
    };
    return smart_ptr<Range>(MakeNewRange(range->get_IsLeftIncluded(), convert(range->get_LeftValue()),
                                         convert(range->get_RightValue()), range->get_IsRightIncluded()));
}

void FldDateTime_Imp::StoreDefaultValue() const {
    I_SchemaStorable* side = FieldSchemaSide(this);
    smart_ptr<I_Schema> schema = side ? side->get_Schema() : nullptr;
    if (!schema) return;
    String text;
    if (mDefaultValue && !mDefaultValue->get_IsNull()) text.addLLong(GetIntegerForm(*mDefaultValue));
    schema->PutStringProperty(side, kFieldAttrDefaultValue, text, true);
}

void FldDateTime_Imp::LoadDefaultValue() {
    String text;
    if (!ReadFieldStringAttribute(this, kFieldAttrDefaultValue, &text) || text.isEmpty()) return;
    i64 form = 0;
    const char* utf8 = text.getBufferUtf8();
    if (!utf8 || !ParseDecimal(utf8, get_MinForm(), get_MaxForm(), &form)) return;
    smart_ptr<I_Value> value = mDefaultValue ? mDefaultValue : mValue->Clone(false);
    PutIntegerForm(*value, form);
    mDefaultValue = value;
}

i64 ZDate::GetIntegerForm(const I_Value& value) const { return value.get_Long(); }
void ZDate::PutIntegerForm(I_Value& value, i64 form) const { value.put_Long(static_cast<i32>(form)); }

i64 ZTime::GetIntegerForm(const I_Value& value) const { return value.get_ULong(); }
void ZTime::PutIntegerForm(I_Value& value, i64 form) const { value.put_ULong(static_cast<u32>(form)); }

i64 ZDateTime::GetIntegerForm(const I_Value& value) const { return value.get_LLong(); }
void ZDateTime::PutIntegerForm(I_Value& value, i64 form) const { value.put_LLong(form); }

}  // namespace brik
