#include "Services/WideStrings/MatchLike.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "Base/smart_ptr.h"
#include "Localization/I_Collator.h"
#include "Localization/Localization.h"

namespace brik {

namespace {

constexpr char16_t kAnyRun = u'%';
constexpr char16_t kAnyUnit = u'_';

struct BinaryUnits {
    bool Same(char16_t patternUnit, char16_t textUnit) const { return patternUnit == textUnit; }
    bool SameEscaped(char16_t patternUnit, char16_t textUnit) const { return patternUnit == textUnit; }
};

struct CollatedUnits {
    const I_Collator* collator;

    bool Same(char16_t patternUnit, char16_t textUnit) const {
        if (patternUnit == textUnit) return true;  // equal units collate equal under every strength
        i32 error = 0;
        return collator->Compare(&textUnit, 1, &patternUnit, 1, error) == 0;
    }
    bool SameEscaped(char16_t patternUnit, char16_t textUnit) const {
        return u_tolower(patternUnit) == u_tolower(textUnit);
    }
};

// A percent sign's recursive search answers the first non-zero result of its sub-matches, and a
// sub-match that reaches a percent sign of its own never answers 0. So a mismatch only ever sends the
// search back to the latest percent sign: one resume point replaces the recursion, and the stack depth
// no longer grows with the number of percent signs in the pattern.
template <class Units>
i32 Like(const char16_t* text, i32 textLength, const char16_t* pattern, i32 patternLength, char16_t escape,
         const Units& units) {
    if (!text) textLength = 0;
    if (!pattern) patternLength = 0;
    if (textLength < 0) textLength = u_strlen(text);
    if (patternLength < 0) patternLength = u_strlen(pattern);

    if (patternLength == 1 && pattern[0] == kAnyRun) return kLikeMatch;

    i32 t = 0;
    i32 p = 0;
    i32 resumePattern = -1;  // pattern position after the latest run of percent signs
    i32 resumeText = 0;      // text position its search tried last

    // Next text position the latest percent sign may start from; false when none is left.
    auto nextStart = [&]() {
        const char16_t next = pattern[resumePattern];
        const bool any = next == escape || next == kAnyUnit;
        i32 k = resumeText + 1;
        while (k < textLength && !any && !units.Same(next, text[k])) ++k;
        if (k >= textLength) return false;
        resumeText = k;
        t = k;
        p = resumePattern;
        return true;
    };

    for (;;) {
        bool mismatch = false;
        while (t < textLength) {
            if (p == patternLength) {
                mismatch = true;
                break;
            }
            const char16_t unit = pattern[p];
            if (unit == escape) {
                if (p + 1 == patternLength || !units.SameEscaped(pattern[p + 1], text[t])) {
                    mismatch = true;
                    break;
                }
                p += 2;
                ++t;
            } else if (unit == kAnyRun) {
                while (p < patternLength && pattern[p] == kAnyRun) ++p;
                if (p == patternLength) return kLikeMatch;
                resumePattern = p;
                resumeText = t - 1;
                if (!nextStart()) return kLikeNoMatchAnywhere;
            } else {
                if (unit != kAnyUnit && !units.Same(unit, text[t])) {
                    mismatch = true;
                    break;
                }
                ++p;
                ++t;
            }
        }
        if (!mismatch) {
            while (p < patternLength && pattern[p] == kAnyRun) ++p;
            return p == patternLength ? kLikeMatch : kLikeNoMatchAnywhere;
        }
        if (resumePattern < 0) return kLikeNoMatch;
        if (!nextStart()) return kLikeNoMatchAnywhere;
    }
}

}  // namespace

i32 MatchLike(const char16_t* text, i32 textLength, const char16_t* pattern, i32 patternLength,
              char16_t escape) {
    return Like(text, textLength, pattern, patternLength, escape, BinaryUnits{});
}

i32 MatchLikeCollated(const char16_t* text, i32 textLength, const char16_t* pattern, i32 patternLength,
                      char16_t escape, I_Collator* collator) {
    if (collator) return Like(text, textLength, pattern, patternLength, escape, CollatedUnits{collator});
    // Held for the whole match: the localizable owns the collator.
    smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
    return Like(text, textLength, pattern, patternLength, escape, CollatedUnits{sys->get_Collator()});
}

}  // namespace brik
