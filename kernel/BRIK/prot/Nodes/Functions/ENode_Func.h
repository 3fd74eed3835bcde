// The function node: the base of every node that applies an operation to argument nodes (SQL
// functions, operators, predicates, CAST, CASE, stored-function calls). It owns the arguments,
// carries what SHOW PROCEDURES and the error texts quote, checks the argument count and gives
// every argument-dependent operation a default; a family overrides the readings it answers.
#pragma once

#include <memory>
#include <string>

#include "Nodes/Expressions/Base/ENode.h"

namespace brik {

// A node whose text has a variable length (strings and texts, as opposed to fixed-width values).
inline bool IsTextClass(I_ENode* node) { return node && node->get_LengthClass() == kLength_Variable; }

using FuncArgs = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// Category codes of SHOW PROCEDURES.
enum EFuncCategory : u32 {
    kFuncCat_None = 0,
    kFuncCat_Aggregation = 1,
    kFuncCat_Bitwise = 2,
    kFuncCat_DateTime = 3,
    kFuncCat_FlowControl = 4,
    kFuncCat_Link = 5,
    kFuncCat_List = 6,
    kFuncCat_Numeric = 7,
    kFuncCat_Operators = 8,
    kFuncCat_Predicates = 9,
    kFuncCat_Service = 10,
    kFuncCat_String = 11,
    kFuncCat_Trigonometry = 12,
    kFuncCat_Json = 14,
    kFuncCat_Array = 15,
    kFuncCat_Window = 16,
    kFuncCat_ExtensionAggregation = 17
};

// The text of a category code; empty for 0, 13 and unknown codes.
String FunctionCategoryText(u32 category);

// The type two operand types combine to (row: the type so far, column: the next operand's).
i32 PromoteResultType(i32 soFar, i32 next);

// Argument-count words: least count in the low 16 bits, greatest in the high 16 bits.
constexpr u32 ArgCountWord(u16 least, u16 greatest) { return static_cast<u32>(greatest) << 16 | least; }
inline constexpr u32 kNoArgs = ArgCountWord(0, 0);
inline constexpr u32 kOneArg = ArgCountWord(1, 1);
inline constexpr u32 kOneOrTwoArgs = ArgCountWord(1, 2);
inline constexpr u32 kTwoArgs = ArgCountWord(2, 2);
inline constexpr u32 kTwoOrThreeArgs = ArgCountWord(2, 3);
inline constexpr u32 kThreeArgs = ArgCountWord(3, 3);
inline constexpr u32 kFourArgs = ArgCountWord(4, 4);

class ENode_Func : public ENode {
  public:
    ENode_Func();
    // Exactly these arguments; a null one becomes a placeholder node.
    explicit ENode_Func(smart_ptr<I_ENode> first);
    ENode_Func(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);
    ENode_Func(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, smart_ptr<I_ENode> third);
    explicit ENode_Func(smart_ptr<FuncArgs> arguments);
    // Arguments are cloned in the current cloning run, so shared ones stay shared; the field
    // and the collator are found again.
    ENode_Func(const ENode_Func& other);
    ~ENode_Func() override;

    // Replaces the arguments. A count outside the limits raises xMethodError 0x9050C or 0x9050D
    // and leaves the node without arguments.
    void SetArguments(smart_ptr<FuncArgs> arguments);

    // I_Node: the node's line, then its arguments one step further in.
    void Dump(I_OStream& out) const override;
    smart_ptr<I_Node> Clone() const override;
    // "NAME {join_index = (Kind::...) n}" on one line.
    void DumpLine(I_OStream& out) const;

    // I_ENode
    i32 get_Type() override;
    i32 get_ItemType() override;
    u32 get_ItemCount() override;
    i32 get_Level() override;
    bool get_IsFunction() override;
    bool get_UsesFields() override;
    bool get_IsLeaf() override;
    u32 get_ChildCount() override;
    I_ENode* get_Child(u32 position) override;
    bool get_HasAggregate() override;
    bool get_HasWindowFunction() override;
    JoinIndex get_JoinIndex() override;
    smart_ptr<I_Table> get_Table() override;
    void EvaluateGroup(u32 first, u32 second) override;
    void put_GroupSet(smart_ptr<I_Set> set) override;
    void put_SecondGroupSet(smart_ptr<I_Set> set) override;
    void put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    void put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    u32 CalcStringLength(REC_ID record) override;
    bool get_IsDirty() override;
    bool UsesField(smart_ptr<I_Field> field) override;
    I_Field* FindSingleField() override;
    I_Collator* get_Collator() override;
    I_Field* get_SingleField() override;
    void CollectSequences(smart_ptr<SequenceArray>& sequences) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    void RestoreField() override;
    bool AreFieldsIn(smart_ptr<FieldArray> fields) override;
    void CollectFields(smart_ptr<FieldArray> fields) override;
    String get_Description(i32 level) override;
    u32 IndexOfChild(smart_ptr<I_ENode> child) override;
    void RemoveChild(smart_ptr<I_ENode> child) override;
    void RemoveChildAt(u32 position) override;
    void AddChild(smart_ptr<I_ENode> child) override;
    void put_Child(u32 position, smart_ptr<I_ENode> child) override;
    smart_ptr<I_Value> get_Value() override;

    // What the function adds.
    virtual const String& get_ArgumentsText() const { return mArgumentsText; }
    virtual const String& get_HelpText() const { return mHelpText; }
    // False only for calls of stored functions.
    virtual bool get_IsStandard() const { return true; }
    virtual const char* get_DisplayName() const { return mDisplayName.c_str(); }
    virtual String get_CategoryName() const { return FunctionCategoryText(mCategory); }
    // Combines the argument types; a family with a fixed type sets it here.
    virtual void ComputeResultType();
    virtual u16 get_MinArgs() const { return mMinArgs; }
    virtual u16 get_MaxArgs() const { return mMaxArgs; }
    // Folds the constant arguments of an order-free operator into one constant, kept last.
    virtual void FoldArguments();
    // Opens arguments of the same family and operator code into this node (one level).
    virtual void Flatten();
    // The operator code that Flatten compares; 0: never flattened.
    virtual i32 get_FlattenCode() const { return 0; }
    // Whether Flatten opens only the first argument (-, /, %).
    virtual bool get_FlattensFirstOnly() const { return false; }

    // Descriptive fields that factories and the registry set.
    const String& get_Name() const { return mName; }
    void put_Name(const String& name) { mName = name; }
    void put_DisplayName(std::string name) { mDisplayName = std::move(name); }
    u32 get_Category() const { return mCategory; }
    void put_Category(u32 category) { mCategory = category; }
    void put_ArgCountWord(u32 word);
    u32 get_ArgCountWord() const { return ArgCountWord(mMinArgs, mMaxArgs); }
    void put_ArgumentsText(const String& text) { mArgumentsText = text; }
    void put_HelpText(const String& text) { mHelpText = text; }
    const String& get_ResultTypeText() const { return mResultTypeText; }
    void put_ResultTypeText(const String& text) { mResultTypeText = text; }
    void put_ElementType(u32 type) { mElementType = type; }
    void put_ArraySize(u32 size) { mArraySize = size; }
    u16 get_ArgCapacity() const { return mArgCapacity; }

  protected:
    // The value as an integer or double text by the result type; empty for NULL.
    String NumberText(REC_ID record);
    // Argument at a position from 0; the caller checks the position.
    I_ENode* Arg(u32 index) const { return mArgs[index].get(); }
    // Raises 0x9050C or 0x9050D when count is outside the limits.
    void CheckArgCount(u32 count) const;
    // The constant a folded value becomes; null when this result type has none yet.
    virtual smart_ptr<I_ENode> MakeFoldedConstant();

    u16 mArgCount = 0;
    u16 mArgCapacity = 0;
    std::unique_ptr<smart_ptr<I_ENode>[]> mArgs;
    String mName;
    std::string mDisplayName;
    u32 mCategory = kFuncCat_None;
    String mResultTypeText;
    String mHelpText;
    u16 mMinArgs = 0;
    u16 mMaxArgs = 0xFFFF;
    String mArgumentsText;
    u32 mElementType = 0;
    u32 mArraySize = 0;
    // Borrowed: the field all non-constant arguments read, as last found.
    I_Field* mField = nullptr;

  private:
    void ResizeArgs(u16 capacity);
    void TakeArguments(const FuncArgs& arguments);
};

// Sets the descriptive fields a function factory gives every node it makes.
void Describe(ENode_Func& node, const char* displayName, u32 countWord, const char* argumentsText,
              const char* helpText);
void Describe(ENode_Func& node, const char* displayName, u32 countWord, const char* argumentsText,
              const char* helpText, u32 category);

// Helpers of the function sources, defined once here (a source takes them with a using-declaration) so that
// sources of one folder can share a unity source.
namespace func_kit {
// The factory of a registration table's row.
template <class T>
ENode_Func* Make() {
    return new T;
}
// A string's UTF-16 units, never null.
inline const char16_t* Units(const String& text) { return text.c_str() ? text.c_str() : u""; }
inline u32 Length(const String& text) { return static_cast<u32>(text.length()); }
}  // namespace func_kit

}  // namespace brik
