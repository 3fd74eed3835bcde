// The array functions and the array-element node. Arrays travel as array nodes (ENode_Array);
// copies are shallow (a new list, shared element nodes), so an argument's array is never changed.
// Constant arguments are read once and kept (arrays, indexes, start positions, texts), and a
// building function keeps its whole result when every input is constant; a clone keeps nothing.
#pragma once

#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Functions/ENode_Func.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_String.h"
#include "Nodes/Functions/FunctionRegistry.h"

namespace brik {

// A kept array taken from a constant argument: filled on first use, empty in a clone.
struct ArrayCache {
    smart_ptr<ENode_Array> array;

    ArrayCache() = default;
    ArrayCache(const ArrayCache&) {}
    ArrayCache& operator=(const ArrayCache&) = delete;
};

// A value kept between readings that a clone starts again from its first value.
template <class T>
struct ReadingCache {
    T value;

    explicit ReadingCache(T initial = T()) : value(initial), mInitial(initial) {}
    ReadingCache(const ReadingCache& other) : value(other.mInitial), mInitial(other.mInitial) {}
    ReadingCache& operator=(const ReadingCache&) = delete;

  private:
    T mInitial;
};

// The argument's array for the record, or null for a NULL array (no array node, or a NULL one).
// A constant argument is evaluated once and its array kept in cache.
smart_ptr<ENode_Array> FetchArray(I_ENode* argument, REC_ID record, ArrayCache& cache);

// The base of the functions that answer an array node: type ARRAY, text from the array's text
// form (NULL items as "NULL"), item questions forwarded to the array argument.
class ENode_Func_Array : public ENode_Func {
  public:
    ENode_Func_Array();
    explicit ENode_Func_Array(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);
    ENode_Func_Array(const ENode_Func_Array& other) = default;

    // The first argument's array.
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    void ComputeResultType() override;
    i32 get_ItemKind() override;
    i32 get_ItemType() override;
    u32 get_ItemCount() override;

  protected:
    // Position from 0 of the argument whose array the item questions go to.
    virtual u16 ArrayArgument() const { return 0; }
    // The result's item count before evaluation, from the array argument's.
    virtual u32 ItemCountFrom(u32 arrayCount) { return arrayCount; }
    // Keeps result when the inputs allow it; answers it with the null flag clear.
    smart_ptr<ENode_Array> Keep(smart_ptr<ENode_Array> result, bool keep);
    // The kept result, or null.
    smart_ptr<ENode_Array> Kept();
    // The array argument's array through mArray; null (null flag set) for a NULL array.
    smart_ptr<ENode_Array> Source(REC_ID record);

    ArrayCache mArray;
    ArrayCache mResult;
};

#define BRIK_ARRAY_CLASS_BEGIN(Name, Base)                                                    \
    class Name : public Base {                                                                \
      public:                                                                                 \
        Name();                                                                               \
        Name(const Name& other) = default;                                                    \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); }

#define BRIK_ARRAY_CLASS_END() };

BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Length_Array, ENode_Func_Int)
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;

  private:
    ReadingCache<i64> mLength{-1};
BRIK_ARRAY_CLASS_END()

// The first position from the start (at least 1) whose item has the value's type and text; 0 when
// none. A NULL value matches the empty text of its type.
BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Position, ENode_Func_Int)
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;

  private:
    ReadingCache<String> mValueText;
    ArrayCache mArray;
    ReadingCache<bool> mValueKept{false};
    ReadingCache<i64> mStart{-1};
    ReadingCache<i64> mResult{-1};
BRIK_ARRAY_CLASS_END()

// 1 when the first array holds every item of the second (compared in the first's item type).
BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Contains, ENode_Func_Int)
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;

  private:
    ArrayCache mFirst;
    ArrayCache mSecond;
BRIK_ARRAY_CLASS_END()

// 1 when the arrays share an item.
BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Overlap, ENode_Func_Int)
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;

  private:
    ArrayCache mFirst;
    ArrayCache mSecond;
BRIK_ARRAY_CLASS_END()

BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Append, ENode_Func_Array)
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;

  protected:
    u32 ItemCountFrom(u32 arrayCount) override { return arrayCount + 1; }
BRIK_ARRAY_CLASS_END()

BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Prepend, ENode_Func_Array)
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;

  protected:
    u16 ArrayArgument() const override { return 1; }
    u32 ItemCountFrom(u32 arrayCount) override { return arrayCount + 1; }
BRIK_ARRAY_CLASS_END()

BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Concat, ENode_Func_Array)
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;

  protected:
    u32 ItemCountFrom(u32 arrayCount) override;

  private:
    ArrayCache mSecond;
BRIK_ARRAY_CLASS_END()

// The positions of every match, as INT items; no match gives an empty array.
BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Positions, ENode_Func_Array)
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    i32 get_ItemKind() override { return kNode_IntConst; }
    i32 get_ItemType() override { return kExpr_INT; }
BRIK_ARRAY_CLASS_END()

BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Remove, ENode_Func_Array)
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
BRIK_ARRAY_CLASS_END()

// Each match becomes the third argument's node itself (one node for every replaced place).
BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Replace, ENode_Func_Array)
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
BRIK_ARRAY_CLASS_END()

// A copy with one item set; an index outside 1..count gives NULL. The source stays unchanged.
BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Set, ENode_Func_Array)
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;

  private:
    ReadingCache<i32> mIndex{0};
BRIK_ARRAY_CLASS_END()

BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_Fill, ENode_Func_Array)
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
BRIK_ARRAY_CLASS_END()

// The array of a JSON array text; other JSON, or text that is not JSON, gives an empty array.
BRIK_ARRAY_CLASS_BEGIN(ENode_Func_JSON_To_Array, ENode_Func_Array)
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    i32 get_ItemKind() override;
    i32 get_ItemType() override;
    u32 get_ItemCount() override;
BRIK_ARRAY_CLASS_END()

// Items joined by a delimiter; a NULL delimiter gives NULL; NULL items read as the null text, or
// are left out when it is empty. A NULL result does not carry over to the next record.
BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_To_String, ENode_Func_String)
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    ArrayCache mArray;
    ReadingCache<String> mDelimiter;
    ReadingCache<bool> mDelimiterKept{false};
    ReadingCache<bool> mDelimiterNull{false};
    ReadingCache<String> mNullText;
    ReadingCache<bool> mNullTextKept{false};
BRIK_ARRAY_CLASS_END()

BRIK_ARRAY_CLASS_BEGIN(ENode_Func_Array_To_JSON, ENode_Func_String)
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;

  private:
    ArrayCache mArray;
BRIK_ARRAY_CLASS_END()

#undef BRIK_ARRAY_CLASS_BEGIN
#undef BRIK_ARRAY_CLASS_END

// array[index]: the item at an index from 1; no item (index outside the array, NULL array) reads
// as NULL. Typed by the array's item type.
class ENode_Array_Element : public ENode_Func {
  public:
    ENode_Array_Element(smart_ptr<I_ENode> array, smart_ptr<I_ENode> index);
    ENode_Array_Element(const ENode_Array_Element& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Array_Element(*this)); }

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    void ComputeResultType() override;

  private:
    // The current item, or null (the node's null flag then set).
    I_ENode* Current(REC_ID record);

    ArrayCache mArray;
    ReadingCache<i32> mIndex{0};
};

// The array functions and json_to_array.
void RegisterArrayFunctions(FunctionRegistry& registry);

}  // namespace brik
