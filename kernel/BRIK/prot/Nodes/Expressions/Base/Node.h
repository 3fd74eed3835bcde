// Root of every tree node: expression nodes, statement nodes, plan nodes, explain steps, name lists.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_OStream;

// Interface 1451. I_Unknown is a virtual base so that an expression node, which is both an I_ENode
// and a Node, has one count.
struct I_Node : public virtual I_Unknown {
    // A readable description, line by line, at the stream's indentation.
    virtual void Dump(I_OStream& out) const = 0;
    // A new, independent copy of the node and everything it owns (see NodeRegistry.h for how
    // shared sub-nodes stay shared).
    virtual smart_ptr<I_Node> Clone() const = 0;
};

class Node : public I_Node {
    BRIK_REFCOUNTED()

  public:
    Node() = default;
    Node(const Node&) : I_Unknown() {}
    Node& operator=(const Node&) = delete;

    void* QueryInterface(u32 id) const override;

    // "Dummy Node (ops?)" on one line.
    void Dump(I_OStream& out) const override;
    // A bare node has nothing to copy: null.
    smart_ptr<I_Node> Clone() const override;
};

}  // namespace brik
