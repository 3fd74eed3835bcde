// A built-in function node over argument nodes, preprocessed as a statement would before its first row.
#pragma once

#include <initializer_list>

#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Functions/ENode_Func.h"
#include "Nodes/Functions/FunctionRegistry.h"

namespace zbench {

inline brik::smart_ptr<brik::ENode_Func> BoundFunction(const char* name,
                                                       std::initializer_list<brik::smart_ptr<brik::I_ENode>> nodes) {
    brik::smart_ptr<brik::FuncArgs> args(new brik::FuncArgs(static_cast<brik::u32>(nodes.size())));
    for (const brik::smart_ptr<brik::I_ENode>& node : nodes) args->AddItem(node.get());
    brik::smart_ptr<brik::ENode_Func> function = brik::MakeFunction(name, args);
    brik::Environment env(nullptr, nullptr, nullptr);
    function->Preprocess(env);
    return function;
}

}  // namespace zbench
