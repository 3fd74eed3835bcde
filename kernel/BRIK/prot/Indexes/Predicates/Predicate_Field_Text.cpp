#include "Indexes/Predicates/Predicate_Field_Text.h"

#include <unicode/uregex.h>
#include <unicode/usearch.h>
#include <unicode/utypes.h>

#include <string>

#include "Exceptions/Exceptions.h"
#include "Localization/I_Collator.h"
#include "Localization/I_Localizable.h"
#include "Services/Localizable/Localizable_Sys.h"
#include "Services/WideStrings/MatchLike.h"
#include "Services/WideStrings/WideStrings.h"
#include "Strings/String.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

std::u16string WholeText(const I_Value& value) {
    const String s = value.get_String(-1);
    return std::u16string(s.c_str() ? s.c_str() : u"", static_cast<std::size_t>(s.length()));
}

// A string value's own UTF-16 units; other values (and the single-byte form) through their text.
struct TextOf {
    explicit TextOf(const I_Value& value) {
        const auto* s = dynamic_cast<const Value_string*>(&value);
        if (s && !s->get_IsSingleByte()) {
            units = reinterpret_cast<const char16_t*>(s->begin());
            length = s->get_Length();
        } else {
            copy = WholeText(value);
            units = copy.data();
            length = static_cast<u32>(copy.size());
        }
        if (!units) units = u"";
    }
    i32 Length() const { return static_cast<i32>(length); }

    const char16_t* units = nullptr;
    u32 length = 0;
    std::u16string copy;
};

// The collator of the value's locale; null when the value carries no locale.
I_Collator* CollatorOf(const I_Value& value) {
    const auto* s = dynamic_cast<const Value_string*>(&value);
    I_Localizable* localizable = s ? s->get_Localizable() : nullptr;
    return localizable ? localizable->get_Collator() : nullptr;
}

[[noreturn]] void ThrowIcu(const char* what, UErrorCode status) {
    BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, (std::string(what) + ": " + u_errorName(status)).c_str());
}

}  // namespace

// ---------------------------------------------------------------- LIKE

Predicate_Field_Like_Value::Predicate_Field_Like_Value(smart_ptr<I_Value> scratch, const I_Value& pattern,
                                                       char16_t escape, I_Collator* collator)
    : mScratch(std::move(scratch)), mPattern(WholeText(pattern)), mEscape(escape), mCollator(collator) {}

bool Predicate_Field_Like_Value::MatchText(const char16_t* text, u32 length) const {
    const i32 n = static_cast<i32>(length);
    const i32 p = static_cast<i32>(mPattern.size());
    const i32 answer = mCollator ? MatchLikeCollated(text, n, mPattern.data(), p, mEscape, mCollator)
                                 : MatchLike(text, n, mPattern.data(), p, mEscape);
    return answer == kLikeMatch;
}

bool Predicate_Field_Like_Value::MatchRaw(const void* raw) {
    if (!mScratch) return false;
    mScratch->FromBinaryRepresentation(static_cast<const char*>(raw));
    return Match(*mScratch);
}

bool Predicate_Field_Like_Value::Match(const I_Value& value) {
    // NULL never matches, as get_ExcludesNulls promises.
    if (value.get_IsNull()) return false;
    const String text = value.get_String(-1);
    return MatchText(text.c_str() ? text.c_str() : u"", static_cast<u32>(text.length()));
}

bool Predicate_Field_Like_Value_String::Match(const I_Value& value) {
    if (value.get_IsNull()) return false;
    const TextOf text(value);
    return MatchText(text.units, text.length);
}

// ---------------------------------------------------------------- regular expression

Predicate_Field_RegEx_Value::Predicate_Field_RegEx_Value(smart_ptr<I_Value> scratch, URegularExpression* expression)
    : mScratch(std::move(scratch)), mExpression(expression) {}

Predicate_Field_RegEx_Value::~Predicate_Field_RegEx_Value() {
    if (mExpression) uregex_close(mExpression);
}

bool Predicate_Field_RegEx_Value::MatchRaw(const void* raw) {
    if (!mScratch) return false;
    mScratch->FromBinaryRepresentation(static_cast<const char*>(raw));
    return Match(*mScratch);
}

bool Predicate_Field_RegEx_Value::Match(const I_Value& value) {
    if (!mExpression || value.get_IsNull()) return false;
    const String text = value.get_String(-1);
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(mExpression, text.c_str() ? text.c_str() : u"", static_cast<int32_t>(text.length()), &status);
    if (U_FAILURE(status)) ThrowIcu("regular expression text", status);
    const UBool found = uregex_find(mExpression, 0, &status);
    // The expression must not keep pointing at the text, which goes now.
    UErrorCode reset = U_ZERO_ERROR;
    uregex_setText(mExpression, u"", 0, &reset);
    if (U_FAILURE(status)) ThrowIcu("regular expression search", status);
    return found != 0;
}

// ---------------------------------------------------------------- prefix, suffix

Predicate_Field_StartsWith_Value::Predicate_Field_StartsWith_Value(const I_Value& pattern)
    : mPattern(WholeText(pattern)), mCollator(CollatorOf(pattern)) {}

bool Predicate_Field_StartsWith_Value::Match(const I_Value& value) {
    if (value.get_IsNull()) return false;
    const TextOf text(value);
    return zu_strStartsWith(text.units, text.Length(), mPattern.data(), static_cast<i32>(mPattern.size()),
                            mCollator);
}

Predicate_Field_EndsWith_Value::Predicate_Field_EndsWith_Value(const I_Value& pattern)
    : mPattern(WholeText(pattern)), mCollator(CollatorOf(pattern)) {}

bool Predicate_Field_EndsWith_Value::Match(const I_Value& value) {
    if (value.get_IsNull()) return false;
    const TextOf text(value);
    return zu_strEndsWith(text.units, text.Length(), mPattern.data(), static_cast<i32>(mPattern.size()),
                          mCollator);
}

// ---------------------------------------------------------------- contains

Predicate_Field_Contains_Value::Predicate_Field_Contains_Value(const I_Value& pattern)
    : mPattern(WholeText(pattern)), mCollator(CollatorOf(pattern)) {
    // ICU refuses an empty pattern; it needs no search.
    if (mPattern.empty()) return;
    // A value without a locale searches as the thread's system texts compare.
    if (!mCollator) mCollator = GetLocalizableSys_Exclusive_Imp()->get_Collator();
    auto* collator = mCollator ? static_cast<const UCollator*>(mCollator->get_Handle()) : nullptr;
    if (!collator) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "contains search without a collator");
    UErrorCode status = U_ZERO_ERROR;
    mSearch = usearch_openFromCollator(mPattern.data(), static_cast<int32_t>(mPattern.size()), u"dummy", 5,
                                       collator, nullptr, &status);
    if (U_FAILURE(status) || !mSearch) {
        if (mSearch) usearch_close(mSearch);
        mSearch = nullptr;
        ThrowIcu("collated string search", U_FAILURE(status) ? status : U_INTERNAL_PROGRAM_ERROR);
    }
}

Predicate_Field_Contains_Value::~Predicate_Field_Contains_Value() {
    if (mSearch) usearch_close(mSearch);
}

bool Predicate_Field_Contains_Value::Match(const I_Value& value) {
    if (value.get_IsNull()) return false;
    const TextOf text(value);
    if (text.length == 0) return false;
    if (!mSearch) return true;
    UErrorCode status = U_ZERO_ERROR;
    usearch_setText(mSearch, text.units, text.Length(), &status);
    if (U_FAILURE(status)) ThrowIcu("collated string search text", status);
    const int32_t at = usearch_first(mSearch, &status);
    if (U_FAILURE(status)) ThrowIcu("collated string search", status);
    return at != USEARCH_DONE;
}

}  // namespace brik
