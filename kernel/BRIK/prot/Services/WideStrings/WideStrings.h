// Free functions over raw UTF-16 arrays: case mapping in place, collation-aware prefix and suffix
// tests, a binary containment search, a case-insensitive prefix test on a String. Each runs under the
// engine lock (skipped on diagnose workers and when the thread already holds it).
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"

namespace brik {

struct I_Collator;
struct I_Locale;

// Maps length units of text (-1: zero-terminated) to lower case in place with the locale's mapping;
// a null locale is the locale of the calling thread's system localizable. The text never grows: a
// mapping that lengthens it keeps only its first length units. Answers the units now in the buffer
// (at most length).
i32 zu_strlwr(char16_t* text, i32 length, I_Locale* locale);
// The same with upper case.
i32 zu_strupr(char16_t* text, i32 length, I_Locale* locale);

// Lengths -1 are measured (a null text counts as empty). False when the prefix (suffix) is longer
// than the text; else whether the collator calls the first (last) units of the text equal to it.
// A null collator is the calling thread's system collator.
bool zu_strStartsWith(const char16_t* text, i32 length, const char16_t* prefix, i32 prefixLength,
                      I_Collator* collator);
bool zu_strEndsWith(const char16_t* text, i32 length, const char16_t* suffix, i32 suffixLength,
                    I_Collator* collator);

// First occurrence of the pattern in the text, by code units on code point boundaries, or null.
// The collator is not used: the search is always binary.
const char16_t* zu_strContains(const char16_t* text, i32 length, const char16_t* pattern, i32 patternLength,
                               I_Collator* collator);

// The prefix (bytes in the system I/O encoding; length -1: zero-terminated) decoded; true when the
// text is at least as long and its first units equal it under default case folding.
bool CaseStartWith(const String& text, const char* prefix, i32 prefixLength);

// 1 "Volatile", 2 "Stable", 3 "Immutable", 4 "Const"; any other level null.
const char* GetDeterminismName(int level);

// A plain value: a text, its delimiters, a flag and a count. The kernel only builds and copies it.
struct StringTokenizer {
    StringTokenizer(const String& text, const String& delimiters, bool flag, i32 count)
        : mText(text), mDelimiters(delimiters), mFlag(flag), mCount(count) {}

    String mText;
    String mDelimiters;
    bool mFlag;
    i32 mCount;
};

}  // namespace brik
