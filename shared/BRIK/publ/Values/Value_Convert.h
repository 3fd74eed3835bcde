// The conversion matrix: one converter per (source type, target type) pair, and the
// comparison and literal rendering built on it.
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Values/I_Value.h"

namespace brik {

class String;
struct I_Type_Enumerated;

// Reads the source, writes the target in place; never allocates the target and never
// touches its null flag.
using ValueConvertor = void (*)(const I_Value* source, I_Value* target);

// Null when the pair has no conversion (also for codes beyond the table).
ValueConvertor get_Convertor(u32 from, u32 to);

// True when a conversion ran. Variants are unwrapped (source) or filled (target) first.
bool ConvertValue(u32 from, u32 to, const I_Value* source, I_Value* target);
bool ConvertValue(const I_Value* source, I_Value* target);
// A new value of toType holding the converted source (its initial content when the pair has
// no converter); null when the registry makes nothing for toType.
smart_ptr<I_Value> ConvertValue(const I_Value& source, u32 toType);
// A new enumerated value of the type, or null when the conversion did not run.
smart_ptr<I_Value> ConvertValue(const I_Value& source, smart_ptr<I_Type_Enumerated> type);

class TypeConverter {
  public:
    TypeConverter(u32 from, u32 to) : mConvertor(get_Convertor(from, to)) {}
    bool IsGood() const { return mConvertor != nullptr; }
    void DoConversion(const I_Value* from, I_Value* to) const { mConvertor(from, to); }

  private:
    ValueConvertor mConvertor;
};

// Compares values of different types by converting one to the other's type.
int SmartCompare(smart_ptr<const I_Value> left, smart_ptr<const I_Value> right);

// Mode bits of Value2StringAlg.
inline constexpr u16 kLiteralTyped = 1;
inline constexpr u16 kLiteralSQL = 2;
inline constexpr u16 kLiteralJSON = 4;

// Appends the literal form of the value (SQL or JSON) to out.
void Value2StringAlg(u32 type, const I_Value* value, u16 mode, String& out);
// Upper-case internal name of a type code ("LONG"), or null.
const char* GetInternalTypeCodeString(u32 type);

// Matrix cells that belong to the string family.
void Convert_str_str(const I_Value* source, I_Value* target);
void Convert_bin_str(const I_Value* source, I_Value* target);
void Convert_bin_bin(const I_Value* source, I_Value* target);

namespace internal {

// Value families fill their cells when they load (a static registrar). A row shared by several
// codes is filled for all of them. Answers false for a pair outside the table or a code without
// a row.
bool RegisterConvertor(u32 from, u32 to, ValueConvertor convertor);

}  // namespace internal

}  // namespace brik
