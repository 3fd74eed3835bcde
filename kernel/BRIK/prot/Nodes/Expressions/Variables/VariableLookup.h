// How SQL code names resolve to variables: "@@x" a system variable, "@x" a session variable (made
// on first use), any other name the nearest declaration in the block environments outward.
#pragma once

#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/NameLists/Name_List.h"
#include "Nodes/Expressions/Variables/ENode_ParameterDef.h"

namespace brik {

using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// A system variable is only found, never made (null when absent); a session variable is made
// when absent; a local one is searched in env and then in its parents. Null when not found.
smart_ptr<ENode> FindVariable(Environment& env, const String& name);

// The last variable of the list with that name (StringCompare with compareFlag): a session
// variable itself, any other its value holder. Null for a null list or no match.
smart_ptr<ENode> FindVariableInList(const VariableList* list, const String& name, bool compareFlag);

// One variable per name, in order (the targets of FETCH ... INTO and SELECT ... INTO). An unknown
// name: xDBError 0x51500 naming it.
smart_ptr<ENodeArray> MakeENodeArrayFromNames(Environment& env, smart_ptr<Name_List> names);

// The identifier comparison flag of the environment's database; false without a database. Until
// databases answer it, every database compares as false does.
bool GetIdentifierCompareFlag(const Environment& env);

}  // namespace brik
