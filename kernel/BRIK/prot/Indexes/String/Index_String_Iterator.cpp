#include "Indexes/String/Index_String_Iterator.h"

#include "Indexes/String/Index_String.h"
#include "Values/Value_string.h"

namespace brik {

Index_String_Iterator::Index_String_Iterator(Index_String* index)
    : Index_NotUnique_Iterator(index), mString(index), mConverter(index->get_Converter()),
      mStorage(index->CreateStorageValue()) {}

void Index_String_Iterator::GetValue(I_Value* value) {
    auto* target = dynamic_cast<Value_string*>(value);
    if (!mStorage || !mConverter || !target) {
        Index_NotUnique_Iterator::GetValue(value);
        return;
    }
    Index_NotUnique_Iterator::GetValue(mStorage.get());
    target->put_String(mStorage->begin(), mStorage->end(), mConverter);
}

smart_ptr<I_IndexIterator> Index_String_Iterator::Clone() {
    return smart_ptr<I_IndexIterator>(new Index_String_Iterator(*this));
}

bool Index_String_Iterator::Assign(I_IndexIterator* other) {
    if (!Index_NotUnique_Iterator::Assign(other)) return false;
    mConverter = mString->get_Converter();
    return true;
}

}  // namespace brik
