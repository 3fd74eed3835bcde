// The string function base and the character functions (case, title case, reversal,
// concatenation, GREATEST, CHR, SPACE, REPEAT, padding, trimming) and VALUE_TYPE_STR.
// Texts are UTF-16 units; a cut never splits a surrogate pair: the half that would be split is left
// out. Every text a function builds is bounded by kMaxBuiltTextUnits after the caller's limit.
#pragma once

#include "Nodes/Functions/ENode_Func.h"
#include "Nodes/Functions/FunctionRegistry.h"

namespace brik {

struct I_Locale;

// The most UTF-16 units one function may build for one reading (256 MiB of text).
inline constexpr u32 kMaxBuiltTextUnits = 1u << 27;

constexpr bool IsLeadUnit(char16_t unit) { return (unit & 0xFC00u) == 0xD800u; }
constexpr bool IsTrailUnit(char16_t unit) { return (unit & 0xFC00u) == 0xDC00u; }

// An end (start) position moved so that [.., end) ([start, ..)) does not split a pair.
u32 PairSafeEnd(const char16_t* text, u32 length, u32 end);
u32 PairSafeStart(const char16_t* text, u32 length, u32 start);
// The first maxChars units (-1: all), pair-safe.
String CutText(String text, i32 maxChars);
// Units [start, start + count) clamped to the text, both ends pair-safe.
String SliceText(const String& text, u32 start, u32 count);
// Copies at most maxChars units (pair-safe) and a zero; null for a NULL value.
char16_t* CopyTextOut(const String& text, bool isNull, char16_t* buffer, u32 maxChars);

class ENode_Func_String : public ENode_Func {
  public:
    ENode_Func_String();
    explicit ENode_Func_String(smart_ptr<I_ENode> first);
    ENode_Func_String(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);
    // The locale is found again at binding.
    ENode_Func_String(const ENode_Func_String& other);

    // The text read as a number.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    // The text of get_String(record, maxChars).
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    using ENode_Func::get_String;
    void CalcLengthClass() override;
    void ComputeResultType() override;
    // Takes the locale of the one argument that reads a localized field.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

    I_Locale* get_Locale() const { return mLocale; }

  protected:
    // Argument index read with a limit (pair-safe); sets the null flag.
    String ReadArg(u32 index, REC_ID record, i32 maxChars);
    i32 ReadArgLong(u32 index, REC_ID record);
    // Raises 0x9050B naming the argument when a text of units (after maxChars) is too big to build.
    void CheckBuiltLength(u64 units, i32 maxChars, const char* argument) const;
    [[noreturn]] void ThrowWrongParam(const char* argument) const;
    // The length class of the first argument.
    void TakeFirstLengthClass();

    // Borrowed from the field's localizable settings.
    I_Locale* mLocale = nullptr;
};

#define BRIK_STRING_CLASS_BEGIN(Name, Base)                                                    \
    class Name : public Base {                                                                 \
      public:                                                                                  \
        Name();                                                                                \
        Name(const Name& other) = default;                                                     \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); } \
        String get_String(REC_ID record, i32 maxChars) override;                               \
        using ENode_Func_String::get_String;

#define BRIK_STRING_CLASS_END() };

// UPPER and LOWER: with a field locale its case mapping, else the full default mapping; the text
// may grow ("ß" to "SS") either way.
class ENode_Func_Upper : public ENode_Func_String {
  public:
    ENode_Func_Upper();
    explicit ENode_Func_Upper(smart_ptr<I_ENode> argument);
    ENode_Func_Upper(const ENode_Func_Upper& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Upper(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
};

class ENode_Func_Lower : public ENode_Func_String {
  public:
    ENode_Func_Lower();
    explicit ENode_Func_Lower(smart_ptr<I_ENode> argument);
    ENode_Func_Lower(const ENode_Func_Lower& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Lower(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
};

BRIK_STRING_CLASS_BEGIN(ENode_Func_INITCAP, ENode_Func_String)
    void CalcLengthClass() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    std::string mLocaleName;
BRIK_STRING_CLASS_END()

BRIK_STRING_CLASS_BEGIN(ENode_Func_Reverse, ENode_Func_String)
    void CalcLengthClass() override;
BRIK_STRING_CLASS_END()

class ENode_Func_Concat : public ENode_Func_String {
  public:
    ENode_Func_Concat();
    ENode_Func_Concat(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);
    ENode_Func_Concat(const ENode_Func_Concat& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Concat(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
};

// Code-point order, not collation.
BRIK_STRING_CLASS_BEGIN(ENode_Func_GREATEST, ENode_Func_String)
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
BRIK_STRING_CLASS_END()

// The low byte of X as an unsigned code: 200 gives U+00C8.
BRIK_STRING_CLASS_BEGIN(ENode_Func_CHR, ENode_Func_String)
    u32 CalcStringLength(REC_ID record) override;
BRIK_STRING_CLASS_END()

BRIK_STRING_CLASS_BEGIN(ENode_Func_Space, ENode_Func_String)
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
BRIK_STRING_CLASS_END()

BRIK_STRING_CLASS_BEGIN(ENode_Func_Repeat, ENode_Func_String)
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    bool mCountIsConst = false;
BRIK_STRING_CLASS_END()

// LPAD and RPAD: Str cut or padded to Len units with whole and partial copies of PadStr.
class ENode_Func_Pad : public ENode_Func_String {
  public:
    explicit ENode_Func_Pad(bool left) : mLeft(left) {}
    ENode_Func_Pad(const ENode_Func_Pad& other) = default;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;

  private:
    bool mLeft;
};

class ENode_Func_LPad : public ENode_Func_Pad {
  public:
    ENode_Func_LPad();
    ENode_Func_LPad(const ENode_Func_LPad& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_LPad(*this)); }
};

class ENode_Func_RPad : public ENode_Func_Pad {
  public:
    ENode_Func_RPad();
    ENode_Func_RPad(const ENode_Func_RPad& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_RPad(*this)); }
};

// TRIM removes members of the set (charSet's characters and the space) at both ends; LTRIM only at
// the start, RTRIM only at the end. Characters are code points.
class ENode_Func_Trim : public ENode_Func_String {
  public:
    ENode_Func_Trim();
    ENode_Func_Trim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet);
    ENode_Func_Trim(const ENode_Func_Trim& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Trim(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  protected:
    ENode_Func_Trim(bool atStart, bool atEnd);
    ENode_Func_Trim(bool atStart, bool atEnd, smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet);

  private:
    String MakeSet(REC_ID record);

    bool mAtStart = true;
    bool mAtEnd = true;
    bool mSetIsFixed = false;
    String mSet;
};

class ENode_Func_LTrim : public ENode_Func_Trim {
  public:
    ENode_Func_LTrim();
    ENode_Func_LTrim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet);
    ENode_Func_LTrim(const ENode_Func_LTrim& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_LTrim(*this)); }
};

class ENode_Func_RTrim : public ENode_Func_Trim {
  public:
    ENode_Func_RTrim();
    ENode_Func_RTrim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet);
    ENode_Func_RTrim(const ENode_Func_RTrim& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_RTrim(*this)); }
};

// The name of the value type of X's field; NULL when X reads no field.
BRIK_STRING_CLASS_BEGIN(ENode_Func_Type_Str, ENode_Func_String)
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
BRIK_STRING_CLASS_END()

#undef BRIK_STRING_CLASS_BEGIN
#undef BRIK_STRING_CLASS_END

// The name of a value type code ("Long", "Variant", ...); empty for an unknown code.
const char* ValueTypeName(u32 code);

// UPPER, LOWER, INITCAP, REVERSE, CONCAT, GREATEST, CHR, SPACE, REPEAT, LPAD, RPAD, the trims and
// VALUE_TYPE_STR.
void RegisterStringFunctions(FunctionRegistry& registry);

}  // namespace brik
