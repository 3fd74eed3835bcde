#include "Nodes/Expressions/Errors/ENode_ErrorConst.h"

#include <cstdint>

#include "Nodes/Expressions/Variables/ENode_Indirect.h"
#include "Nodes/Expressions/Variables/ENode_ParameterDef.h"

namespace brik {

namespace {

// The node a variable or an indirect reference currently stands for (the node itself otherwise).
I_ENode* StoodFor(I_ENode* node) {
    // Bounded: a chain of stand-ins never loops back, but a fault must not hang the reader.
    for (int hops = 0; node && hops < 64; ++hops) {
        if (auto* variable = dynamic_cast<ENode_ParameterDef*>(node)) {
            node = variable->get_ValueNode().get();
        } else if (auto* indirect = dynamic_cast<ENode_Indirect*>(node)) {
            node = indirect->get_Target().get();
        } else {
            return node;
        }
    }
    return nullptr;
}

}  // namespace

// ENode_Error_Int

smart_ptr<I_Node> ENode_Error_Int::Clone() const { return smart_ptr<I_Node>(new ENode_Error_Int(*this)); }
i32 ENode_Error_Int::get_Level() { return kVolatile; }

void ENode_Error_Int::Consume() {
    mValue = 0;
    // The text is made again from the cleared code.
    mLength = 0;
}

// ENode_ErrorStr

smart_ptr<I_Node> ENode_ErrorStr::Clone() const { return smart_ptr<I_Node>(new ENode_ErrorStr(*this)); }
i32 ENode_ErrorStr::get_Level() { return kVolatile; }

void ENode_ErrorStr::Consume() {
    mText.clear();
    mLength = 0;
}

// ENode_Exception

ENode_Exception::ENode_Exception(const xException& exception) : ENode_Const(kNode_General), mException(exception) {}

ENode_Exception::ENode_Exception(const ENode_Exception& other)
    : I_Unknown(), ENode_Const(other), mException(other.mException) {}

smart_ptr<I_Node> ENode_Exception::Clone() const { return smart_ptr<I_Node>(new ENode_Exception(*this)); }
i32 ENode_Exception::get_Type() { return kExpr_POINTER; }
i32 ENode_Exception::get_Level() { return kStable; }

i64 ENode_Exception::get_LLong(REC_ID) {
    if (mIsNull) return 0;
    return static_cast<i64>(reinterpret_cast<std::uintptr_t>(&mException));
}

void ENode_Exception::Assign(smart_ptr<I_ENode> source) {
    if (!source || source->get_IsNull()) {
        mIsNull = true;
        return;
    }
    // Only a node known to hold an exception is copied from: an address read from any other
    // node would be a number taken for a pointer.
    auto* exception = dynamic_cast<ENode_Exception*>(StoodFor(source.get()));
    if (!exception) ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "brik::ENode_Exception::Assign", __LINE__, "");
    if (exception->get_IsNull()) {
        mIsNull = true;
        return;
    }
    if (exception != this) mException = exception->mException;
    mIsNull = false;
}

}  // namespace brik
