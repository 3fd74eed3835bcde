// Walks a store's pairs in the order of its index.
#pragma once

#include "Interfaces/I_IndexIterator.h"
#include "Structure/KeyValues/KeyValue_OnIndex.h"

namespace brik {

class KeyValue_OnIndex_Iterator : public I_KeyValueIterator {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KeyValue_OnIndex_Iterator)
    BRIK_INTERFACE(I_KeyValueIterator, iid::I_KeyValueIterator)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The store is borrowed: an iterator must not outlive it.
    explicit KeyValue_OnIndex_Iterator(KeyValue_OnIndex_imp* store);

    bool First() override { return Land(mIndexIterator ? mIndexIterator->First() : 0); }
    bool First(I_Value** key, smart_ptr<I_Value>* value) override { return First() && ReadValue(key, value); }
    bool Last() override { return false; }
    bool Last(I_Value**, smart_ptr<I_Value>*) override { return false; }
    bool Next() override;
    bool Next(I_Value** key, smart_ptr<I_Value>* value) override { return Next() && ReadValue(key, value); }
    bool Prev() override;
    bool Prev(I_Value** key, smart_ptr<I_Value>* value) override { return Prev() && ReadValue(key, value); }
    bool FirstVariant(I_Value** key, Value_Variant** variant) override { return First() && ReadVariant(key, variant); }
    bool LastVariant(I_Value**, Value_Variant**) override { return false; }
    bool NextVariant(I_Value** key, Value_Variant** variant) override { return Next() && ReadVariant(key, variant); }
    bool PrevVariant(I_Value** key, Value_Variant** variant) override { return Prev() && ReadVariant(key, variant); }
    void get_Key(I_Value** key) override;
    void get_Variant(Value_Variant** variant) override;
    void get_Pair(I_Value** key, Value_Variant** variant) override;

    u32 get_RecID() const { return mRecID; }

  private:
    bool Land(REC_ID id);
    bool ReadValue(I_Value** key, smart_ptr<I_Value>* value);
    bool ReadVariant(I_Value** key, Value_Variant** variant);

    KeyValue_OnIndex_imp* mStore;
    smart_ptr<I_IndexIterator> mIndexIterator;
    smart_ptr<I_Value> mKey;
    smart_ptr<I_Value> mValue;
    smart_ptr<Value_Variant> mVariant;
    u32 mRecID = 0;
};

}  // namespace brik
