// IF, IFNULL (also ISNULL), NULLIF and COALESCE: each reading is the same reading of the chosen
// argument, whose null flag becomes the node's. Only what decides the result is evaluated, but
// NULLIF, which reads both arguments.
#pragma once

#include "Nodes/Functions/ENode_Func.h"
#include "Nodes/Functions/FunctionRegistry.h"

namespace brik {

// Arguments: condition, expr1, expr2. A NULL condition reads as false.
class ENode_Func_If : public ENode_Func {
  public:
    ENode_Func_If(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> expr1, smart_ptr<I_ENode> expr2);
    ENode_Func_If(const ENode_Func_If& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_If(*this)); }

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    // Over all three arguments, the condition included.
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;

  private:
    I_ENode* Choose(REC_ID record);
};

class ENode_Func_IfNull : public ENode_Func {
  public:
    ENode_Func_IfNull();
    ENode_Func_IfNull(const ENode_Func_IfNull& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_IfNull(*this)); }

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
};

// NULL when either argument is NULL or the two are equal in the reading asked for; else expr1.
// The node's type is the first argument type that is not NULL; a later one of another type (but
// ENUM first) raises 0x9050B "2" at preparation.
class ENode_Func_NullIf : public ENode_Func {
  public:
    ENode_Func_NullIf(smart_ptr<I_ENode> expr1, smart_ptr<I_ENode> expr2);
    ENode_Func_NullIf(const ENode_Func_NullIf& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_NullIf(*this)); }

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    template <class Read>
    auto Pick(Read read) -> decltype(read(Arg(0)));
};

// The first argument that is not NULL. Typed like NULLIF: 0x9050B names the position from 0.
class ENode_Func_Coalesce : public ENode_Func {
  public:
    explicit ENode_Func_Coalesce(smart_ptr<FuncArgs> arguments);
    ENode_Func_Coalesce(const ENode_Func_Coalesce& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Coalesce(*this)); }

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    template <class Read>
    auto First(Read read) -> decltype(read(Arg(0)));
};

// Binds an argument and answers its type; a replacement takes its place.
i32 BindArgument(smart_ptr<I_ENode>& argument, Environment& env);

// "ifnull" and "isnull".
void RegisterConditionalFunctions(FunctionRegistry& registry);

}  // namespace brik
