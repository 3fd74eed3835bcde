// Walks a string index; with a storage-form value it reads entries through the index's converter.
#pragma once

#include "Indexes/NotUnique/Index_NotUnique_Iterator.h"

namespace brik {

class Index_String;
struct I_Converter;

class Index_String_Iterator : public Index_NotUnique_Iterator {
  public:
    explicit Index_String_Iterator(Index_String* index);
    Index_String_Iterator(const Index_String_Iterator& other) = default;

    void GetValue(I_Value* value) override;
    smart_ptr<I_IndexIterator> Clone() override;
    bool Assign(I_IndexIterator* other) override;

  private:
    Index_String* mString;
    I_Converter* mConverter;
    smart_ptr<I_Value> mStorage;  // null without a converter
};

}  // namespace brik
