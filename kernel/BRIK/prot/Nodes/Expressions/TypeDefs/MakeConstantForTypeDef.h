// The constant that holds a value of a declared type: the value holder of typed variables.
#pragma once

#include "Nodes/Expressions/TypeDefs/ENode_TypeDef.h"

namespace brik {

// A null constant of the declared type: an empty array when the definition has an item count,
// else a constant of its data type (an enumeration needs its resolved type). A type no constant
// holds raises xFeatureError 0xA000.
smart_ptr<ENode> MakeConstantForTypeDef(smart_ptr<ENode_TypeDef> typeDef);

}  // namespace brik
