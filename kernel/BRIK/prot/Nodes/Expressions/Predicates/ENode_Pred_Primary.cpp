#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"

#include "Interfaces/I_Table.h"

namespace brik {

smart_ptr<I_Node> ENode_Pred_Primary::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Primary(*this)); }

void ENode_Pred_Primary::RebindToTable(smart_ptr<I_Table>) {}

smart_ptr<I_Node> ENode_Pred_CmpOp::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_CmpOp(*this)); }

double ENode_Pred_CmpOp::get_Double(REC_ID record) { return static_cast<double>(get_Long(record)); }

}  // namespace brik
