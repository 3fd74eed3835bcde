// Walks a string index: the not-unique walk over variable-size entries; Clone and Assign keep the
// string kind.
#pragma once

#include "Indexes/NotUnique/Index_NotUnique_Iterator.h"

namespace brik {

class Index_String;

class Index_String_Iterator : public Index_NotUnique_Iterator {
  public:
    explicit Index_String_Iterator(Index_String* index);
    Index_String_Iterator(const Index_String_Iterator& other) = default;

    smart_ptr<I_IndexIterator> Clone() override;
    bool Assign(I_IndexIterator* other) override;
};

}  // namespace brik
