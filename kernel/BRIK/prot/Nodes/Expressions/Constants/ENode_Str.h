// String constants: text held as a String (literals, default expressions, BLOB text) or as UTF-8
// bytes. Their numbers are read from the text: a text beginning with TRUE counts as 1.
#pragma once

#include <string>

#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Values/I_Value.h"

namespace brik {

class ENode_Str : public ENode_Const {
  public:
    // The first length units of text.
    ENode_Str(const char16_t* text, u32 length);
    explicit ENode_Str(String&& text);
    // UTF-8 text.
    explicit ENode_Str(const char* utf8);
    // An empty text with room for capacity units: a holder for a value of declared length, whose
    // length reads as capacity until a value is set.
    explicit ENode_Str(u32 capacity);
    ENode_Str(const ENode_Str& other) = default;

    smart_ptr<I_Node> Clone() const override;
    // A constant text keeps its length once measured, also after preparation.
    void CalcLengthClass() override { mLengthClass = kLength_Fixed; }

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void put_String(String text) override;
    // A null source keeps the text and sets the flag.
    void Assign(smart_ptr<I_ENode> source) override;
    smart_ptr<I_Value> get_Value() override;
    void DumpValue(I_OStream& out) const override;

  protected:
    ENode_Str(const char* utf8, u32 valueType);
    ENode_Str(String&& text, u32 valueType);
    virtual const char* get_DumpLabel() const { return "ENode_Str( '"; }
    // The cached length from the text, or from its room when the text is empty.
    void SetLengthFromText();

    String mText;
};

// A BLOB text literal: a String whose value type is Text.
class ENode_BlobText : public ENode_Str {
  public:
    explicit ENode_BlobText(const char* utf8) : ENode_Str(utf8, kTypeText) {}
    ENode_BlobText(const ENode_BlobText& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_BlobText(*this)); }

  protected:
    const char* get_DumpLabel() const override { return "ENode_BlobText( '"; }
};

// The text of an expression kept as a string (a serial column's default "nextval('...')").
class ENode_Method_Str : public ENode_Str {
  public:
    explicit ENode_Method_Str(String&& text) : ENode_Str(std::move(text), kTypeString) {}
    ENode_Method_Str(const ENode_Method_Str& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Method_Str(*this)); }

  protected:
    const char* get_DumpLabel() const override { return "ENode_Method_Str( '"; }
};

// A string literal kept as its UTF-8 bytes. Numbers and texts are read from the decoded text,
// exactly as ENode_Str reads its own; limits count UTF-16 units of that text.
class ENode_Str_UTF8 : public ENode_Const {
  public:
    explicit ENode_Str_UTF8(std::string utf8);
    ENode_Str_UTF8(const ENode_Str_UTF8& other) = default;

    smart_ptr<I_Node> Clone() const override;
    // A constant text keeps its length once measured, also after preparation.
    void CalcLengthClass() override { mLengthClass = kLength_Fixed; }

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<I_Value> get_Value() override;
    void DumpValue(I_OStream& out) const override;

  private:
    String Decoded() const;

    std::string mUtf8;
};

}  // namespace brik
