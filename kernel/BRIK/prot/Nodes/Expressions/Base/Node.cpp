#include "Nodes/Expressions/Base/Node.h"

#include "Streams/I_Stream.h"

namespace brik {

void* Node::QueryInterface(u32 id) const {
    auto* self = const_cast<Node*>(this);
    switch (id) {
        case iid::I_Unknown:
            return static_cast<I_Unknown*>(self);
        case iid::I_Node:
            return static_cast<I_Node*>(self);
        default:
            return nullptr;
    }
}

void Node::Dump(I_OStream& out) const {
    out.WriteIndent();
    out.put("Dummy Node (ops?)", -1);
    out.put('\n');
}

smart_ptr<I_Node> Node::Clone() const { return nullptr; }

}  // namespace brik
