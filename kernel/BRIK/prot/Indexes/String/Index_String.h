// The string index (kinds 4 and 5): string and text values on variable-size entries, whole or by
// words, with prefix, suffix and containment searches.
#pragma once

#include <memory>

#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/String/Index_String_Words.h"

namespace brik {

class Index_String_Page;
class Predicate_Field;
class Value_string;
struct I_PropertyContainer;

class Index_String : public Index_NotUnique {
  public:
    // value: a string or text value (its localizable gives locale and collator); style: the index
    // style's container, may be null (a whole-value index); converter: may be null.
    Index_String(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id, const String& name,
                 bool unique, const I_PropertyContainer* style, I_Converter* converter = nullptr);
    ~Index_String() override;

    bool get_IsUnique() const override { return mUnique; }
    void AddRecord(const I_Value* value, REC_ID r) override;
    void DeleteRecord(const I_Value* value, REC_ID r) override;
    smart_ptr<I_RowSet> FindStartsWith(const I_Value* value, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindEndsWith(const I_Value* value, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindContains(const I_Value* value, u32 maxRecID) override;
    String SplitToWords(const String& text) override;
    u32 CountWords(const String& text) override;
    smart_ptr<I_IndexIterator> CreateIterator() override;
    smart_ptr<Index_Page_imp> CreatePageObject() override;
    void InsertPage(IndexLocator& locator, u32 n) override;
    smart_ptr<I_Value> CreateStorageValue() override;
    void ReadEntryValue(const void* entry, I_Value* target, bool swap) override;
    // The searched value as stored on the pages (null without a converter or for a non-string value).
    smart_ptr<I_Value> MakeIndexValue(const I_Value* value);
    bool get_IndexByWords() const override { return mWords != nullptr; }

    // The word rule, null unless the index is by words; the by-words sorter uses the same one.
    Index_String_Words* get_Words() const { return mWords.get(); }
    Value_string* get_KeyString() const { return mKey; }
    I_Converter* get_Converter() const { return mConverter; }

  private:
    // Inserts (remove = false) or removes the words of a present text with r.
    void ApplyWords(const I_Value* value, REC_ID r, bool remove);
    // Collects the RecIDs of the values the predicate accepts, walking the whole index.
    smart_ptr<I_RowSet> ScanValues(u32 maxRecID, Predicate_Field& test);

    bool mUnique;
    Value_string* mKey;  // the key template seen as a string value
    std::unique_ptr<Index_String_Words> mWords;
    smart_ptr<I_Value> mStored;  // reads entries back through the converter; used under the index lock
};

}  // namespace brik
