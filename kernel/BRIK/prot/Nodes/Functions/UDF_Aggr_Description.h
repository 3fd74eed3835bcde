// The description of a user-defined aggregate (CREATE AGGREGATE): its named parameters as
// written, the nine-member parameter block the handlers fill, and what preparation makes of it
// for the aggregate node: the state and result kinds, the initial state constant and the step
// and final function nodes from the database's function registry.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Interfaces/I_Database.h"
#include "Nodes/Functions/ENode_Func.h"

namespace brik {

// One description pair: the parameter's name as written and the expression after it.
class AggrDefElement : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(AggrDefElement)

  public:
    AggrDefElement(String name, smart_ptr<I_ENode> value) : mName(std::move(name)), mValue(std::move(value)) {}

    String mName;
    smart_ptr<I_ENode> mValue;
};

using AggrDefElements = ArrayOfSmartPtrs<smart_ptr<AggrDefElement>>;

// The parameter block, initialised and copied as one.
struct UDF_Aggr_Parameters {
    String SFUNC;
    String STYPE;
    String INITCOND;
    String RTYPE;
    String FINALFUNC;
    String ArgsDescription;
    String FuncDescription;
    u16 ExpectedArgCountMin = 0;
    u16 ExpectedArgCountMax = 0;
};

class UDF_Aggr_Description : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(UDF_Aggr_Description)

  public:
    UDF_Aggr_Description(String name, smart_ptr<AggrDefElements> elements);

    // Runs the handlers over the pairs in order and checks the block: the pair count (7 to 9,
    // xUDF_AggrError 0x73504/0x73505), unknown (0x73507) or repeated (0x73508) names, missing
    // required ones (0x73506) and the argument-count range (0x73508).
    void ApplyParameters();
    // Kinds, initial state and function nodes; raises on the first failed check.
    void Prepare(smart_ptr<I_Database> database);

    const String& get_Name() const { return mName; }
    const smart_ptr<AggrDefElements>& get_Elements() const { return mElements; }

    String mName;
    smart_ptr<AggrDefElements> mElements;
    UDF_Aggr_Parameters mParams;
    smart_ptr<ENode_Func> mStepFunction;
    i32 mStepFunctionLanguage = 0;
    smart_ptr<ENode_Func> mFinalFunction;
    smart_ptr<I_ENode> mInitialState;
    i32 mStateType = kExpr_NULL;
    i32 mResultType = kExpr_NULL;
};

// A parameter handler takes over the value node.
struct ParamHandler {
    const char* name;
    bool required;
    std::function<void(UDF_Aggr_Description&, smart_ptr<I_ENode>)> handler;
};

// The nine handlers: SFUNC, STYPE, INITCOND, RTYPE, FINALFUNC, ArgsDescription, FuncDescription,
// ExpectedArgCountMin, ExpectedArgCountMax.
std::array<ParamHandler, 9> BuildParamsArray();

void CopyParameters(UDF_Aggr_Description& target, const UDF_Aggr_Description& source);
// The target gets a new array holding the source's elements (shared, one more reference each).
void CopyElements(const UDF_Aggr_Description& source, UDF_Aggr_Description& target);

}  // namespace brik
