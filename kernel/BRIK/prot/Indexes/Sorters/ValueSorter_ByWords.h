// The by-words value sorter: splits each text by the string index's own word rule and collects, per
// word, the records that hold it; a flush inserts the words in collation order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Indexes/Sorters/ValueSorter.h"

namespace brik {

class Index_String;
class Index_String_Words;

class ValueSorter_Indirect_StrByWords : public ValueSorter_Indirect_Str {
  public:
    // index: a string index that indexes words.
    ValueSorter_Indirect_StrByWords(Index_String* index, const I_Value* value);

    void Prepare(u64 count) override;
    bool get_IsByWords() const override { return true; }
    void Add(const I_Value* value, REC_ID recID) override;
    // Under the index's lock: every (word, record) pair by InsertValue; the map is cleared whatever
    // happens.
    void FlushToIndex() override;
    bool Check() const override { return mRule != nullptr; }

    size_t get_WordCount() const { return mWords.size(); }

  private:
    struct CollationLess {
        const Index_String_Words* words;
        bool operator()(const std::u16string& a, const std::u16string& b) const;
    };

    Index_String* mStringIndex;
    Index_String_Words* mRule;
    std::map<std::u16string, std::vector<u32>, CollationLess> mWords;
};

}  // namespace brik
