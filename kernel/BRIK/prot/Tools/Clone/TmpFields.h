// Temporary key and pointer fields: while records are copied into another database they get new
// record ids, so the target tables carry, for the time of the copy, a key field holding each
// record's source id and, beside each pointer field to rewrite, a field holding the source pointer.
// Fields find their partners through their companion (I_FieldEx::put_UserPointer):
// - a temporary key field holds kTmpKeyFieldMarker;
// - a temporary pointer field points to the temporary key field of the table pointed into;
// - a pointer field being rewritten points to its temporary pointer field.
#pragma once

#include <cstdint>

#include "Base/smart_ptr.h"
#include "Strings/String.h"
#include "Interfaces/I_FieldEx.h"

namespace brik {

struct I_Table;

inline constexpr const char16_t* kTmpKeyFieldName = u"_TMP_KEY_FIELD_ZELORA2";
inline constexpr const char16_t* kTmpPtrFieldPrefix = u"_TMP_PTR_FIELD_ZELORA2_";
inline constexpr u32 kTmpFieldType = 9;  // ULong
inline constexpr u16 kTmpFieldFlags = 0x0100;

// The companion of a temporary key field.
inline void* TmpKeyFieldMarker() { return reinterpret_cast<void*>(std::uintptr_t{0xFFFF}); }
inline bool IsTmpKeyFieldMarker(const void* companion) { return companion == TmpKeyFieldMarker(); }
// A companion that is neither empty nor the key marker: the field's copied values go there.
inline bool IsRedirectCompanion(const void* companion) {
    return companion != nullptr && !IsTmpKeyFieldMarker(companion);
}

// The table's temporary key field, made (ULong, temporary, companion the marker) when it has none;
// null for a null table. Warnings of the lookup are not logged; creation errors pass on.
smart_ptr<I_FieldEx> GetOrCreateTmpKeyField(smart_ptr<I_Table> table);
// The lookup alone; null when the table (or the field) is missing.
smart_ptr<I_FieldEx> FindTmpKeyField(smart_ptr<I_Table> table);
// "_TMP_PTR_FIELD_ZELORA2_<table id as signed>_<field id>".
String TmpPtrFieldName(const I_Field* field);
// Beside pointerField: a ULong temporary field, unique and nullable as pointerField is, whose
// companion is keyField; pointerField stops being unique. Null (nothing made) when either is null.
smart_ptr<I_FieldEx> CreateTmpPtrField(smart_ptr<I_FieldEx> pointerField, smart_ptr<I_FieldEx> keyField);
// The temporary pointer field of an object-pointer field against its target table's temporary key
// field (made when missing). The caller makes the answer the pointer field's companion.
smart_ptr<I_FieldEx> CreateTmpFieldsForObjectPtr(smart_ptr<I_FieldEx> objectPtrField);

}  // namespace brik
