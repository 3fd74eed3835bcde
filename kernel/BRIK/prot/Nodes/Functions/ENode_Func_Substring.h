// Substring, search and length functions: SUBSTR, LEFT, RIGHT, INSERT, HEAD, TAIL, REPLACE,
// REGEX_REPLACE (texts) and LOCATE, STRSPN, STRCSPN, LENGTH, VALUE_SIZE, OCTET_LENGTH, BIT_LENGTH
// (integers). Positions count UTF-16 units from 1.
#pragma once

#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_String.h"

struct URegularExpression;
struct UStringSearch;

namespace brik {

// Owns one compiled ICU regular expression; closes it when replaced or destroyed.
class RegexHolder {
  public:
    RegexHolder() = default;
    RegexHolder(const RegexHolder&) = delete;
    RegexHolder& operator=(const RegexHolder&) = delete;
    ~RegexHolder() { Close(); }

    URegularExpression* get() const { return mRegex; }
    void Reset(URegularExpression* regex);
    void Close() { Reset(nullptr); }

  private:
    URegularExpression* mRegex = nullptr;
};

// Closes what the holder holds, compiles pattern (no flags) into it; false when ICU reports an error
// (the holder is then empty).
bool CompileRegex(RegexHolder& holder, const String& pattern);

// A user pattern runs under these bounds (match-engine steps, stack bytes); beyond them the
// replacement raises 0x9050B naming the pattern argument.
inline constexpr i32 kRegexTimeLimitSteps = 1000;
inline constexpr i32 kRegexStackLimitBytes = 1 << 20;

class ENode_Func_SubStr : public ENode_Func_String {
  public:
    ENode_Func_SubStr();
    ENode_Func_SubStr(const ENode_Func_SubStr& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_SubStr(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    bool mPosIsConst = false;
    bool mPosIsNull = false;
    i32 mPos = 0;
    bool mLenIsConst = false;
    bool mLenIsNull = false;
    i32 mLen = 0;
    bool mAllConst = false;
};

// LEFT (right false) and RIGHT (right true): a negative Len gives the empty text; a caller's limit
// below Len takes RIGHT's units from the right end.
class ENode_Func_Edge : public ENode_Func_String {
  public:
    explicit ENode_Func_Edge(bool right);
    ENode_Func_Edge(const ENode_Func_Edge& other) = default;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    i32 get_SpecialTag() override { return mRight ? kTag_Right : kTag_Left; }
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;

  private:
    bool mRight;
};

class ENode_Func_Left : public ENode_Func_Edge {
  public:
    ENode_Func_Left() : ENode_Func_Edge(false) {}
    ENode_Func_Left(const ENode_Func_Left& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Left(*this)); }
};

class ENode_Func_Right : public ENode_Func_Edge {
  public:
    ENode_Func_Right() : ENode_Func_Edge(true) {}
    ENode_Func_Right(const ENode_Func_Right& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Right(*this)); }
};

class ENode_Func_Insert : public ENode_Func_String {
  public:
    ENode_Func_Insert();
    ENode_Func_Insert(const ENode_Func_Insert& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Insert(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
};

// HEAD (tail false) and TAIL (tail true); NOT CharSet stands for every character not in CharSet.
class ENode_Func_HeadTail : public ENode_Func_String {
  public:
    explicit ENode_Func_HeadTail(bool tail);
    ENode_Func_HeadTail(const ENode_Func_HeadTail& other) = default;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    bool get_Complement() const { return mComplement; }

  private:
    bool mTail;
    bool mComplement = false;
};

class ENode_Func_Head : public ENode_Func_HeadTail {
  public:
    ENode_Func_Head() : ENode_Func_HeadTail(false) {}
    ENode_Func_Head(const ENode_Func_Head& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Head(*this)); }
};

class ENode_Func_Tail : public ENode_Func_HeadTail {
  public:
    ENode_Func_Tail() : ENode_Func_HeadTail(true) {}
    ENode_Func_Tail(const ENode_Func_Tail& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Tail(*this)); }
};

class ENode_Func_Replace : public ENode_Func_String {
  public:
    ENode_Func_Replace();
    ENode_Func_Replace(const ENode_Func_Replace& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Replace(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;
};

class ENode_Func_RegExReplace : public ENode_Func_String {
  public:
    ENode_Func_RegExReplace();
    // Starts without a compiled expression: binding compiles it again.
    ENode_Func_RegExReplace(const ENode_Func_RegExReplace& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_RegExReplace(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    bool mIsConst[3] = {false, false, false};
    // NULL for every record: a constant argument was NULL or the constant pattern does not compile.
    bool mNullFromBinding = false;
    bool mBound = false;
    String mOriginal;
    String mPattern;
    String mReplacement;
    RegexHolder mRegex;
};

// LOCATE(SubStr, Str [, Pos]): with a collator an ICU collation search, else an exact one.
class ENode_Func_Locate : public ENode_Func_Int {
  public:
    ENode_Func_Locate();
    ENode_Func_Locate(smart_ptr<I_ENode> subStr, smart_ptr<I_ENode> str);
    // Starts without a search: binding opens it again.
    ENode_Func_Locate(const ENode_Func_Locate& other);
    ~ENode_Func_Locate() override;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Locate(*this)); }
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override { return get_Long(record); }
    i32 get_SpecialTag() override { return kTag_Locate; }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    void CloseSearch();

    UStringSearch* mSearch = nullptr;
};

// STRSPN (complement false) and STRCSPN (complement true).
class ENode_Func_Span : public ENode_Func_Int {
  public:
    explicit ENode_Func_Span(bool complement);
    ENode_Func_Span(const ENode_Func_Span& other) = default;
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override { return get_Long(record); }

  private:
    bool mComplement;
};

class ENode_Func_StrSpn : public ENode_Func_Span {
  public:
    ENode_Func_StrSpn() : ENode_Func_Span(false) {}
    ENode_Func_StrSpn(const ENode_Func_StrSpn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_StrSpn(*this)); }
};

class ENode_Func_StrcSpn : public ENode_Func_Span {
  public:
    ENode_Func_StrcSpn() : ENode_Func_Span(true) {}
    ENode_Func_StrcSpn(const ENode_Func_StrcSpn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_StrcSpn(*this)); }
};

// The number of UTF-16 units of the text.
class ENode_Func_Length : public ENode_Func_Int {
  public:
    ENode_Func_Length();
    explicit ENode_Func_Length(smart_ptr<I_ENode> argument);
    ENode_Func_Length(const ENode_Func_Length& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Length(*this)); }
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override { return get_Long(record); }
};

// The bytes of the UTF-8 form of a text (of a binary value: its bytes); BIT_LENGTH is 8 times that.
class ENode_Func_OctetLength : public ENode_Func_Int {
  public:
    explicit ENode_Func_OctetLength(smart_ptr<I_ENode> argument);
    ENode_Func_OctetLength(const ENode_Func_OctetLength& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_OctetLength(*this)); }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
    i64 get_LLong(REC_ID record) override;

  protected:
    i64 CountBytes(REC_ID record);
};

class ENode_Func_BitLength : public ENode_Func_OctetLength {
  public:
    explicit ENode_Func_BitLength(smart_ptr<I_ENode> argument);
    ENode_Func_BitLength(const ENode_Func_BitLength& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_BitLength(*this)); }
    i64 get_LLong(REC_ID record) override;
};

// The byte size of the value of the argument's field; NULL for an argument that reads no field.
class ENode_Func_Size : public ENode_Func_Int {
  public:
    ENode_Func_Size();
    ENode_Func_Size(const ENode_Func_Size& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Size(*this)); }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
    i64 get_LLong(REC_ID record) override;
};

// SUBSTR, LEFT, RIGHT, INSERT, HEAD, TAIL, REPLACE, REGEX_REPLACE, LOCATE, STRSPN, STRCSPN, LENGTH,
// VALUE_SIZE.
void RegisterSubstringFunctions(FunctionRegistry& registry);

}  // namespace brik
