// One-call field creation for each value type, and the collectors of a table's current values.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Serializable.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Interfaces/SharedEnums.h"
#include "Strings/String.h"
#include "Values/I_Value.h"

namespace brik {

// An empty method text makes an ordinary field; a non-empty one a computed field.
smart_ptr<I_Field> CreateNumericField(smart_ptr<I_Table> table, const String& name, u32 type, u16 flags,
                                      const String& method);
smart_ptr<I_Field> CreateFloatField(smart_ptr<I_Table> table, const String& name, u16 flags, const String& method,
                                    u16 precision, u16 scale);
smart_ptr<I_Field> CreateDoubleField(smart_ptr<I_Table> table, const String& name, u16 flags, const String& method,
                                     u16 precision, u16 scale);
smart_ptr<I_Field> CreateStringField(smart_ptr<I_Table> table, const String& name, u32 maxLength, u16 flags,
                                     const String& method);
smart_ptr<I_Field> CreateVarCharField(smart_ptr<I_Table> table, const String& name, u32 maxLength, u16 flags,
                                      const String& method);
smart_ptr<I_Field> CreateVarBinaryField(smart_ptr<I_Table> table, const String& name, u32 maxLength, u16 flags,
                                        const String& method);
smart_ptr<I_Field> CreateTextField(smart_ptr<I_Table> table, const String& name, u32 segmentSize, u16 flags,
                                   const String& method);
smart_ptr<I_Field> CreateBLOBField(smart_ptr<I_Table> table, const String& name, u32 segmentSize, u16 flags);
smart_ptr<I_Field> CreatePictureField(smart_ptr<I_Table> table, const String& name, u32 segmentSize, u16 flags);
smart_ptr<I_Field> CreateObjectPtr(smart_ptr<I_Table> table, const String& name, smart_ptr<I_Table> target,
                                   EOnDeletion onDeletion, u16 flags, const String& linkName);
// Enum8 for a type of 255 identifiers, Enum16 for 65535; any other count: xFeatureError 0xA000.
smart_ptr<I_Field> CreateEnumField(smart_ptr<I_Table> table, const String& name, smart_ptr<I_Type_Enumerated> type,
                                   u16 flags);
smart_ptr<I_Field> CreateMoneyField(smart_ptr<I_Table> table, const String& name, u16 flags, const String& method);
smart_ptr<I_Field> CreateVariantField(smart_ptr<I_Table> table, const String& name, u16 flags);
smart_ptr<I_Field> CreateArrayField(smart_ptr<I_Table> table, const String& name, u32 itemType, u32 itemCount,
                                    u16 flags);

using ValueArray = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
using SerializableArray = ArrayOfSmartPtrs<smart_ptr<I_Serializable>>;

// One entry per field in field order, shared with the field; null entries for BLOB and picture
// fields. A table without fields gives a null pointer.
smart_ptr<ValueArray> GetNotBLOBValues(smart_ptr<I_Table> table);
// The same entries through their wire interface (null where there is none); null for no entries.
smart_ptr<SerializableArray> GetSerializables(smart_ptr<ValueArray> values);

}  // namespace brik
