#include "Nodes/Functions/ENode_Func_Format.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_ValueFormater.h"
#include "Localization/I_Localizable.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

// In the order they are tried; the position + 1 is the format type.
constexpr const char* kFormatKeywords[] = {
    "kNumberFormat",          "kCurrencyFormat",           "kPercentageFormat",         "kScientificFormat",
    "kDateFormat",            "kRuleBasedFormat_SpellOut", "kRuleBasedFormat_Ordinal",  "kRuleBasedFormat_Duration",
    "kRuleBasedFormat_Pattern", "kDateFormatFull",         "kDateFormatLong",           "kDateFormatMedium",
    "kDateFormatShort",       "kDateFormat_Pattern"};

}  // namespace

u32 FormatTypeOfKeyword(const String& keyword) {
    u32 type = 1;
    for (const char* name : kFormatKeywords) {
        const String candidate(name);
        if (keyword.caseCompare(candidate) == 0) return type;
        ++type;
    }
    return 0;
}

ENode_Func_Format::ENode_Func_Format() {
    Describe(*this, "FORMAT", ArgCountWord(1, 4), "value [,pattern] [,format_type] [,locale]",
             "Returns formatted string for any value.");
}

ENode_Func_Format::ENode_Func_Format(const ENode_Func_Format& other) : I_Unknown(), ENode_Func_String(other) {}

ENode_Func_Format::~ENode_Func_Format() = default;

smart_ptr<I_ENode> ENode_Func_Format::Preprocess_alg(Environment& env) {
    if (env.mDatabase) mLocalizable = QueryInterfacePtr<I_Localizable>(env.mDatabase, iid::I_Localizable);
    ENode_Func_String::Preprocess_alg(env);
    mFormater = nullptr;
    mOptionsFixed = true;
    for (u16 i = 1; i < mArgCount; ++i)
        if (Arg(i)->get_Level() != kConst) mOptionsFixed = false;
    if (mOptionsFixed && mArgCount >= 2) UseFormater(ReadOptions(0, -1));
    return nullptr;
}

ENode_Func_Format::Options ENode_Func_Format::ReadOptions(REC_ID record, i32 maxChars) {
    Options options;
    if (mArgCount >= 2) {
        I_ENode* pattern = Arg(1);
        String text = pattern->get_String(record, maxChars);
        if (!pattern->get_IsNull()) options.pattern = std::move(text);
    }
    if (mArgCount >= 3) {
        I_ENode* keyword = Arg(2);
        const String text = CutText(keyword->get_String(record, maxChars), maxChars);
        if (!keyword->get_IsNull()) {
            options.type = FormatTypeOfKeyword(text);
            if (options.type == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Unknown format type");
        }
    }
    if (mArgCount == 4) {
        I_ENode* locale = Arg(3);
        String text = locale->get_String(record, maxChars);
        if (!locale->get_IsNull()) options.locale = std::move(text);
    } else if (mArgCount >= 2 && mLocalizable) {
        const char* name = mLocalizable->get_LocaleName();
        options.locale = String(name ? name : "");
    }
    // With the value alone the root locale (the empty name) is used.
    return options;
}

void ENode_Func_Format::UseFormater(const Options& options) {
    if (mFormater && options == mMadeWith) return;
    // A failure leaves no formatter: the next reading tries again.
    mFormater = nullptr;
    smart_ptr<I_ValueFormater> made =
        CreateLocalValueFormater(&options.pattern, static_cast<EFormat>(options.type), &options.locale);
    if (!made) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Value formatter");
    mFormater = std::move(made);
    mMadeWith = options;
}

String ENode_Func_Format::get_String(REC_ID record, i32 maxChars) {
    if (!mOptionsFixed || !mFormater) UseFormater(ReadOptions(record, maxChars));
    I_ENode* value = Arg(0);
    String text;
    switch (value->get_Type()) {
        case kExpr_NULL:
            mIsNull = true;
            return String();
        case kExpr_INT:
        case kExpr_POINTER: {
            const i64 number = value->get_LLong(record);
            mIsNull = value->get_IsNull();
            if (!mIsNull) text = mFormater->FormatInteger(number);
            break;
        }
        case kExpr_DOUBLE:
        case kExpr_MONEY: {
            const double number = value->get_Double(record);
            mIsNull = value->get_IsNull();
            if (!mIsNull) text = mFormater->FormatDouble(number);
            break;
        }
        case kExpr_STRING:
            text = value->get_String(record, maxChars);
            mIsNull = value->get_IsNull();
            break;
        case kExpr_DATETIME: {
            const i64 encoded = value->get_LLong(record);
            mIsNull = value->get_IsNull();
            if (!mIsNull) text = mFormater->FormatDateTime(DateTimeEncoded(encoded));
            break;
        }
        case kExpr_DATE: {
            const i64 encoded = value->get_LLong(record);
            mIsNull = value->get_IsNull();
            if (!mIsNull) text = mFormater->FormatDate(DateEncoded(static_cast<i32>(static_cast<u32>(encoded))));
            break;
        }
        case kExpr_TIME: {
            const i64 encoded = value->get_LLong(record);
            mIsNull = value->get_IsNull();
            if (!mIsNull) text = mFormater->FormatTime(TimeEncoded(static_cast<u32>(encoded)));
            break;
        }
        default:
            // Enumerations, arrays and variants: the empty text.
            mIsNull = false;
            return String();
    }
    if (mIsNull) return String();
    return text;
}

u32 ENode_Func_Format::CalcStringLength(REC_ID) { return 2044; }

void RegisterFormatFunctions(FunctionRegistry& registry) {
    RegisterFunc(String("format"), [] { return static_cast<ENode_Func*>(new ENode_Func_Format); }, registry);
}

}  // namespace brik
