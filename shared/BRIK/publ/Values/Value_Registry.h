// Process-wide registry of value factories by type code, type names and the formatter hook.
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_ValueFormater.h"
#include "Localization/I_Localizable.h"
#include "Values/I_Value.h"

namespace brik {

class String;
struct I_Localizable;

// A factory makes a new value (count 0); bit "nullable" picks the nullable class.
using ValueFactory = I_Value* (*)(bool nullable, void* arg1, void* arg2);

// First registration of a code wins; a later one answers false and changes nothing.
bool RegisterValue(u32 type, ValueFactory factory);

namespace internal {

// Null for an unregistered code. Bit 0 of flags: the value can be NULL.
I_Value* CreateValue(u32 type, u16 flags = 0, void* arg1 = nullptr, void* arg2 = nullptr,
                     bool remote = false);

I_Value* CreateValue_String(u16 flags, int maxChars, smart_ptr<I_Localizable> locale, bool remote);
I_Value* CreateValue_VarChar(u16 flags, int maxChars, smart_ptr<I_Localizable> locale, bool remote);
I_Value* CreateValue_Text(u16 flags, smart_ptr<I_Localizable> locale, bool remote);
I_Value* CreateValue_JSON(u16 flags, smart_ptr<I_Localizable> locale, bool remote);

// Enters every standard factory; from the second call on each registration is refused.
void RegisterStandardValues();

// Value families living in other folders list their standard factories here at load time
// (a static registrar); RegisterStandardValues enters them together with this folder's own.
bool AddStandardValueFactory(u32 type, ValueFactory factory);

}  // namespace internal

// Type name of a code ("Unsigned Long"); a code without a name gives its decimal digits.
String TypeCode2String(u32 type, const char* const unused = nullptr);
// Code of an exact type name; null, unknown and "Compound" give 0xFFFFFFFF.
u32 String2TypeCode(const char16_t* name, const char* const unused = nullptr);

using CreateValueFormaterFunction = smart_ptr<I_ValueFormater> (*)(const String* pattern, EFormat kind,
                                                                   const String* locale);

// Null removes the factory.
void SetCreateValueFormaterFunction(CreateValueFormaterFunction factory);
// Empty pointer when no factory is stored.
smart_ptr<I_ValueFormater> CreateLocalValueFormater(const String* pattern, EFormat kind,
                                                    const String* locale);

}  // namespace brik
