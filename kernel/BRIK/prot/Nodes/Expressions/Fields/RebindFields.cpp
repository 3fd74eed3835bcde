#include "Nodes/Expressions/Fields/RebindFields.h"

#include "Interfaces/I_Table.h"
#include "Nodes/Expressions/Fields/ENode_Field.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"
#include "Interfaces/I_FieldEx.h"

namespace brik {

namespace {

u32 JoinOperandOf(I_Field* field) {
    auto* ex = QueryInterfaceAs<I_FieldEx>(field, iid::I_FieldEx);
    return ex ? ex->get_JoinColumnIndex() : 0;
}

// The first field of the table from join operand `operand` sharing `field`'s storage.
I_Field* FindCorresponding(I_Table* table, u32 operand, I_Field* field) {
    if (!table || !field || operand == 0) return nullptr;
    const u16 count = table->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> candidate = table->get_Field(i);
        if (candidate && JoinOperandOf(candidate.get()) == operand && HasSameStorage(candidate.get(), field))
            return candidate.get();
    }
    return nullptr;
}

}  // namespace

bool HasSameStorage(I_Field* a, I_Field* b) {
    if (!a || !b) return false;
    I_FldStorage* storage = a->get_FldStorage();
    return storage && storage == b->get_FldStorage();
}

smart_ptr<ENode_Field> RebindFieldNode(smart_ptr<I_Table> table, smart_ptr<ENode_Field> fieldNode) {
    if (!fieldNode) return nullptr;
    const u32 operand = fieldNode->get_JoinIndex().index & 0xFFFFu;
    I_Field* joined = FindCorresponding(table.get(), operand, fieldNode->get_OriginalField());
    if (!joined) return nullptr;
    fieldNode->RebindTo(joined);
    return fieldNode;
}

I_Field* FindJoinedField(I_Table* table, ENode_Field& fieldNode) {
    const u32 operand = fieldNode.get_JoinIndex().index & 0xFFFFu;
    return FindCorresponding(table, operand, fieldNode.get_Field());
}

void RebindFieldsToTable(smart_ptr<I_Table> table, smart_ptr<I_ENode> expression) {
    if (!expression) return;
    if (auto* field = AsFieldNode(expression.get())) {
        RebindFieldNode(table, smart_ptr<ENode_Field>(field));
    } else if (auto* predicate = dynamic_cast<ENode_Pred_Primary*>(expression.get())) {
        predicate->RebindToTable(table);
        predicate->PrepareForPlan();
    }
    const u32 count = expression->get_ChildCount();
    for (u32 i = 1; i <= count; ++i) RebindFieldsToTable(table, smart_ptr<I_ENode>(expression->get_Child(i)));
}

}  // namespace brik
