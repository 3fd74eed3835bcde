// The one place where an index object of a given kind is made.
#pragma once

#include "Indexes/Core/I_Index.h"

namespace brik {

struct I_Converter;
struct I_Field;
struct I_PropertyContainer;

// Index kinds.
inline constexpr u32 kIndexKind_Byte = 1;
inline constexpr u32 kIndexKind_Unique = 2;
inline constexpr u32 kIndexKind_NotUnique = 3;
inline constexpr u32 kIndexKind_String = 4;
inline constexpr u32 kIndexKind_StringUnique = 5;
inline constexpr u32 kIndexKind_Hash = 6;
inline constexpr u32 kIndexKind_HashUnique = 7;
inline constexpr u32 kIndexKind_WithOrder = 8;

// Constructs the index of the kind over file (not created or opened), with value as the key
// prototype; null for an unknown kind. field may be null for an index that serves no field; style
// only matters to the string kinds. Count 0.
I_Index* CreateIndex(u32 kind, smart_ptr<I_Field> field, smart_ptr<I_Value> value, smart_ptr<I_File> file, u32 id,
                     const String& name, const I_PropertyContainer* style, I_Converter* converter);

}  // namespace brik
