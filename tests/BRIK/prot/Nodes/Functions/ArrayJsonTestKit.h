// Helpers of the array, JSON, conditional and CASE tests: array constants, calls by name over
// constant nodes, and one reading of a node as text (nullopt for NULL).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "StringTestKit.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_DateTime.h"
#include "Nodes/Expressions/TypeDefs/ENode_TypeDef.h"

namespace brik {
namespace arrtest {

using Nodes = std::vector<smart_ptr<I_ENode>>;
using strtest::Str;
using strtest::Text;

inline smart_ptr<ENode_Array> Arr(const Nodes& items) {
    smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ENodeItems>(new ENodeItems(10))));
    for (const smart_ptr<I_ENode>& item : items) array->AddItem(item);
    return array;
}

inline smart_ptr<I_ENode> ArrNode(const Nodes& items) { return smart_ptr<I_ENode>(Arr(items).get()); }

inline smart_ptr<I_ENode> Date(const char* text) { return smart_ptr<I_ENode>(new ENode_Date(text, nullptr)); }

inline smart_ptr<ENode_TypeDef> TypeDef(i32 dataType, u32 length = 0, u32 items = 0) {
    smart_ptr<ENode_TypeDef> def(new ENode_TypeDef());
    def->mDataType = dataType;
    def->mLength = length;
    def->mArrayItemsCount = items;
    return def;
}

inline smart_ptr<FuncArgs> ArgList(const Nodes& nodes) {
    smart_ptr<FuncArgs> list(new FuncArgs(static_cast<u32>(nodes.size())));
    for (const smart_ptr<I_ENode>& node : nodes) list->AddItem(node.get());
    return list;
}

// The call by name, prepared.
inline smart_ptr<ENode_Func> Call(const char* name, const Nodes& args) {
    smart_ptr<ENode_Func> node = MakeFunction(name, ArgList(args));
    fntest::Prepare(*node);
    return node;
}

// The text reading (no limit); nullopt for NULL.
inline Text Read(I_ENode& node, REC_ID record = 0) {
    const String text = node.get_String(record, -1);
    if (node.get_IsNull()) return std::nullopt;
    return strtest::Units(text);
}

struct CallCase {
    const char* function;
    Nodes args;
    Text expected;
};

inline void RunCallCases(const std::vector<CallCase>& cases) {
    for (const CallCase& c : cases) {
        smart_ptr<ENode_Func> node = Call(c.function, c.args);
        EXPECT_EQ(strtest::Show(Read(*node)), strtest::Show(c.expected))
            << c.function << " case " << (&c - cases.data());
    }
}

}  // namespace arrtest
}  // namespace brik
