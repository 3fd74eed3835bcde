#include "Nodes/Functions/ENode_Func_Cast.h"

#include <string>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Nodes/Expressions/Constants/ENodeValueText.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/TypeDefs/ENode_TypeDef.h"
#include "Nodes/Functions/ENode_Func_String.h"
#include "Values/EnumerationTexts.h"
#include "Services/Client/ClientContext.h"
#include "Values/DateTime/DateTimeText.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

bool IsTemporal(i32 type) { return type == kExpr_DATE || type == kExpr_TIME || type == kExpr_DATETIME; }

// The packed word of a date kind as the date-time it stands for.
DateTimeEncoded AsDateTime(i32 kind, i64 word) {
    if (kind == kExpr_DATE) return DateTimeEncoded(DateEncoded(static_cast<i32>(word)), TimeEncoded());
    if (kind == kExpr_TIME) return DateTimeEncoded(DateEncoded(), TimeEncoded(static_cast<u32>(word)));
    return DateTimeEncoded(word);
}

}  // namespace

bool IsCastTargetAccepted(u32 code) {
    if (code >= kTypeBoolean && code <= kTypeVarChar) return true;
    if (code == kTypeText || code == kTypeTimeStamp || code == kTypeMoney) return true;
    return code > kTypeJSONB && code != kTypeCompound && code != kTypeUserDefined && code != 101;
}

ENode_Func_Cast::ENode_Func_Cast(smart_ptr<I_ENode> expression, smart_ptr<I_ENode> target)
    : ENode_Func(std::move(expression), std::move(target)) {
    Describe(*this, "CAST", ArgCountWord(2, 2), "Expr, TargetType", "Executes type cast of Expr result into TargetType.",
             kFuncCat_None);
}

ENode_Func_Cast::ENode_Func_Cast(const ENode_Func_Cast& other) : I_Unknown(), ENode_Func(other) { mType = kExpr_NULL; }

ENode_Func_Cast::~ENode_Func_Cast() = default;

smart_ptr<I_ENode> ENode_Func_Cast::Preprocess_alg(Environment& env) {
    ENode_Func::Preprocess_alg(env);
    mDatabase = env.mDatabase;
    mTarget = nullptr;
    mType = kExpr_NULL;
    mLengthClass = 0;
    auto* target = dynamic_cast<ENode_TypeDef*>(Arg(1));
    if (!target) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mDisplayName, std::string("2"));
    mTarget = smart_ptr<ENode_TypeDef>(target);
    const u32 code = target->mArrayItemsCount != 0 ? static_cast<u32>(kTypeArray) : static_cast<u32>(target->mDataType);
    if (!IsCastTargetAccepted(code)) {
        String what("Cast to ");
        what += Type2String(code);
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what.getBufferUtf8());
    }
    ComputeResultType();
    return nullptr;
}

void ENode_Func_Cast::ComputeResultType() {
    if (!mTarget) {
        mType = kExpr_NULL;
        return;
    }
    switch (static_cast<u32>(mTarget->mDataType)) {
        case kTypeBoolean:
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeLLong:
        case kTypeULLong:
            mType = kExpr_INT;
            break;
        case kTypeFloat:
        case kTypeDouble:
        case kTypeLDouble:
        case kTypeDecimal:
            mType = kExpr_DOUBLE;
            break;
        case kTypeDate: mType = kExpr_DATE; break;
        case kTypeTime: mType = kExpr_TIME; break;
        case kTypeDateTime:
        case kTypeTimeStamp:
            mType = kExpr_DATETIME;
            break;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            mType = kExpr_STRING;
            break;
        case kTypeMoney: mType = kExpr_MONEY; break;
        default:
            // Codes above JSONB name types of extensions: the expression keeps its own kind.
            mType = Arg(0)->get_Type();
            break;
    }
}

void ENode_Func_Cast::CalcLengthClass() {
    if (!mTarget) return;
    const auto code = static_cast<u32>(mTarget->mDataType);
    mLengthClass = code == kTypeString || code == kTypeVarChar || code == kTypeText ? kLength_Variable : kLength_Fixed;
}

u32 ENode_Func_Cast::CalcStringLength(REC_ID record) { return Arg(0)->get_StringLength(record); }

bool ENode_Func_Cast::Converts() {
    if (!mTarget || !IsTemporal(mType)) return false;
    const i32 from = Arg(0)->get_Type();
    return from == kExpr_STRING || (IsTemporal(from) && from != mType);
}

const DTFormat* ENode_Func_Cast::Format() const {
    I_Database* database = mDatabase ? mDatabase : GetCurrentDb();
    if (database) {
        if (const DTFormat* format = database->get_DTFormat()) return format;
    }
    return mType == kExpr_DATETIME ? internal::GetFallbackDateTimeFormat() : internal::GetFallbackDateFormat();
}

i64 ENode_Func_Cast::ConvertedWord(REC_ID record) {
    I_ENode* expression = Arg(0);
    const i32 from = expression->get_Type();
    if (from != kExpr_STRING) {
        const i64 word = expression->get_LLong(record);
        mIsNull = expression->get_IsNull();
        if (mIsNull) return 0;
        const DateTimeEncoded moment = AsDateTime(from, word);
        // Date and time have no part in common: the other kind reads as 0, as value conversions do.
        if (mType == kExpr_DATE) return from == kExpr_TIME ? 0 : moment.date().encoded;
        if (mType == kExpr_TIME) return from == kExpr_DATE ? 0 : static_cast<i64>(moment.time().encoded);
        return moment.encoded;
    }
    const String text = expression->get_String(record, -1);
    mIsNull = expression->get_IsNull() || text.isEmpty();
    if (mIsNull) return 0;
    const char16_t* begin = text.c_str();
    const char16_t* end = begin + text.length();
    try {
        switch (mType) {
            case kExpr_DATE: {
                DateEncoded date;
                Convert_str_date_uu_aux(begin, end, Format(), date);
                return date.encoded;
            }
            case kExpr_TIME: {
                TimeEncoded time;
                Convert_str_time_uu_aux(begin, end, Format(), time);
                return static_cast<i64>(time.encoded);
            }
            default: {
                DateTimeEncoded moment;
                Convert_str_datetime_uu_aux(begin, end, Format(), moment);
                return moment.encoded;
            }
        }
    } catch (xException&) {
        // Text that is no date in the format reads as NULL, like any unreadable argument.
        mIsNull = true;
        return 0;
    }
}

i32 ENode_Func_Cast::get_Long(REC_ID record) {
    if (Converts()) return static_cast<i32>(ConvertedWord(record));
    const i32 value = Arg(0)->get_Long(record);
    mIsNull = Arg(0)->get_IsNull();
    return value;
}

i64 ENode_Func_Cast::get_LLong(REC_ID record) {
    if (Converts()) return ConvertedWord(record);
    const i64 value = Arg(0)->get_LLong(record);
    mIsNull = Arg(0)->get_IsNull();
    return value;
}

double ENode_Func_Cast::get_Double(REC_ID record) {
    if (Converts()) return static_cast<double>(ConvertedWord(record));
    const double value = Arg(0)->get_Double(record);
    mIsNull = Arg(0)->get_IsNull();
    return value;
}

char16_t* ENode_Func_Cast::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    if (Converts()) {
        char16_t* end = ENodeValue2Buffer(record, buffer, maxChars, *this, Format());
        mIsNull = end == nullptr;
        return end;
    }
    char16_t* end = Arg(0)->get_String(record, buffer, maxChars);
    mIsNull = Arg(0)->get_IsNull();
    return end;
}

String ENode_Func_Cast::get_String(REC_ID record, i32 maxChars) {
    if (Converts()) {
        String text = ENodeValue2String(record, maxChars, *this, Format());
        return mIsNull ? String() : text;
    }
    String text = Arg(0)->get_String(record, maxChars);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return String();
    return text;
}

}  // namespace brik
