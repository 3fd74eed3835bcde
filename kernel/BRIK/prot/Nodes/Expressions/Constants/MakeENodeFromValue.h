// Stored values entering expressions: the constant node of a value's type.
#pragma once

#include "Base/smart_ptr.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Values/I_Value.h"

namespace brik {

// The constant of the value's type holding its value (a null value gives the typed constant with
// its null flag set): integers of every width, booleans, doubles, money, texts, binary data,
// dates and times, enumerations (with their type), variants and arrays. A type no constant
// holds raises xFeatureError 0xA000.
smart_ptr<ENode> MakeENodeFromValue(smart_ptr<I_Value> value);

// As MakeENodeFromValue, except that a null value gives the NULL constant, binary data of every
// kind becomes a fixed binary constant (pictures a picture constant) and a variant gives the
// constant of its inner value.
smart_ptr<I_ENode> MakeConstENodeFromValue(smart_ptr<I_Value> value);

}  // namespace brik
