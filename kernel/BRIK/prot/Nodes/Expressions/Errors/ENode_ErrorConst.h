// The values of the error variables that the SQL database fills when a statement fails: the
// code and the text report the failure once (a read answers the value, then clears it), the
// exception constant keeps a copy of the exception for RAISE to throw again.
#pragma once

#include "Exceptions/Exceptions.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"

namespace brik {

// An error code; level 1 so that nothing folds it.
class ENode_Error_Int : public ENode_Int {
  public:
    explicit ENode_Error_Int(u32 code) : ENode_Int(static_cast<i64>(code)) {}
    ENode_Error_Int(const ENode_Error_Int& other) = default;

    smart_ptr<I_Node> Clone() const override;
    i32 get_Level() override;

    // Each answers as an integer constant, then the code is 0 (its text too).
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;

  private:
    void Consume();
};

// An error text; level 1.
class ENode_ErrorStr : public ENode_Str {
  public:
    explicit ENode_ErrorStr(String&& text) : ENode_Str(std::move(text)) {}
    ENode_ErrorStr(const ENode_ErrorStr& other) = default;

    smart_ptr<I_Node> Clone() const override;
    i32 get_Level() override;

    // Each answers as a string constant, then the text is empty.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;

  private:
    void Consume();
};

// A copy of an exception. Type POINTER, level 2; get_LLong answers the copy's address (valid
// while the node lives), which the reader casts back to xException*.
class ENode_Exception : public ENode_Const {
  public:
    explicit ENode_Exception(const xException& exception);
    ENode_Exception(const ENode_Exception& other);

    smart_ptr<I_Node> Clone() const override;
    i32 get_Type() override;
    i32 get_Level() override;
    // The address of the kept exception; 0 when null.
    i64 get_LLong(REC_ID record) override;
    // Copies the exception of another exception constant, given directly or through the variable
    // or indirect reference that stands for it; any other non-null source: xInternalError 0x99000.
    void Assign(smart_ptr<I_ENode> source) override;

    const xException& get_Exception() const { return mException; }

  private:
    xException mException;
};

}  // namespace brik
