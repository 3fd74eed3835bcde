#include "Indexes/Sorters/ValueSorter_ByWords.h"

#include "Base/Invariant.h"
#include "Indexes/String/Index_String.h"
#include "Indexes/String/Index_String_Words.h"
#include "Values/Value_string.h"

namespace brik {

bool ValueSorter_Indirect_StrByWords::CollationLess::operator()(const std::u16string& a,
                                                                const std::u16string& b) const {
    return words->Compare(a, b) < 0;
}

ValueSorter_Indirect_StrByWords::ValueSorter_Indirect_StrByWords(Index_String* index, const I_Value* value)
    : ValueSorter_Indirect_Str(index, value), mStringIndex(index), mRule(index ? index->get_Words() : nullptr),
      mWords(CollationLess{mRule}) {
    ZINVARIANT(mRule != nullptr, "5: the by-words sorter serves an index by words");
}

void ValueSorter_Indirect_StrByWords::Prepare(u64 count) {
    // Words live in the map, not in the buffer.
    (void)count;
    mPreparedSize = 0;
}

void ValueSorter_Indirect_StrByWords::Add(const I_Value* value, REC_ID recID) {
    if (!value || value->get_IsNull() || recID == 0) return;
    const String s = value->get_String();
    const char16_t* b = s.c_str() ? s.c_str() : u"";
    const char16_t* e = b + s.length();
    // The index's own rule: a bulk build stores exactly what DeleteRecord removes.
    Index_String_Words::Split split = mRule->SplitText(b, e);
    if (split.Segments == 0) {
        // The whole value, as the index stores it.
        split.Words.assign(1, std::u16string(b, e));
    }
    for (std::u16string& w : split.Words) {
        std::vector<u32>& list = mWords[std::move(w)];
        if (list.empty() || list.back() != recID) list.push_back(recID);
    }
}

void ValueSorter_Indirect_StrByWords::FlushToIndex() {
    if (!mStringIndex || mWords.empty()) {
        mWords.clear();
        return;
    }
    mStringIndex->Lock();
    try {
        for (const auto& [word, records] : mWords) {
            mPrototype->put_String(word.data(), word.data() + word.size());
            for (u32 r : records) mStringIndex->InsertValue(mPrototype.get(), r);
        }
    } catch (...) {
        mStringIndex->Unlock();
        mWords.clear();
        throw;
    }
    mStringIndex->Unlock();
    mWords.clear();
}

}  // namespace brik
