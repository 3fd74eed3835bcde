#include "Nodes/Expressions/Fields/FieldNodeSeams.h"

#include "Interfaces/I_Field.h"
#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"
#include "Services/Seams/FieldNodeType.h"
#include "Services/Seams/FieldReference.h"

namespace brik {

smart_ptr<I_ENode> MakeFieldReference(const FieldReferenceRequest& request) {
    ENode_Field_Desc* desc = nullptr;
    if (request.recordCode == 1 || request.recordCode == 2) desc = new ENode_Field_Desc(request.name, request.recordCode == 1);
    else if (!request.qualifier.isEmpty()) desc = new ENode_Field_Desc(request.qualifier, request.name);
    else desc = new ENode_Field_Desc(request.name);
    return smart_ptr<I_ENode>(desc);
}

u32 ReadFieldNodeValueType(I_ENode& node) {
    ENode_Field* field = AsFieldNode(&node);
    return field && field->get_Field() ? field->get_Field()->get_Type() : 0;
}

void InstallFieldNodeSeams() {
    SetFieldReferenceMaker(&MakeFieldReference);
    SetFieldNodeTypeReader(&ReadFieldNodeValueType);
}

}  // namespace brik
