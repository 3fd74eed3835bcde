#include "Nodes/Expressions/Variables/ENode_Upsert.h"

#include "Exceptions/Exceptions.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"

namespace brik {

ENode_DataProvider_Field_ForUpsert::ENode_DataProvider_Field_ForUpsert(String name)
    : ENode(kNode_General), mName(std::move(name)) {}

ENode_DataProvider_Field_ForUpsert::ENode_DataProvider_Field_ForUpsert(
    const ENode_DataProvider_Field_ForUpsert& other)
    : I_Unknown(), ENode(other), mName(other.mName) {}

smart_ptr<I_Node> ENode_DataProvider_Field_ForUpsert::Clone() const {
    return smart_ptr<I_Node>(new ENode_DataProvider_Field_ForUpsert(*this));
}

void ENode_DataProvider_Field_ForUpsert::Dump(I_OStream& out) const { PutIndentedLine(out, mName); }

i32 ENode_DataProvider_Field_ForUpsert::get_Kind() { return kNode_UpsertField; }
i32 ENode_DataProvider_Field_ForUpsert::get_Level() { return kVolatile; }

I_ENode& ENode_DataProvider_Field_ForUpsert::Provider() {
    if (!mpProvider) {
        const char16_t* name = mName.c_str();
        throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, name ? name : u"");
    }
    return *mpProvider;
}

i32 ENode_DataProvider_Field_ForUpsert::get_Long(REC_ID record) {
    I_ENode& provider = Provider();
    const i32 value = provider.get_Long(record);
    mIsNull = provider.get_IsNull();
    return value;
}

i64 ENode_DataProvider_Field_ForUpsert::get_LLong(REC_ID record) {
    I_ENode& provider = Provider();
    const i64 value = provider.get_LLong(record);
    mIsNull = provider.get_IsNull();
    return value;
}

double ENode_DataProvider_Field_ForUpsert::get_Double(REC_ID record) {
    I_ENode& provider = Provider();
    const double value = provider.get_Double(record);
    mIsNull = provider.get_IsNull();
    return value;
}

char16_t* ENode_DataProvider_Field_ForUpsert::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    I_ENode& provider = Provider();
    char16_t* end = provider.get_String(record, buffer, maxChars);
    mIsNull = provider.get_IsNull();
    return end;
}

String ENode_DataProvider_Field_ForUpsert::get_String(REC_ID record, i32 maxChars) {
    I_ENode& provider = Provider();
    String text = provider.get_String(record, maxChars);
    mIsNull = provider.get_IsNull();
    return text;
}

smart_ptr<ENode_Array> ENode_DataProvider_Field_ForUpsert::get_Array(REC_ID record) {
    I_ENode& provider = Provider();
    smart_ptr<ENode_Array> array = provider.get_Array(record);
    mIsNull = provider.get_IsNull();
    return array;
}

smart_ptr<I_ValueVariant> ENode_DataProvider_Field_ForUpsert::get_Variant(REC_ID record) {
    I_ENode& provider = Provider();
    smart_ptr<I_ValueVariant> variant = provider.get_Variant(record);
    mIsNull = provider.get_IsNull();
    return variant;
}

smart_ptr<I_Value> ENode_DataProvider_Field_ForUpsert::get_Value() { return Provider().get_Value(); }

}  // namespace brik
