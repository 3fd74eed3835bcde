// Installs the field nodes behind the seams other node families reach them through: the maker of
// column references (Services/Seams/FieldReference.h) and the reader of a field node's value type
// (Services/Seams/FieldNodeType.h). The kernel start calls it.
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_ENode;
struct FieldReferenceRequest;

void InstallFieldNodeSeams();

// What the installed seams answer: an unresolved column descriptor for the request, and the value
// type of the field a field node reads (0 for a node that has no field yet).
smart_ptr<I_ENode> MakeFieldReference(const FieldReferenceRequest& request);
u32 ReadFieldNodeValueType(I_ENode& node);

}  // namespace brik
