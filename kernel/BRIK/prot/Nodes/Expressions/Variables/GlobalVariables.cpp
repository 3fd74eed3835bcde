#include "Nodes/Expressions/Variables/GlobalVariables.h"

#include <mutex>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Variables/ENode_ParameterDef.h"
#include "Services/Client/ClientContext.h"
#include "Values/I_Value.h"

namespace brik {

GlobalVariables* gGlobalVariables = nullptr;

namespace {


using Variables = std::vector<smart_ptr<ENode_ParameterDef>>;

GlobalVariables& Registry() {
    if (!gGlobalVariables) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Global SQL variables before kernel start");
    return *gGlobalVariables;
}

// The caller holds the registry's mutex.
ENode_ParameterDef* FindIn(const Variables& list, const String& name) {
    for (const smart_ptr<ENode_ParameterDef>& variable : list) {
        if (variable->get_Name() == name) return variable.get();
    }
    return nullptr;
}

// The variable itself for names with an at sign (they keep one value per client), else its value.
smart_ptr<ENode> Answer(ENode_ParameterDef& variable) {
    if (variable.get_IsSessionVar()) return smart_ptr<ENode>(&variable);
    return smart_ptr<ENode>(AsENode(variable.get_ValueNode().get()));
}

void FindOrCreate(Variables& list, smart_ptr<ENode>& node, const String& name, Environment* environment) {
    GlobalVariables& registry = Registry();
    std::lock_guard<Thread_Mutex_Win> lock(registry.mutex);
    node = nullptr;
    if (ENode_ParameterDef* found = FindIn(list, name)) {
        found->SelectClientValue();
        node = Answer(*found);
        return;
    }
    smart_ptr<ENode_ParameterDef> variable(new ENode_ParameterDef(name, nullptr, kParam_InOut, nullptr));
    smart_ptr<I_ENode> replacement;
    if (environment) {
        replacement = variable->Preprocess(*environment);
    } else {
        Environment plain(nullptr, nullptr, nullptr);
        replacement = variable->Preprocess(plain);
    }
    list.push_back(variable);
    node = replacement ? smart_ptr<ENode>(AsENode(replacement.get())) : smart_ptr<ENode>(variable.get());
}

}  // namespace

GlobalVariables::GlobalVariables() = default;
GlobalVariables::~GlobalVariables() = default;

void FindOrCreateGlobalVariable(smart_ptr<ENode>& node, const String& name, Environment* environment) {
    FindOrCreate(Registry().userVariables, node, name, environment);
}

void FindGlobalVariable(smart_ptr<ENode>& node, const String& name, Environment* environment) {
    FindOrCreate(Registry().systemVariables, node, name, environment);
}

smart_ptr<ENode> FindGlobalVariable(const String& name) {
    if (!gGlobalVariables) return nullptr;
    std::lock_guard<Thread_Mutex_Win> lock(gGlobalVariables->mutex);
    ENode_ParameterDef* found = FindIn(gGlobalVariables->systemVariables, name);
    if (!found) return nullptr;
    found->SelectClientValue();
    return Answer(*found);
}

void DropClientVariableValues(u64 clientId) {
    if (!gGlobalVariables) return;
    std::lock_guard<Thread_Mutex_Win> lock(gGlobalVariables->mutex);
    for (const smart_ptr<ENode_ParameterDef>& variable : gGlobalVariables->userVariables) {
        variable->DropClientValue(clientId);
    }
    // System variables keep one value per client too (the last error of each client).
    for (const smart_ptr<ENode_ParameterDef>& variable : gGlobalVariables->systemVariables) {
        variable->DropClientValue(clientId);
    }
}

}  // namespace brik
