#include "Indexes/String/Index_String_Iterator.h"

#include "Indexes/String/Index_String.h"

namespace brik {

Index_String_Iterator::Index_String_Iterator(Index_String* index) : Index_NotUnique_Iterator(index) {}

smart_ptr<I_IndexIterator> Index_String_Iterator::Clone() {
    return smart_ptr<I_IndexIterator>(new Index_String_Iterator(*this));
}

bool Index_String_Iterator::Assign(I_IndexIterator* other) {
    if (!dynamic_cast<Index_String_Iterator*>(other)) return false;
    return Index_NotUnique_Iterator::Assign(other);
}

}  // namespace brik
