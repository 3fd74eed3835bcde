// The values of the error variables that the SQL database fills when a statement fails: the
// code and the text report the failure once (a read answers the value, then clears it), the
// exception constant keeps a copy of the exception for RAISE to throw again.
#pragma once

#include "Exceptions/Exceptions.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"

namespace brik {

// Reads a value like Base, then clears it through Consume(): a failure is reported once.
template <class Base>
class ReadOnce : public Base {
  public:
    using Base::Base;

    i32 get_Long(REC_ID record) override { return Consumed(Base::get_Long(record)); }
    i64 get_LLong(REC_ID record) override { return Consumed(Base::get_LLong(record)); }
    double get_Double(REC_ID record) override { return Consumed(Base::get_Double(record)); }
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override {
        return Consumed(Base::get_String(record, buffer, maxChars));
    }
    String get_String(REC_ID record, i32 maxChars) override {
        return Consumed(Base::get_String(record, maxChars));
    }

  protected:
    virtual void Consume() = 0;

  private:
    template <class T>
    T Consumed(T result) {
        Consume();
        return result;
    }
};

// An error code; level 1 so that nothing folds it. Each read answers as an integer constant,
// then the code is 0 (its text too).
class ENode_Error_Int : public ReadOnce<ENode_Int> {
  public:
    explicit ENode_Error_Int(u32 code) : ReadOnce<ENode_Int>(static_cast<i64>(code)) {}
    ENode_Error_Int(const ENode_Error_Int& other) = default;

    smart_ptr<I_Node> Clone() const override;
    i32 get_Level() override;

  protected:
    void Consume() override;
};

// An error text; level 1. Each read answers as a string constant, then the text is empty.
class ENode_ErrorStr : public ReadOnce<ENode_Str> {
  public:
    explicit ENode_ErrorStr(String&& text) : ReadOnce<ENode_Str>(std::move(text)) {}
    ENode_ErrorStr(const ENode_ErrorStr& other) = default;

    smart_ptr<I_Node> Clone() const override;
    i32 get_Level() override;

  protected:
    void Consume() override;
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
