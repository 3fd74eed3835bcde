#include "Indexes/String/Index_String_Words.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

#include "Localization/I_BreakIterator.h"
#include "Localization/I_Localizable.h"
#include "Properties/I_Property.h"
#include "Services/ICU/ICU_Wrappers.h"
#include "Strings/String.h"
#include "Strings/TextHooks.h"

namespace brik {

namespace {

bool SameNameNoCase(const String& name, const char* wanted) {
    const char16_t* p = name.c_str();
    size_t i = 0;
    for (; wanted[i] != 0; ++i) {
        if (!p || p[i] == 0) return false;
        char16_t c = p[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
        if (c != static_cast<char16_t>(wanted[i])) return false;
    }
    return p && p[i] == 0;
}

smart_ptr<I_Property> FindNoCase(const I_PropertyContainer* style, const char* name) {
    const u32 n = style->get_Count();
    // Counted from 1.
    for (u32 i = 1; i <= n; ++i) {
        smart_ptr<I_Property> p = style->get_Property(i);
        if (p && SameNameNoCase(p->get_Name(), name)) return p;
    }
    return nullptr;
}

}  // namespace

Index_String_Style ReadIndexStringStyle(const I_PropertyContainer* style) {
    Index_String_Style out;
    if (!style) return out;
    if (smart_ptr<I_Property> p = FindNoCase(style, "bywords")) out.ByWords = p->get_Boolean();
    if (!out.ByWords) return out;
    if (smart_ptr<I_Property> p = FindNoCase(style, "ignorelength")) {
        const i32 n = p->get_Long();
        out.IgnoreLength = n > 0 ? static_cast<u32>(n) : 0u;
    }
    if (smart_ptr<I_Property> p = FindNoCase(style, "ignorewords")) {
        const String& text = p->get_String();
        if (text.c_str()) out.IgnoreWords.assign(text.c_str(), static_cast<size_t>(text.length()));
    }
    return out;
}

Index_String_Words::Index_String_Words(I_Localizable* localizable, u32 ignoreLength, const std::u16string& ignoreWords)
    : mLocalizable(localizable), mBreaker(CreateBreakIterator(localizable)), mIgnoreLength(ignoreLength) {
    if (!ignoreWords.empty()) {
        const char16_t* b = ignoreWords.data();
        mIgnored = Segments(b, b + ignoreWords.size());
    }
}

Index_String_Words::~Index_String_Words() = default;

int Index_String_Words::Compare(const std::u16string& a, const std::u16string& b) const {
    I_Collator* collator = mLocalizable ? mLocalizable->get_Collator() : nullptr;
    return zaz_strcoll_uu(a.data(), static_cast<i32>(a.size()), b.data(), static_cast<i32>(b.size()), collator);
}

std::vector<std::u16string> Index_String_Words::Segments(const char16_t* begin, const char16_t* end) {
    std::vector<std::u16string> out;
    if (!begin || end <= begin) return out;
    const i32 length = static_cast<i32>(end - begin);
    mBreaker->SetText(begin, end);
    i32 from = mBreaker->First();
    for (i32 to = mBreaker->Next(); to != -1 && to <= length; from = to, to = mBreaker->Next()) {
        if (from < 0 || to <= from) continue;
        // The first code point of the segment, a surrogate pair read whole.
        UChar32 c = begin[from];
        if (U16_IS_LEAD(begin[from]) && from + 1 < to && U16_IS_TRAIL(begin[from + 1]))
            c = static_cast<UChar32>(U16_GET_SUPPLEMENTARY(begin[from], begin[from + 1]));
        if (!u_isalnum(c)) continue;
        const size_t units = std::min<size_t>(static_cast<size_t>(to - from), kMaxWordUnits);
        out.emplace_back(begin + from, units);
    }
    return out;
}

bool Index_String_Words::IsIgnored(const char16_t* word, u32 units) const {
    if (units <= mIgnoreLength) return true;
    for (const std::u16string& item : mIgnored) {
        // n bytes of the two words, n being the item's length in units.
        if (item.size() == units && std::memcmp(item.data(), word, units) == 0) return true;
    }
    return false;
}

Index_String_Words::Split Index_String_Words::SplitText(const char16_t* begin, const char16_t* end) {
    Split split;
    std::vector<std::u16string> segments = Segments(begin, end);
    split.Segments = static_cast<u32>(segments.size());
    if (segments.empty()) return split;
    std::vector<std::u16string> kept;
    for (std::u16string& w : segments) {
        if (!IsIgnored(w.data(), static_cast<u32>(w.size()))) kept.push_back(std::move(w));
    }
    if (kept.empty()) {
        split.Words.emplace_back();
        return split;
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [this](const std::u16string& a, const std::u16string& b) { return Compare(a, b) < 0; });
    for (std::u16string& w : kept) {
        if (!split.Words.empty() && Compare(split.Words.back(), w) == 0) {
            ++split.Duplicates;
            continue;
        }
        split.Words.push_back(std::move(w));
    }
    return split;
}

}  // namespace brik
