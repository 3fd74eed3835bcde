// A field made like another one copies the rest of its state from it (its InitCloned). The fields
// subsystem installs that step when it exists; until then cloning reports "not available".
#pragma once

namespace brik {

struct I_Field;
struct I_FieldEx;
struct I_Table;

using FieldCloner = void (*)(I_FieldEx* field, I_Field* source, I_Table* table);

// Null brings back the default, which raises xFeatureError 0xA000 "Field cloning".
void SetFieldCloner(FieldCloner cloner);
void InitClonedField(I_FieldEx* field, I_Field* source, I_Table* table);

}  // namespace brik
