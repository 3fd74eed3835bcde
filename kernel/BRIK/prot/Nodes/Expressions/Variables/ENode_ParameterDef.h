// A declared variable or parameter. Its declaration, per-client values and resolution come with
// the variables family; until then it is a bare general node that preparation can list.
#pragma once

#include "Nodes/Expressions/Base/ENode.h"

namespace brik {

class ENode_ParameterDef : public ENode {
  public:
    ENode_ParameterDef() : ENode(kNode_General) {}
    ENode_ParameterDef(const ENode_ParameterDef& other) = default;

    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_ParameterDef(*this)); }
};

}  // namespace brik
