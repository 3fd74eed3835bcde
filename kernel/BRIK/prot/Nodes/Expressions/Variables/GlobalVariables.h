// The server-wide SQL variables: session variables ("@x", one value per client) and system variables
// ("@@x", such as the error variables the SQL database sets after a failure).
#pragma once

#include <vector>

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Locks/Thread_Mutex_Win.h"

namespace brik {

class ENode;
class ENode_ParameterDef;
struct Environment;
class String;

// The registry of the server-wide SQL variables: session variables ("@x", one value per client)
// and system variables ("@@x", such as the error variables the SQL database sets after a failure).
// One mutex guards both lists. Made by kernel start, destroyed by shut-down.
struct GlobalVariables {
    GlobalVariables();
    ~GlobalVariables();
    GlobalVariables(const GlobalVariables&) = delete;
    GlobalVariables& operator=(const GlobalVariables&) = delete;

    Thread_Mutex_Win mutex;
    std::vector<smart_ptr<ENode_ParameterDef>> userVariables;
    std::vector<smart_ptr<ENode_ParameterDef>> systemVariables;
};

extern GlobalVariables* gGlobalVariables;

// The variable of that exact name in the user list (FindOrCreateGlobalVariable) or the system list
// (FindGlobalVariable), switched to the calling client's value; made (no type, mode 3), prepared
// with the environment (a plain one when null) and appended when absent. Before kernel start
// (no registry): xFeatureError 0xA000.
void FindOrCreateGlobalVariable(smart_ptr<ENode>& node, const String& name, Environment* environment);
void FindGlobalVariable(smart_ptr<ENode>& node, const String& name, Environment* environment);
// The system variable of that name, switched to the calling client's value, or null: never made.
smart_ptr<ENode> FindGlobalVariable(const String& name);

// A client has gone: its value of every session variable is dropped (the variable selects afresh
// on its next access). The variables' part of the server's client-departure call.
void DropClientVariableValues(u64 clientId);

}  // namespace brik
