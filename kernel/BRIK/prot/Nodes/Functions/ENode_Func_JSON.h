// The JSON functions. JSON travels as text: each reading parses its input into a Json tree (cJSON),
// works on it and prints it back. Bad input never raises: it reads as NULL or a defined answer.
// Object keys match without letter case. json_set never replaces the whole document: a path whose
// steps before the last find no array or object leaves it unchanged, as json_insert does.
#pragma once

#include <vector>

#include "Values/Json/Json.h"

#include "Nodes/Functions/ENode_Func_Array.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_String.h"
#include "Nodes/Functions/FunctionRegistry.h"

namespace brik {

// Steps of a path as (start, length) pairs into the path text; room for 10 before it allocates.
class JsonPathSteps {
  public:
    struct Step {
        i32 start = 0;
        i32 length = 0;
    };

    // Cuts the path at every delimiter, left to right; empty steps are kept. An empty delimiter,
    // or a path without one, is one step.
    void Cut(const String& path, const String& delimiter);
    void Clear();
    u32 get_Count() const { return mCount; }
    Step At(u32 index) const { return index < kInline ? mInline[index] : mMore[index - kInline]; }

  private:
    void Add(Step step);

    static constexpr u32 kInline = 10;
    Step mInline[kInline];
    std::vector<Step> mMore;
    u32 mCount = 0;
};

#define BRIK_JSON_CLASS_BEGIN(Name, Base)                                                     \
    class Name : public Base {                                                                \
      public:                                                                                 \
        Name();                                                                               \
        Name(const Name& other) = default;                                                    \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); }

#define BRIK_JSON_CLASS_END() };

// Elements of a top-level array, members of a top-level object, else 0 (not NULL).
BRIK_JSON_CLASS_BEGIN(ENode_Func_JSON_Length, ENode_Func_Int)
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
BRIK_JSON_CLASS_END()

BRIK_JSON_CLASS_BEGIN(ENode_Func_JSON_Typeof, ENode_Func_String)
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;
BRIK_JSON_CLASS_END()

BRIK_JSON_CLASS_BEGIN(ENode_Func_JSON_Format, ENode_Func_String)
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;
BRIK_JSON_CLASS_END()

// What the path functions share: the delimiter, the path text and its steps, cut once when the
// path and delimiter arguments are constant, else on every reading. A clone cuts them again.
class ENode_Func_JSON_Path : public ENode_Func_String {
  public:
    ENode_Func_JSON_Path(const ENode_Func_JSON_Path& other);
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  protected:
    // delimiterArgument: position from 0 of the delimiter argument.
    explicit ENode_Func_JSON_Path(u16 delimiterArgument);
    void RefreshSteps(REC_ID record);
    // The steps as texts, for the Json edits.
    JsonPath StepTexts() const;
    String StepText(u32 index) const;

    String mDelimiter;
    String mPathText;
    JsonPathSteps mSteps;
    bool mAllConstant = true;
    u16 mDelimiterArgument;
};

// The value at a path: array positions from 1, object keys without case; a scalar ends the walk.
class ENode_Func_JSON_Extract_Path : public ENode_Func_JSON_Path {
  public:
    ENode_Func_JSON_Extract_Path();
    ENode_Func_JSON_Extract_Path(const ENode_Func_JSON_Extract_Path& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_JSON_Extract_Path(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
};

// Edits at a path: the steps but the last lead to the parent (array positions from 0).
class ENode_Func_JSON_Edit : public ENode_Func_JSON_Path {
  public:
    ENode_Func_JSON_Edit(const ENode_Func_JSON_Edit& other) = default;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;

  protected:
    explicit ENode_Func_JSON_Edit(u16 delimiterArgument) : ENode_Func_JSON_Path(delimiterArgument) {}
    // Edits the document at the path with a copy of value.
    virtual void Edit(Json& document, const Json& value, const JsonPath& path, REC_ID record) = 0;
};

// Inserts before an array position, or adds a missing object member.
class ENode_Func_JSON_Insert : public ENode_Func_JSON_Edit {
  public:
    ENode_Func_JSON_Insert();
    ENode_Func_JSON_Insert(const ENode_Func_JSON_Insert& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_JSON_Insert(*this)); }

  protected:
    void Edit(Json& document, const Json& value, const JsonPath& path, REC_ID record) override;
};

// Replaces an array element or an object member (adding a missing one when the flag allows).
class ENode_Func_JSON_Set : public ENode_Func_JSON_Edit {
  public:
    ENode_Func_JSON_Set();
    ENode_Func_JSON_Set(const ENode_Func_JSON_Set& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_JSON_Set(*this)); }

  protected:
    void Edit(Json& document, const Json& value, const JsonPath& path, REC_ID record) override;
};

// Key, value, key, value ...; an odd count or a NULL key gives NULL.
BRIK_JSON_CLASS_BEGIN(ENode_Func_JSON_Build_Object, ENode_Func_String)
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
BRIK_JSON_CLASS_END()

BRIK_JSON_CLASS_BEGIN(ENode_Func_JSON_Build_Array, ENode_Func_String)
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
BRIK_JSON_CLASS_END()

// An object from one array of alternating keys and values, or from a key array and a value array.
// An odd count, unequal lengths, a NULL key or a NULL array give NULL.
BRIK_JSON_CLASS_BEGIN(ENode_Func_JSON_Object, ENode_Func_String)
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;

  private:
    ArrayCache mFirst;
    ArrayCache mSecond;
BRIK_JSON_CLASS_END()

#undef BRIK_JSON_CLASS_BEGIN
#undef BRIK_JSON_CLASS_END

// The JSON form of a node's value for a record (numbers as digits, texts quoted and escaped,
// booleans as true or false); sets isNull for a NULL value.
String NodeJsonText(I_ENode& node, REC_ID record, bool& isNull);

void RegisterJsonFunctions(FunctionRegistry& registry);

}  // namespace brik
