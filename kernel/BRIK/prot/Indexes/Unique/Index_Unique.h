// The index of a field whose values are unique: every value has exactly one record, so its pages
// hold plain (value, RecID) entries, without lists or big pages. Logical page 1 is its catalog page.
#pragma once

#include <vector>

#include "Indexes/Core/Index_Imp.h"

namespace brik {

class Index_Unique_Page;

class Index_Unique : public Index_Imp {
  public:
    // field: borrowed, may be null; file: an embedded file of a volume or an in-memory file,
    // neither created nor opened yet.
    Index_Unique(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id, const String& name,
                 I_Converter* converter = nullptr);
    // Over several fields (borrowed), the key a compound value of fixed length.
    Index_Unique(const I_Value* value, std::vector<I_FieldEx*> fields, smart_ptr<I_File> file, u32 id,
                 const String& name);

    bool get_IsUnique() const override { return true; }
    u32 get_MinPhysicalPageCount() const override { return 2; }
    smart_ptr<Index_Page_imp> CreatePageObject() override;
    void InitNewFile() override;
    smart_ptr<I_IndexIterator> CreateIterator() override;
    REC_ID FindSingleValue(const I_Value* value) override;
    // pairs: ascending keys, each once; the index is empty.
    void LoadFromSortedPairs(MapSet* pairs) override;

    Index_Unique_Page* get_UniquePage() const;
};

}  // namespace brik
