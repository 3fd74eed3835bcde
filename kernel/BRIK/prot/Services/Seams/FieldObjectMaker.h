// The bare field object of a value type (not bound to a table), which a field converting its
// maximum length needs; the field factory installs its maker. Until then making one reports
// "not available".
#pragma once

#include "Base/smart_ptr.h"
#include "Strings/String.h"

namespace brik {

struct I_Field;

using FieldObjectMaker = smart_ptr<I_Field> (*)(const String& name, u32 type);

// Null brings back the default, which raises xFeatureError 0xA000 "Field factory".
void SetFieldObjectMaker(FieldObjectMaker maker);
// Never null: a maker that makes nothing raises 0xA000 too.
smart_ptr<I_Field> MakeFieldObject(const String& name, u32 type);

}  // namespace brik
