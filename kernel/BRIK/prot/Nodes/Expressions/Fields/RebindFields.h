// Moving expressions onto a joined table: each field node made for an operand of the join reads
// the joined table's field that stands for it (same join operand, same field storage). The node
// keeps the field it was made for, so RestoreField takes it back.
#pragma once

#include "Base/smart_ptr.h"

namespace brik {

struct I_ENode;
struct I_Field;
struct I_Table;
class ENode_Field;

// Rebinds every field node of the tree; predicates rebind their operands that are not children.
void RebindFieldsToTable(smart_ptr<I_Table> table, smart_ptr<I_ENode> expression);
// The node when it was rebound, null when the table has no field for it (the node is unchanged).
smart_ptr<ENode_Field> RebindFieldNode(smart_ptr<I_Table> table, smart_ptr<ENode_Field> fieldNode);
// The joined field for the node's current field, without changing the node (borrowed; null: none).
I_Field* FindJoinedField(I_Table* table, ENode_Field& fieldNode);
// Whether two fields keep their values in one storage.
bool HasSameStorage(I_Field* a, I_Field* b);

}  // namespace brik
