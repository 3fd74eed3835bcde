// The one word rule of the string index, shared by its inserts and removes and by the by-words
// value sorter, so that a bulk-built index holds exactly the entries DeleteRecord removes.
#pragma once

#include <string>
#include <vector>

#include "Base/Types.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_BreakIterator;
struct I_Collator;
struct I_Localizable;
struct I_PropertyContainer;

class Index_String_Words {
  public:
    static constexpr u32 kMaxWordUnits = 255;

    // localizable: borrowed, must outlive this object (gives the break iterator and the collator).
    Index_String_Words(I_Localizable* localizable, u32 ignoreLength, const std::u16string& ignoreWords);
    ~Index_String_Words();
    Index_String_Words(const Index_String_Words&) = delete;
    Index_String_Words& operator=(const Index_String_Words&) = delete;

    struct Split {
        // Distinct kept words in collation order; the empty word when every word was ignored.
        std::vector<std::u16string> Words;
        // Segments whose first character is alphanumeric; 0: the text has no word.
        u32 Segments = 0;
        u32 Duplicates = 0;
    };

    // Segments whose first character is alphanumeric, cut to 255 units, the ignore rule, duplicates
    // removed by collation, the empty word for an all-ignored text.
    Split SplitText(const char16_t* begin, const char16_t* end);
    // A word of at most IgnoreLength units, or one of the same length n as an ignored word whose first
    // n bytes equal it (bytes, not characters: stored indexes hold what this rule let through).
    bool IsIgnored(const char16_t* word, u32 units) const;
    // Collation order of the key's collator.
    int Compare(const std::u16string& a, const std::u16string& b) const;

    u32 get_IgnoreLength() const { return mIgnoreLength; }
    const std::vector<std::u16string>& get_IgnoredWords() const { return mIgnored; }

  private:
    // The word segments of the text, cut to 255 units, in text order.
    std::vector<std::u16string> Segments(const char16_t* begin, const char16_t* end);

    I_Localizable* mLocalizable;
    smart_ptr<I_BreakIterator> mBreaker;
    u32 mIgnoreLength;
    std::vector<std::u16string> mIgnored;
};

// The index style's settings the string index reads; names are looked up without regard to case.
struct Index_String_Style {
    bool ByWords = false;
    u32 IgnoreLength = 0;
    std::u16string IgnoreWords;
};
// No container: a whole-value index.
Index_String_Style ReadIndexStringStyle(const I_PropertyContainer* style);

}  // namespace brik
