// The array constant: a list of item nodes. Its items and readings come with the array constant
// family; until then it is an empty array node.
#pragma once

#include "Nodes/Expressions/Constants/ENode_Const.h"

namespace brik {

class ENode_Array : public ENode_Const {
  public:
    ENode_Array() : ENode_Const(kNode_ArrayConst) { mType = kExpr_ARRAY; }
    ENode_Array(const ENode_Array& other) = default;

    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Array(*this)); }
};

}  // namespace brik
