// SQL LIKE over raw UTF-16 text: '%' any run of units, '_' one unit, the escape unit makes the next
// pattern unit literal. Pure functions: no lock, no state.
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Collator;

// Answers of the matchers; callers treat only kLikeMatch as a match.
constexpr i32 kLikeMatch = 1;
constexpr i32 kLikeNoMatch = 0;
// No match, and no later starting point in the text can match either.
constexpr i32 kLikeNoMatchAnywhere = -1;

// Binary: units compare by value. A null text or pattern is the empty one; a negative length means
// zero-terminated.
i32 MatchLike(const char16_t* text, i32 textLength, const char16_t* pattern, i32 patternLength,
              char16_t escape);

// With collation: an ordinary pattern unit matches a text unit the collator calls equal, an escaped
// unit one with the same lower-case mapping. A null collator is the calling thread's system collator.
i32 MatchLikeCollated(const char16_t* text, i32 textLength, const char16_t* pattern, i32 patternLength,
                      char16_t escape, I_Collator* collator);

}  // namespace brik
