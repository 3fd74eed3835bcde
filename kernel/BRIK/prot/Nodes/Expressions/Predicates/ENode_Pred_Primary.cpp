#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"

#include <utility>

#include "Base/InterfaceIds.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Services/Client/ClientContext.h"
#include "Values/DateTime/DateTimeText.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_enum.h"

namespace brik {

smart_ptr<I_Node> ENode_Pred_Primary::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Primary(*this)); }

void ENode_Pred_Primary::RebindToTable(smart_ptr<I_Table>) {}

smart_ptr<I_Node> ENode_Pred_CmpOp::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_CmpOp(*this)); }

double ENode_Pred_CmpOp::get_Double(REC_ID record) { return static_cast<double>(get_Long(record)); }

// ---- IS NULL

ENode_Pred_IsNull::ENode_Pred_IsNull(smart_ptr<I_ENode> operand, bool isNot)
    : ENode_Pred_CmpOp(std::move(operand)), mIsNot(isNot) {
    Describe("IS NULL", "arg1 [, arg2]", 1, 2);
    put_DisplayName(isNot ? "IS NOT NUL" : "IS NULL");
}

smart_ptr<I_Node> ENode_Pred_IsNull::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_IsNull(*this)); }

i32 ENode_Pred_IsNull::get_Long(REC_ID record) {
    mIsNull = false;
    return ReadsNull(Arg(0), record) != mIsNot ? 1 : 0;
}

bool ReadsNull(I_ENode* operand, REC_ID record) {
    switch (operand->get_Type()) {
        case kExpr_ARRAY:
            operand->get_Array(record);
            break;
        case kExpr_VARIANT:
            operand->get_Variant(record);
            break;
        default:
            operand->get_Long(record);
            break;
    }
    return operand->get_IsNull();
}

// ---- operand helpers

i64 GetDateTimeKey(I_ENode* operand, REC_ID record) {
    const i32 type = operand->get_Type();
    if (type == kExpr_STRING) {
        const String text = operand->get_String(record, -1);
        if (operand->get_IsNull()) return 0;
        I_Database* db = GetCurrentDb();
        DateTimeEncoded key;
        Convert_str_datetime_aa_aux(text.getBufferA(), db ? db->get_DTFormat() : nullptr, key);
        return key.encoded;
    }
    const i64 value = operand->get_LLong(record);
    const u64 low = static_cast<u64>(value) & 0xFFFFFFFFu;
    switch (type) {
        case kExpr_DATETIME:
            return value;
        case kExpr_DATE:
            return static_cast<i64>(low << 32);
        case kExpr_TIME:
            return static_cast<i64>(low);
        default:
            return 0;
    }
}

u32 GetEnumKey(I_ENode* operand, smart_ptr<I_Type_Enumerated> enumType, REC_ID record) {
    if (operand->get_Type() == kExpr_STRING) {
        const String text = operand->get_String(record, -1);
        return operand->get_IsNull() ? 0u : GetEnumValueAsInt(text, enumType);
    }
    const i32 value = operand->get_Long(record);
    if (!operand->get_IsNull()) CheckValue(static_cast<u16>(value), enumType);
    return static_cast<u32>(value);
}

namespace {

template <class T>
i32 Order(const T& first, const T& second) {
    if (first > second) return kCompare_Greater;
    if (first < second) return kCompare_Less;
    return kCompare_Equal;
}

// NULL ranks above every value.
i32 OrderNulls(bool firstNull, bool secondNull) {
    if (firstNull) return secondNull ? kCompare_Equal : kCompare_Greater;
    return kCompare_Less;
}

smart_ptr<I_Type_Enumerated> EnumTypeOf(I_ENode* operand) {
    smart_ptr<I_Unknown> bound = operand->get_BoundObject();
    return smart_ptr<I_Type_Enumerated>(QueryInterfaceAs<I_Type_Enumerated>(bound.get(), iid::I_Type_Enumerated));
}

}  // namespace

i32 CompareOperands(REC_ID record, i32 typeCode, I_ENode* first, I_ENode* second) {
    // Each operand's value is followed by its own null flag, so one node on both sides reads right.
    switch (typeCode) {
        case kExpr_INT: {
            const i64 a = first->get_LLong(record);
            const bool aNull = first->get_IsNull();
            const i64 b = second->get_LLong(record);
            const bool bNull = second->get_IsNull();
            return aNull || bNull ? OrderNulls(aNull, bNull) : Order(a, b);
        }
        case kExpr_DOUBLE:
        case kExpr_MONEY: {
            const double a = first->get_Double(record);
            const bool aNull = first->get_IsNull();
            const double b = second->get_Double(record);
            const bool bNull = second->get_IsNull();
            return aNull || bNull ? OrderNulls(aNull, bNull) : Order(a, b);
        }
        case kExpr_DATETIME: {
            const i64 a = GetDateTimeKey(first, record);
            const bool aNull = first->get_IsNull();
            const i64 b = GetDateTimeKey(second, record);
            const bool bNull = second->get_IsNull();
            return aNull || bNull ? OrderNulls(aNull, bNull) : Order(a, b);
        }
        case kExpr_ENUM: {
            smart_ptr<I_Type_Enumerated> type = EnumTypeOf(first);
            if (!type) type = EnumTypeOf(second);
            if (type) {
                const u32 a = GetEnumKey(first, type, record);
                const bool aNull = first->get_IsNull();
                const u32 b = GetEnumKey(second, type, record);
                const bool bNull = second->get_IsNull();
                return aNull || bNull ? OrderNulls(aNull, bNull) : Order(a, b);
            }
            // Without an enumerated type the identifiers are compared as text.
            [[fallthrough]];
        }
        case kExpr_STRING: {
            const String a = first->get_String(record, -1);
            const bool aNull = first->get_IsNull();
            const String b = second->get_String(record, -1);
            const bool bNull = second->get_IsNull();
            if (aNull || bNull) return OrderNulls(aNull, bNull);
            const i32 order = a.compare(b);
            return order > 0 ? kCompare_Greater : order < 0 ? kCompare_Less : kCompare_Equal;
        }
        default:
            // NULL, DATE, TIME (compared as DATETIME keys), POINTER, ARRAY, VARIANT, unknown codes.
            return kCompare_NotComparable;
    }
}

}  // namespace brik
