// The expression node of a field reference (a column by name, qualified by a table or alias, or a
// column of a trigger's NEW or OLD record) comes from the field nodes, which are not built yet:
// until they install their maker, asking for one reports "not available".
#pragma once

#include "Base/smart_ptr.h"
#include "Strings/String.h"

namespace brik {

struct I_ENode;

struct FieldReferenceRequest {
    // Empty: not qualified.
    String qualifier;
    String name;
    // 0 an ordinary reference, 1 a trigger's NEW record, 2 its OLD record.
    i32 recordCode = 0;
};

using FieldReferenceMaker = smart_ptr<I_ENode> (*)(const FieldReferenceRequest& request);

// Null brings back the default, which raises xFeatureError 0xA000 "Field reference".
void SetFieldReferenceMaker(FieldReferenceMaker maker);
// Never answers null: a maker that makes nothing raises 0xA000 too.
smart_ptr<I_ENode> MakeFieldReferenceNode(const FieldReferenceRequest& request);

}  // namespace brik
