// The index that allows any number of records per value: logical page 1 is its catalog page, the
// data pages after it have the not-unique page format.
#pragma once

#include "Indexes/Core/Index_Imp.h"

namespace brik {

class Index_NotUnique_Page;

class Index_NotUnique : public Index_Imp {
  public:
    // field: borrowed, may be null; file: an embedded file of a volume or an in-memory file,
    // neither created nor opened yet.
    Index_NotUnique(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id, const String& name,
                    I_Converter* converter = nullptr);

    // Over several fields; the kind installs its own page byte swapper.
    Index_NotUnique(const I_Value* value, std::vector<I_FieldEx*> fields, smart_ptr<I_File> file, u32 id,
                    const String& name);

    u32 get_MinPhysicalPageCount() const override { return 2; }
    smart_ptr<Index_Page_imp> CreatePageObject() override;
    void InitNewFile() override;
    void LocatePage(IndexLocator& locator, bool learn) override;
    void NarrowBounds(IndexLocator& locator) override;
    void AddValuesOfSet(smart_ptr<I_Set> values, REC_ID r) override;
    void AddValueWithSet(const I_Value* value, smart_ptr<I_Set> records) override;
    smart_ptr<I_IndexIterator> CreateIterator() override;

    Index_NotUnique_Page* get_NotUniquePage() const;
};

}  // namespace brik
