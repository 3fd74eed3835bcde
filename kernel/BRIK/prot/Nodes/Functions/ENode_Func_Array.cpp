#include "Nodes/Functions/ENode_Func_Array.h"

#include <algorithm>
#include <limits>

#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"
#include "Values/Array/Value_Array.h"
#include "Values/I_Value.h"
#include "Values/Json/Json.h"

namespace brik {

namespace {

constexpr u32 kFirstArrayRoom = 10;

bool IsConstant(I_ENode* node) { return node && node->get_Level() == kConst; }

ENodeItems& ItemsOf(ENode_Array& array) { return *array.get_Items(); }

// A copy whose list can be edited: the source's items in a new list.
smart_ptr<ENode_Array> CopyOf(const ENode_Array& source) { return smart_ptr<ENode_Array>(MakeENodeArrayCopy(source)); }

// The value a search compares items with, read once per evaluation.
struct SearchValue {
    i32 type = kExpr_NULL;
    String text;
    bool isNull = false;
};

SearchValue ReadSearchValue(I_ENode* value, REC_ID record) {
    SearchValue search;
    search.type = value->get_Type();
    search.text = value->get_String(record, -1);
    search.isNull = value->get_IsNull();
    if (search.isNull) search.text = String();
    return search;
}

// Items match by kind first; kind NULL matches with no more tests, else the texts are compared.
// strictNulls: a NULL value or item never matches (positions, remove, replace).
bool Matches(I_ENode* item, const SearchValue& value, REC_ID record, bool strictNulls) {
    if (!item || item->get_Type() != value.type) return false;
    if (value.type == kExpr_NULL) return true;
    const String text = item->get_String(record, -1);
    if (item->get_IsNull()) return false;
    if (strictNulls && value.isNull) return false;
    return text.compare(value.text) == 0;
}

// The typed comparison of two items; a date or time compares as its packed date-time.
i32 CompareItems(REC_ID record, i32 kind, I_ENode* a, I_ENode* b) {
    if (kind == kExpr_DATE || kind == kExpr_TIME) kind = kExpr_DATETIME;
    return CompareOperands(record, kind, a, b);
}

// The index argument: a constant one is read once (unless it reads 0); NULL reads as 0.
i32 FetchIndex(I_ENode* argument, REC_ID record, ReadingCache<i32>& kept) {
    if (kept.value != 0) return kept.value;
    const i32 index = static_cast<i32>(argument->get_LLong(record));
    if (IsConstant(argument)) kept.value = index;
    return index;
}

// Puts node in place of the item at a position from 0.
void PutItem(ENodeItems& items, u32 at, I_ENode* node) {
    items.RemoveItemAt(at);
    items.InsertItem(at, node);
}

bool Usable(i32 index, const ENode_Array& array) {
    return index >= 1 && static_cast<u32>(index) <= const_cast<ENode_Array&>(array).get_ItemCount();
}

}  // namespace

smart_ptr<ENode_Array> FetchArray(I_ENode* argument, REC_ID record, ArrayCache& cache) {
    smart_ptr<ENode_Array> array = cache.array;
    bool argumentNull = false;
    if (!array) {
        array = argument->get_Array(record);
        argumentNull = argument->get_IsNull();
        if (array && IsConstant(argument)) cache.array = array;
    }
    if (!array || argumentNull || array->get_IsNull()) return nullptr;
    return array;
}

// ---- the base of array results

ENode_Func_Array::ENode_Func_Array() {
    mType = kExpr_ARRAY;
    mCategory = kFuncCat_Array;
}

ENode_Func_Array::ENode_Func_Array(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second)
    : ENode_Func(std::move(first), std::move(second)) {
    mType = kExpr_ARRAY;
    mCategory = kFuncCat_Array;
}

void ENode_Func_Array::ComputeResultType() { mType = kExpr_ARRAY; }

smart_ptr<ENode_Array> ENode_Func_Array::get_Array(REC_ID record) {
    smart_ptr<ENode_Array> array = mArgCount ? Arg(0)->get_Array(record) : nullptr;
    mIsNull = !array || Arg(0)->get_IsNull() || array->get_IsNull();
    return array;
}

String ENode_Func_Array::get_String(REC_ID record, i32 maxChars) {
    smart_ptr<ENode_Array> array = get_Array(record);
    if (!array || mIsNull) {
        mIsNull = true;
        return String();
    }
    if (maxChars == 0) return String();
    return array->JoinItems(record, nullptr, nullptr, maxChars);
}

char16_t* ENode_Func_Array::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const i32 limit = static_cast<i32>(std::min<u32>(maxChars, static_cast<u32>(std::numeric_limits<i32>::max())));
    const String text = get_String(record, limit);
    return CopyTextOut(text, mIsNull, buffer, maxChars);
}

void ENode_Func_Array::CalcLengthClass() { mLengthClass = kLength_Variable; }

u32 ENode_Func_Array::CalcStringLength(REC_ID record) {
    smart_ptr<ENode_Array> array = get_Array(record);
    return array && !mIsNull ? array->get_StringLength(record) : 0;
}

i32 ENode_Func_Array::get_ItemKind() {
    return ArrayArgument() < mArgCount ? Arg(ArrayArgument())->get_ItemKind() : kNode_General;
}

i32 ENode_Func_Array::get_ItemType() {
    return ArrayArgument() < mArgCount ? Arg(ArrayArgument())->get_ItemType() : kExpr_NULL;
}

u32 ENode_Func_Array::get_ItemCount() {
    return ItemCountFrom(ArrayArgument() < mArgCount ? Arg(ArrayArgument())->get_ItemCount() : 0);
}

smart_ptr<ENode_Array> ENode_Func_Array::Keep(smart_ptr<ENode_Array> result, bool keep) {
    if (keep) mResult.array = result;
    mIsNull = false;
    return result;
}

smart_ptr<ENode_Array> ENode_Func_Array::Source(REC_ID record) {
    smart_ptr<ENode_Array> array = FetchArray(Arg(ArrayArgument()), record, mArray);
    mIsNull = !array;
    return array;
}

smart_ptr<ENode_Array> ENode_Func_Array::Kept() {
    if (mResult.array) mIsNull = false;
    return mResult.array;
}

// ---- integer answers

ENode_Func_Length_Array::ENode_Func_Length_Array() { mCategory = kFuncCat_Array; }

i32 ENode_Func_Length_Array::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

i64 ENode_Func_Length_Array::get_LLong(REC_ID record) {
    if (mLength.value != -1) {
        mIsNull = false;
        return mLength.value;
    }
    // Array fields are read through their node's array like any other argument.
    smart_ptr<ENode_Array> array = Arg(0)->get_Array(record);
    mIsNull = !array || Arg(0)->get_IsNull() || array->get_IsNull();
    if (mIsNull) return 0;
    const i64 count = array->get_ItemCount();
    if (IsConstant(Arg(0))) mLength.value = count;
    return count;
}

ENode_Func_Array_Position::ENode_Func_Array_Position() { mCategory = kFuncCat_Array; }

i32 ENode_Func_Array_Position::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

i64 ENode_Func_Array_Position::get_LLong(REC_ID record) {
    if (mResult.value != -1) {
        mIsNull = mArray.array && mArray.array->get_IsNull();
        return mResult.value;
    }
    smart_ptr<ENode_Array> array = FetchArray(Arg(0), record, mArray);
    mIsNull = !array;
    if (mIsNull) return 0;
    i64 start = 1;
    if (mArgCount > 2) {
        if (mStart.value != -1) {
            start = mStart.value;
        } else {
            start = std::max<i64>(Arg(2)->get_LLong(record), 1);
            if (IsConstant(Arg(2))) mStart.value = start;
        }
    }
    SearchValue value;
    value.type = Arg(1)->get_Type();
    if (mValueKept.value) {
        value.text = mValueText.value;
    } else {
        value = ReadSearchValue(Arg(1), record);
        if (IsConstant(Arg(1))) {
            mValueText.value = value.text;
            mValueKept.value = true;
        }
    }
    i64 found = 0;
    const i64 count = array->get_ItemCount();
    for (i64 i = start; i <= count; ++i) {
        if (Matches(array->get_Item(static_cast<u32>(i)), value, record, false)) {
            found = i;
            break;
        }
    }
    if (mArray.array && mValueKept.value && (mStart.value != -1 || mArgCount < 3)) mResult.value = found;
    mIsNull = false;
    return found;
}

ENode_Func_Array_Contains::ENode_Func_Array_Contains() { mCategory = kFuncCat_Array; }

i32 ENode_Func_Array_Contains::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

i64 ENode_Func_Array_Contains::get_LLong(REC_ID record) {
    smart_ptr<ENode_Array> first = FetchArray(Arg(0), record, mFirst);
    smart_ptr<ENode_Array> second = FetchArray(Arg(1), record, mSecond);
    mIsNull = !first || !second;
    if (mIsNull) return 0;
    const u32 n = first->get_ItemCount();
    const u32 m = second->get_ItemCount();
    if (n == 0 || m == 0 || m > n) return 0;
    const i32 kind = first->get_ItemType();
    for (u32 j = 1; j <= m; ++j) {
        bool found = false;
        for (u32 i = 1; i <= n && !found; ++i) {
            const i32 order = CompareItems(record, kind, first->get_Item(i), second->get_Item(j));
            if (order == kCompare_NotComparable) {
                mIsNull = true;
                return 0;
            }
            found = order == kCompare_Equal;
        }
        if (!found) return 0;
    }
    return 1;
}

ENode_Func_Array_Overlap::ENode_Func_Array_Overlap() { mCategory = kFuncCat_Array; }

i32 ENode_Func_Array_Overlap::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

i64 ENode_Func_Array_Overlap::get_LLong(REC_ID record) {
    smart_ptr<ENode_Array> first = FetchArray(Arg(0), record, mFirst);
    smart_ptr<ENode_Array> second = FetchArray(Arg(1), record, mSecond);
    mIsNull = !first || !second;
    if (mIsNull) return 0;
    if (first->get_ItemCount() == 0 || second->get_ItemCount() == 0) return 0;
    // The shorter array drives the outer loop.
    ENode_Array* outer = first.get();
    ENode_Array* inner = second.get();
    if (second->get_ItemCount() < first->get_ItemCount()) std::swap(outer, inner);
    const i32 kind = inner->get_ItemType();
    for (u32 i = 1; i <= outer->get_ItemCount(); ++i) {
        for (u32 j = 1; j <= inner->get_ItemCount(); ++j) {
            const i32 order = CompareItems(record, kind, outer->get_Item(i), inner->get_Item(j));
            if (order == kCompare_NotComparable) {
                mIsNull = true;
                return 0;
            }
            if (order == kCompare_Equal) return 1;
        }
    }
    return 0;
}

// ---- array answers

ENode_Func_Array_Append::ENode_Func_Array_Append() = default;

smart_ptr<ENode_Array> ENode_Func_Array_Append::get_Array(REC_ID record) {
    if (smart_ptr<ENode_Array> kept = Kept()) return kept;
    smart_ptr<ENode_Array> array = Source(record);
    if (!array) return nullptr;
    smart_ptr<ENode_Array> result = CopyOf(*array);
    result->AddItem(smart_ptr<I_ENode>(Arg(1)));
    return Keep(result, mArray.array && IsConstant(Arg(1)));
}

ENode_Func_Array_Prepend::ENode_Func_Array_Prepend() = default;

smart_ptr<ENode_Array> ENode_Func_Array_Prepend::get_Array(REC_ID record) {
    if (smart_ptr<ENode_Array> kept = Kept()) return kept;
    smart_ptr<ENode_Array> array = Source(record);
    if (!array) return nullptr;
    smart_ptr<ENode_Array> result(new ENode_Array(smart_ptr<ENodeItems>(new ENodeItems(kFirstArrayRoom))));
    result->AddItem(smart_ptr<I_ENode>(Arg(0)));
    result->AddItems(*array);
    return Keep(result, mArray.array && IsConstant(Arg(0)));
}

ENode_Func_Array_Concat::ENode_Func_Array_Concat() = default;

u32 ENode_Func_Array_Concat::ItemCountFrom(u32 arrayCount) {
    return arrayCount + (mArgCount > 1 ? Arg(1)->get_ItemCount() : 0);
}

smart_ptr<ENode_Array> ENode_Func_Array_Concat::get_Array(REC_ID record) {
    if (smart_ptr<ENode_Array> kept = Kept()) return kept;
    smart_ptr<ENode_Array> first = FetchArray(Arg(0), record, mArray);
    smart_ptr<ENode_Array> second = FetchArray(Arg(1), record, mSecond);
    mIsNull = !first || !second;
    if (mIsNull) return nullptr;
    smart_ptr<ENode_Array> result = CopyOf(*first);
    result->AddItems(*second);
    return Keep(result, mArray.array && mSecond.array);
}

ENode_Func_Array_Positions::ENode_Func_Array_Positions() = default;

smart_ptr<ENode_Array> ENode_Func_Array_Positions::get_Array(REC_ID record) {
    if (smart_ptr<ENode_Array> kept = Kept()) return kept;
    smart_ptr<ENode_Array> array = Source(record);
    if (!array) return nullptr;
    const SearchValue value = ReadSearchValue(Arg(1), record);
    smart_ptr<ENode_Array> result(new ENode_Array(smart_ptr<ENodeItems>(new ENodeItems(kFirstArrayRoom))));
    for (u32 i = 1; i <= array->get_ItemCount(); ++i)
        if (Matches(array->get_Item(i), value, record, true)) result->AddItem(smart_ptr<I_ENode>(new ENode_Int(i)));
    return Keep(result, mArray.array && IsConstant(Arg(1)));
}

ENode_Func_Array_Remove::ENode_Func_Array_Remove() = default;

smart_ptr<ENode_Array> ENode_Func_Array_Remove::get_Array(REC_ID record) {
    if (smart_ptr<ENode_Array> kept = Kept()) return kept;
    smart_ptr<ENode_Array> array = Source(record);
    if (!array) return nullptr;
    const SearchValue value = ReadSearchValue(Arg(1), record);
    smart_ptr<ENode_Array> result = CopyOf(*array);
    ENodeItems& items = ItemsOf(*result);
    for (u32 i = 0; i < items.get_Count();) {
        if (Matches(items[i], value, record, true)) {
            items.RemoveItemAt(i);
        } else {
            ++i;
        }
    }
    return Keep(result, mArray.array && IsConstant(Arg(1)));
}

ENode_Func_Array_Replace::ENode_Func_Array_Replace() = default;

smart_ptr<ENode_Array> ENode_Func_Array_Replace::get_Array(REC_ID record) {
    if (smart_ptr<ENode_Array> kept = Kept()) return kept;
    smart_ptr<ENode_Array> array = Source(record);
    if (!array) return nullptr;
    const SearchValue value = ReadSearchValue(Arg(1), record);
    smart_ptr<ENode_Array> result = CopyOf(*array);
    ENodeItems& items = ItemsOf(*result);
    for (u32 i = 0; i < items.get_Count(); ++i) {
        if (Matches(items[i], value, record, true)) PutItem(items, i, Arg(2));
    }
    return Keep(result, mArray.array && IsConstant(Arg(1)) && IsConstant(Arg(2)));
}

ENode_Func_Array_Set::ENode_Func_Array_Set() = default;

smart_ptr<ENode_Array> ENode_Func_Array_Set::get_Array(REC_ID record) {
    if (smart_ptr<ENode_Array> kept = Kept()) return kept;
    smart_ptr<ENode_Array> array = Source(record);
    if (!array) return nullptr;
    const i32 index = FetchIndex(Arg(1), record, mIndex);
    if (!Usable(index, *array)) {
        mIsNull = true;
        return nullptr;
    }
    smart_ptr<ENode_Array> result = CopyOf(*array);
    ENodeItems& items = ItemsOf(*result);
    const u32 at = static_cast<u32>(index) - 1;
    I_ENode* old = items[at];
    smart_ptr<I_ENode> item(Arg(2));
    if (old && old->get_Type() != kExpr_NULL) {
        // A node of the item's own kind holding the new value, so the array keeps its item type.
        smart_ptr<I_ENode> typed = old->Clone();
        if (typed) {
            typed->Assign(item);
            item = typed;
        }
    }
    PutItem(items, at, item.get());
    return Keep(result, mArray.array && IsConstant(Arg(1)) && IsConstant(Arg(2)));
}

ENode_Func_Array_Fill::ENode_Func_Array_Fill() = default;

smart_ptr<ENode_Array> ENode_Func_Array_Fill::get_Array(REC_ID record) {
    if (smart_ptr<ENode_Array> kept = Kept()) return kept;
    smart_ptr<ENode_Array> array = Source(record);
    if (!array) return nullptr;
    smart_ptr<ENode_Array> result = CopyOf(*array);
    ENodeItems& items = ItemsOf(*result);
    for (u32 i = 0; i < items.get_Count(); ++i) PutItem(items, i, Arg(1));
    return Keep(result, mArray.array && IsConstant(Arg(1)));
}

ENode_Func_JSON_To_Array::ENode_Func_JSON_To_Array() = default;

smart_ptr<ENode_Array> ENode_Func_JSON_To_Array::get_Array(REC_ID record) {
    if (smart_ptr<ENode_Array> kept = Kept()) return kept;
    const String text = Arg(0)->get_String(record, -1);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return nullptr;
    smart_ptr<ENode_Array> result = MakeENodeArrayFromValue(JSON2Array(text, true));
    return Keep(result, IsConstant(Arg(0)));
}

i32 ENode_Func_JSON_To_Array::get_ItemKind() {
    smart_ptr<ENode_Array> array = mResult.array ? mResult.array : get_Array(0);
    return array ? array->get_ItemKind() : kNode_General;
}

i32 ENode_Func_JSON_To_Array::get_ItemType() {
    smart_ptr<ENode_Array> array = mResult.array ? mResult.array : get_Array(0);
    return array ? array->get_ItemType() : kExpr_NULL;
}

u32 ENode_Func_JSON_To_Array::get_ItemCount() {
    smart_ptr<ENode_Array> array = mResult.array ? mResult.array : get_Array(0);
    return array ? array->get_ItemCount() : 0;
}

// ---- text answers

ENode_Func_Array_To_String::ENode_Func_Array_To_String() = default;

smart_ptr<I_ENode> ENode_Func_Array_To_String::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    if (mArgCount < 2) {
        mDelimiter.value = String(",");
        mDelimiterKept.value = true;
        mNullText.value = String();
        mNullTextKept.value = true;
        return nullptr;
    }
    if (IsConstant(Arg(1))) {
        mDelimiter.value = Arg(1)->get_String(0, -1);
        mDelimiterNull.value = Arg(1)->get_IsNull();
        if (mDelimiterNull.value) mDelimiter.value = String();
        mDelimiterKept.value = true;
    }
    if (mArgCount < 3) {
        mNullText.value = String();
        mNullTextKept.value = true;
    } else if (IsConstant(Arg(2))) {
        mNullText.value = Arg(2)->get_String(0, -1);
        if (Arg(2)->get_IsNull()) mNullText.value = String();
        mNullTextKept.value = true;
    }
    return nullptr;
}

String ENode_Func_Array_To_String::get_String(REC_ID record, i32 maxChars) {
    smart_ptr<ENode_Array> array = FetchArray(Arg(0), record, mArray);
    mIsNull = !array;
    if (mIsNull) return String();
    String delimiter(",");
    if (mArgCount >= 2) {
        if (mDelimiterKept.value) {
            delimiter = mDelimiter.value;
            mIsNull = mDelimiterNull.value;
        } else {
            delimiter = Arg(1)->get_String(record, -1);
            mIsNull = Arg(1)->get_IsNull();
        }
        if (mIsNull) return String();
    }
    String nullText;
    if (mNullTextKept.value) {
        nullText = mNullText.value;
    } else if (mArgCount >= 3) {
        nullText = Arg(2)->get_String(record, -1);
        if (Arg(2)->get_IsNull()) nullText = String();
    }
    if (maxChars == 0) return String();
    return CutText(array->JoinItems(record, &delimiter, &nullText, maxChars), maxChars);
}

u32 ENode_Func_Array_To_String::CalcStringLength(REC_ID record) {
    const String text = get_String(record, -1);
    return mIsNull ? 0 : static_cast<u32>(text.length());
}

ENode_Func_Array_To_JSON::ENode_Func_Array_To_JSON() = default;

String ENode_Func_Array_To_JSON::get_String(REC_ID record, i32 maxChars) {
    smart_ptr<ENode_Array> array = FetchArray(Arg(0), record, mArray);
    mIsNull = !array;
    if (mIsNull) return String();
    smart_ptr<I_Value> value = array->get_Value();
    if (!value || value->get_Type() != kTypeArray) {
        mIsNull = true;
        return String();
    }
    const String text = Array2JSON(value.get());
    if (mArgCount == 2 && Arg(1)->get_Long(record) != 0) {
        const Json tree(text.getBufferA());
        // A text that does not parse answers the empty text, not NULL.
        if (!tree.get_HasTree()) return String();
        return tree.Print(maxChars);
    }
    return CutText(text, maxChars);
}

u32 ENode_Func_Array_To_JSON::CalcStringLength(REC_ID record) {
    const String text = get_String(record, -1);
    return mIsNull ? 0 : static_cast<u32>(text.length());
}

// ---- the element of an array

ENode_Array_Element::ENode_Array_Element(smart_ptr<I_ENode> array, smart_ptr<I_ENode> index)
    : ENode_Func(std::move(array), std::move(index)) {
    Describe(*this, "ArrayElement", ArgCountWord(2, 2), "Array, Index", "Returns the Array item by Index.",
             kFuncCat_Array);
}

void ENode_Array_Element::ComputeResultType() { mType = mArgCount ? Arg(0)->get_ItemType() : kExpr_NULL; }

I_ENode* ENode_Array_Element::Current(REC_ID record) {
    smart_ptr<ENode_Array> array = FetchArray(Arg(0), record, mArray);
    if (!array) {
        mIsNull = true;
        return nullptr;
    }
    const i32 index = FetchIndex(Arg(1), record, mIndex);
    I_ENode* item = Usable(index, *array) ? array->get_Item(static_cast<u32>(index)) : nullptr;
    mIsNull = item == nullptr;
    return item;
}

#define BRIK_ELEMENT_READ(Type, Call, NullValue) \
    I_ENode* item = Current(record);             \
    if (!item) return NullValue;                 \
    Type value = item->Call;                     \
    mIsNull = item->get_IsNull();                \
    return value;

i32 ENode_Array_Element::get_Long(REC_ID record) { BRIK_ELEMENT_READ(i32, get_Long(record), 0) }
i64 ENode_Array_Element::get_LLong(REC_ID record) { BRIK_ELEMENT_READ(i64, get_LLong(record), 0) }
double ENode_Array_Element::get_Double(REC_ID record) { BRIK_ELEMENT_READ(double, get_Double(record), 0.0) }
char16_t* ENode_Array_Element::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    BRIK_ELEMENT_READ(char16_t*, get_String(record, buffer, maxChars), nullptr)
}

#undef BRIK_ELEMENT_READ

String ENode_Array_Element::get_String(REC_ID record, i32 maxChars) {
    I_ENode* item = Current(record);
    if (!item) return String();
    String text = item->get_String(record, maxChars);
    mIsNull = item->get_IsNull();
    return mIsNull ? String() : text;
}

smart_ptr<ENode_Array> ENode_Array_Element::get_Array(REC_ID record) {
    I_ENode* item = Current(record);
    if (!item) return nullptr;
    smart_ptr<ENode_Array> array = item->get_Array(record);
    mIsNull = !array || item->get_IsNull() || array->get_IsNull();
    return mIsNull ? nullptr : array;
}

void ENode_Array_Element::CalcLengthClass() { mLengthClass = kLength_Variable; }

u32 ENode_Array_Element::CalcStringLength(REC_ID record) {
    I_ENode* item = Current(record);
    return item ? item->get_StringLength(record) : 0;
}

// ---- names

void RegisterArrayFunctions(FunctionRegistry& registry) {
    const DescribedName names[] = {
        {"array_length", MakeNodeFactory<ENode_Func_Length_Array>(), ArgCountWord(1, 1), "inArray",
         "Returns the number of elements in the Array."},
        {"array_append", MakeNodeFactory<ENode_Func_Array_Append>(), ArgCountWord(2, 2), "inArray, inNewItem",
         "Appends one more item to the inArray and returns this Array."},
        {"array_concat", MakeNodeFactory<ENode_Func_Array_Concat>(), ArgCountWord(2, 2), "inFirstArray, inSecondArray",
         "Concatenate two arrays and returns the resulting Array."},
        {"array_prepend", MakeNodeFactory<ENode_Func_Array_Prepend>(), ArgCountWord(2, 2), "inValue, inArray",
         "Append an element to the beginning of an array."},
        {"array_position", MakeNodeFactory<ENode_Func_Array_Position>(), ArgCountWord(2, 3),
         "inArray, inValue, inStartPosition",
         "Returns the subscript of the first occurrence of the second argument in the array, starting at the "
         "element indicated by the third argument or at the first element (array must be one-dimensional)"},
        {"array_positions", MakeNodeFactory<ENode_Func_Array_Positions>(), ArgCountWord(2, 2), "inArray, inValue",
         "Returns an array of subscripts of all occurrences of the second argument in the array given as first "
         "argument."},
        {"array_contains", MakeNodeFactory<ENode_Func_Array_Contains>(), ArgCountWord(2, 2), "inArray1, inArray2",
         "Returns 1 if inArray1 contains all items of inArray2."},
        {"array_overlap", MakeNodeFactory<ENode_Func_Array_Overlap>(), ArgCountWord(2, 2), "inArray1, inArray2",
         "Returns 1 if inArray1 contains any items of inArray2."},
        {"array_remove", MakeNodeFactory<ENode_Func_Array_Remove>(), ArgCountWord(2, 2), "inArray, inValue",
         "Remove all elements equal to the given value from the array."},
        {"array_replace", MakeNodeFactory<ENode_Func_Array_Replace>(), ArgCountWord(3, 3),
         "inArray, inValue, inNewValue",
         "Replace each array element equal to the given value with a new value."},
        {"array_set", MakeNodeFactory<ENode_Func_Array_Set>(), ArgCountWord(3, 3), "inArray, inIndex, inNewValue",
         "Set array inIndex's element to the given new value."},
        {"array_to_string", MakeNodeFactory<ENode_Func_Array_To_String>(), ArgCountWord(2, 3),
         "inArray, inDelimiter, inNullString",
         "Concatenates array elements using supplied delimiter and optional null string."},
        {"array_to_json", MakeNodeFactory<ENode_Func_Array_To_JSON>(), ArgCountWord(1, 2), "inArray1 [, inFormatBool]",
         "Returns the array as a JSON array."},
        {"json_to_array", MakeNodeFactory<ENode_Func_JSON_To_Array>(), ArgCountWord(1, 1),
         "inJSON", "Build array from JSON."},
        {"array_fill", MakeNodeFactory<ENode_Func_Array_Fill>(), ArgCountWord(2, 2), "inArray, inValue",
         "Fills inArray with supplied value."},
    };
    RegisterDescribed(registry, names, kFuncCat_Array);
}

}  // namespace brik
