#include "Nodes/Functions/UDF_Aggr_Description.h"

#include <cstdlib>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_StoredProcedure.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Functions/FunctionRegistry.h"

namespace brik {

namespace {

String ReadText(const smart_ptr<I_ENode>& value) { return value ? value->get_String(0, -1) : String(); }

String ReadLowerText(const smart_ptr<I_ENode>& value) {
    String text = ReadText(value);
    text.toLower();
    return text;
}

u16 ReadCount(const smart_ptr<I_ENode>& value) {
    return value ? static_cast<u16>(static_cast<u32>(value->get_Long(0)) & 0xFFFFu) : u16{0};
}

bool SameNameNoCase(const String& name, const char* handlerName) {
    String lower = name;
    lower.toLower();
    String other(handlerName);
    other.toLower();
    return lower == other;
}

const char* KindWord(i32 kind) {
    switch (kind) {
        case kExpr_NULL: return " NULL_TYPE";
        case kExpr_DATETIME: return " DATETIME_TYPE";
        case kExpr_DATE: return " DATE_TYPE";
        case kExpr_TIME: return " TIME_TYPE";
        case kExpr_POINTER: return " POINTER_TYPE";
        case kExpr_ENUM: return " ENUM_TYPE";
        case kExpr_ARRAY: return " ARRAY_TYPE";
        case kExpr_VARIANT: return " VARIANT_TYPE";
        default: return " NULL_TYPE";
    }
}

// States and results the aggregate node can hold: INT, DOUBLE, STRING and MONEY.
void CheckKind(i32 kind, const char* label) {
    if (kind == kExpr_INT || kind == kExpr_DOUBLE || kind == kExpr_STRING || kind == kExpr_MONEY) return;
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::string(label) + KindWord(kind));
}

smart_ptr<I_ENode> MakeInitialState(i32 kind, const String& text) {
    const std::string utf8 = text.length() ? std::string(text.getBufferUtf8()) : std::string();
    switch (kind) {
        case kExpr_INT:
            return smart_ptr<I_ENode>(new ENode_Int(utf8.empty() ? 0 : static_cast<i64>(std::strtoll(utf8.c_str(), nullptr, 10))));
        case kExpr_DOUBLE:
        case kExpr_MONEY:
            return smart_ptr<I_ENode>(new ENode_Double(utf8.empty() ? 0.0 : std::strtod(utf8.c_str(), nullptr)));
        default:
            return smart_ptr<I_ENode>(new ENode_Str(String(text)));
    }
}

std::string Narrow(const String& text) { return text.length() ? std::string(text.getBufferUtf8()) : std::string(); }

// The function node of a stored function from the database's registry; null when none.
smart_ptr<ENode_Func> MakeRegisteredFunction(I_Database* database, const String& name) {
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(database, iid::I_DatabaseEx);
    if (!ex) return nullptr;
    FunctionRegistry* registry = ex->get_FunctionRegistry();
    if (!registry) return nullptr;
    return smart_ptr<ENode_Func>(CreateFuncNode(name, *registry));
}

}  // namespace

UDF_Aggr_Description::UDF_Aggr_Description(String name, smart_ptr<AggrDefElements> elements)
    : mName(std::move(name)), mElements(std::move(elements)) {}

std::array<ParamHandler, 9> BuildParamsArray() {
    return {{
        {"SFUNC", true, [](UDF_Aggr_Description& d, smart_ptr<I_ENode> v) { d.mParams.SFUNC = ReadLowerText(v); }},
        {"STYPE", true, [](UDF_Aggr_Description& d, smart_ptr<I_ENode> v) { d.mParams.STYPE = ReadLowerText(v); }},
        {"INITCOND", false,
         [](UDF_Aggr_Description& d, smart_ptr<I_ENode> v) {
             d.mParams.INITCOND = ReadText(v);
             d.mInitialState = v;
         }},
        {"RTYPE", true, [](UDF_Aggr_Description& d, smart_ptr<I_ENode> v) { d.mParams.RTYPE = ReadLowerText(v); }},
        {"FINALFUNC", false,
         [](UDF_Aggr_Description& d, smart_ptr<I_ENode> v) { d.mParams.FINALFUNC = ReadLowerText(v); }},
        {"ArgsDescription", true,
         [](UDF_Aggr_Description& d, smart_ptr<I_ENode> v) { d.mParams.ArgsDescription = ReadText(v); }},
        {"FuncDescription", true,
         [](UDF_Aggr_Description& d, smart_ptr<I_ENode> v) { d.mParams.FuncDescription = ReadText(v); }},
        {"ExpectedArgCountMin", true,
         [](UDF_Aggr_Description& d, smart_ptr<I_ENode> v) { d.mParams.ExpectedArgCountMin = ReadCount(v); }},
        {"ExpectedArgCountMax", true,
         [](UDF_Aggr_Description& d, smart_ptr<I_ENode> v) { d.mParams.ExpectedArgCountMax = ReadCount(v); }},
    }};
}

void UDF_Aggr_Description::ApplyParameters() {
    const u32 count = mElements ? mElements->get_Count() : 0;
    if (count < 7) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAMS_TOO_FEW, mName.c_str(), u"7");
    if (count > 9) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAMS_TOO_MUCH, mName.c_str(), u"9");

    const std::array<ParamHandler, 9> handlers = BuildParamsArray();
    std::array<bool, 9> seen{};
    for (AggrDefElement* element : *mElements) {
        const String pairName = element ? element->mName : String();
        size_t match = handlers.size();
        for (size_t i = 0; i < handlers.size(); ++i) {
            if (SameNameNoCase(pairName, handlers[i].name)) {
                match = i;
                break;
            }
        }
        if (match == handlers.size()) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_UNKNOWN, mName.c_str(), pairName.c_str());
        if (seen[match]) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, Narrow(mName), std::string(handlers[match].name));
        handlers[match].handler(*this, element->mValue);
        seen[match] = true;
    }
    for (size_t i = 0; i < handlers.size(); ++i)
        if (handlers[i].required && !seen[i])
            throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND, Narrow(mName), std::string(handlers[i].name));
    if (mParams.ExpectedArgCountMax < mParams.ExpectedArgCountMin)
        throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, Narrow(mName), std::string("ExpectedArgCountMin or ExpectedArgCountMax"));
}

void UDF_Aggr_Description::Prepare(smart_ptr<I_Database> database) {
    mStateType = ParseExprTypeName(mParams.STYPE);
    CheckKind(mStateType, "STYPE");
    mInitialState = MakeInitialState(mStateType, mParams.INITCOND);
    mResultType = ParseExprTypeName(mParams.RTYPE);
    CheckKind(mResultType, "RTYPE");

    // Step function: the state comes first, so an SQL one takes one more argument than a call.
    smart_ptr<I_StoredProcedure> step = database ? database->get_StoredProcedure(mParams.SFUNC) : nullptr;
    if (!step) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND, mName.c_str(), mParams.SFUNC.c_str());
    mStepFunctionLanguage = static_cast<i32>(step->get_Language());
    if (mStepFunctionLanguage == kSP_SQL) {
        if (step->get_MinArgumentCount() != static_cast<u16>(mParams.ExpectedArgCountMin + 1))
            throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, Narrow(mName), std::string("Less than expected args count in step-function"));
        if (step->get_MaxArgumentCount() != static_cast<u16>(mParams.ExpectedArgCountMax + 1))
            throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, Narrow(mName), std::string("More than expected args count in step-function"));
    }
    mStepFunction = MakeRegisteredFunction(database.get(), mParams.SFUNC);
    if (!mStepFunction) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND, mName.c_str(), mParams.SFUNC.c_str());

    mFinalFunction = nullptr;
    if (mParams.FINALFUNC.length() == 0) return;
    smart_ptr<I_StoredProcedure> finish = database->get_StoredProcedure(mParams.FINALFUNC);
    if (!finish) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND, mName.c_str(), mParams.FINALFUNC.c_str());
    if (static_cast<i32>(finish->get_Language()) == kSP_SQL) {
        if (finish->get_MinArgumentCount() < 2)
            throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, Narrow(mName), std::string("Less than two args in final-function"));
        if (finish->get_MaxArgumentCount() > 2)
            throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, Narrow(mName), std::string("More than two args in final-function"));
    }
    mFinalFunction = MakeRegisteredFunction(database.get(), mParams.FINALFUNC);
    if (!mFinalFunction) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND, mName.c_str(), mParams.FINALFUNC.c_str());
}

void CopyParameters(UDF_Aggr_Description& target, const UDF_Aggr_Description& source) {
    target.mParams = source.mParams;
}

void CopyElements(const UDF_Aggr_Description& source, UDF_Aggr_Description& target) {
    if (!source.mElements) return;
    smart_ptr<AggrDefElements> copy(new AggrDefElements(source.mElements->get_Count()));
    for (AggrDefElement* element : *source.mElements) copy->AddItem(element);
    target.mElements = copy;
}

}  // namespace brik
