#include "Nodes/Expressions/Variables/VariableLookup.h"

#include "Nodes/Expressions/Variables/GlobalVariables.h"
#include "Exceptions/Exceptions.h"
#include "Services/Client/ClientContext.h"

namespace brik {

namespace {

bool StartsWithAt(const String& name, i32 count) {
    if (name.length() < count) return false;
    for (i32 i = 0; i < count; ++i) {
        if (name.c_str()[i] != u'@') return false;
    }
    return true;
}

}  // namespace

bool GetIdentifierCompareFlag(const Environment&) { return false; }

smart_ptr<ENode> FindVariable(Environment& env, const String& name) {
    if (StartsWithAt(name, 2)) return FindGlobalVariable(name);
    if (StartsWithAt(name, 1)) {
        smart_ptr<ENode> node;
        FindOrCreateGlobalVariable(node, name, &env);
        return node;
    }
    for (Environment* scope = &env; scope; scope = scope->mParent) {
        if (smart_ptr<ENode> found = FindVariableInList(scope->mVariables.get(), name, GetIdentifierCompareFlag(*scope))) {
            return found;
        }
    }
    return nullptr;
}

smart_ptr<ENode> FindVariableInList(const VariableList* list, const String& name, bool compareFlag) {
    smart_ptr<ENode> answer;
    if (!list) return answer;
    for (ENode_ParameterDef* variable : *list) {
        if (!variable || StringCompare(variable->get_Name(), name, compareFlag) != 0) continue;
        variable->SelectClientValue();
        answer = variable->get_IsSessionVar() ? smart_ptr<ENode>(variable)
                                              : smart_ptr<ENode>(AsENode(variable->get_ValueNode().get()));
    }
    return answer;
}

smart_ptr<ENodeArray> MakeENodeArrayFromNames(Environment& env, smart_ptr<Name_List> names) {
    const u32 count = names ? static_cast<u32>(names->mNames.size()) : 0;
    smart_ptr<ENodeArray> nodes(new ENodeArray(std::max<u32>(count, 1)));
    if (!names) return nodes;
    for (const String& name : names->mNames) {
        smart_ptr<ENode> node = FindVariable(env, name);
        if (!node) {
            const char16_t* text = name.c_str();
            throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, text ? text : u"");
        }
        nodes->AddItem(node.get());
    }
    return nodes;
}

}  // namespace brik
