// The array constant: an ordered list of item nodes (ARRAY[...], a subquery's rows, an array
// value). It answers its text, item type, level and value from its items. Copies made with the
// copy constructor share the list (the array functions rely on it); Clone copies the items.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"

namespace brik {

using ENodeItems = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

class ENode_Array : public ENode_Const {
  public:
    // No list: an empty array.
    ENode_Array();
    // Shares the list with the caller; null means no list.
    explicit ENode_Array(smart_ptr<ENodeItems> items);
    // Shares the other's list.
    ENode_Array(const ENode_Array& other);

    // A new list of clones of the items, made in the running clone (shared items stay shared), so
    // a cached statement and each of its runs never share an item.
    smart_ptr<I_Node> Clone() const override;

    i32 get_ItemKind() override;
    // The items' common type; 11 (VARIANT) when two differ, 0 when none has one.
    i32 get_ItemType() override;
    u32 get_ItemCount() override;
    // The lowest level of the items; 4 without items.
    i32 get_Level() override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    smart_ptr<I_ValueVariant> get_Variant(REC_ID record) override;
    // Takes a new list holding the source array's items; a source without array sets the flag.
    void Assign(smart_ptr<I_ENode> source) override;
    // The text length: a null item counts 4 ("NULL"), plus one separator between items.
    u32 CalcStringLength(REC_ID record) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    // An array value (without database) whose item type follows get_ItemType; null items
    // leave their position unset.
    smart_ptr<I_Value> get_Value() override;

    // Appends; without a list the item is dropped.
    void AddItem(smart_ptr<I_ENode> item);
    // Without a list of its own, takes the other's list (shared); else appends its items.
    void AddItems(const ENode_Array& other);
    // The items' texts joined by separator (a comma when none). A null item reads as nullText,
    // or "NULL" when none is given; an empty nullText leaves null items out. maxChars > 0 cuts
    // the result and stops. The items are read for record.
    String JoinItems(REC_ID record, const String* separator, const String* nullText, i32 maxChars);

    // Null when there is no list.
    smart_ptr<ENodeItems> get_Items() const { return mItems; }
    // Item at a position from 1; null beyond the list.
    I_ENode* get_Item(u32 position) const;

  private:
    smart_ptr<ENodeItems> mItems;
};

// A new array over a new list holding the source's items (items shared, list not); a source
// without list gives an array over a new empty list.
ENode_Array* MakeENodeArrayCopy(const ENode_Array& source);

// One constant item per element of an array value; anything else (or a null array) gives an
// array without list.
smart_ptr<ENode_Array> MakeENodeArrayFromValue(smart_ptr<I_Value> value);

}  // namespace brik
