#include "Nodes/Functions/ENode_Func_String.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Localization/Localization.h"
#include "Strings/UnicodeNumbers.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

constexpr u32 kAnyFromOne = ArgCountWord(1, 0xFFFF);

using func_kit::Units;
using func_kit::Length;

// Runs an ICU mapping into a buffer that grows to the length ICU asks for; false on failure.
template <class Map>
bool MapText(const String& source, String& result, Map map) {
    const i32 length = source.length();
    i32 room = std::max(length, 1);
    for (int attempt = 0; attempt < 3; ++attempt) {
        String out;
        char16_t* buffer = out.getBuffer(room + 1);
        UErrorCode status = U_ZERO_ERROR;
        const i32 n = map(buffer, room, Units(source), length, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR || n > room) {
            out.releaseBuffer(0);
            room = n;
            continue;
        }
        if (U_FAILURE(status)) {
            out.releaseBuffer(0);
            return false;
        }
        out.releaseBuffer(n);
        result = std::move(out);
        return true;
    }
    return false;
}

// The locale's case mapping; the text may grow. A failure leaves the text as it was.
void MapCase(String& text, I_Locale& locale, bool upper) {
    String mapped;
    auto map = [&](char16_t* out, i32 room, const char16_t* in, i32 n, UErrorCode* status) {
        i32 error = 0;
        const i32 length = upper ? locale.ToUpper(out, room, in, n, error) : locale.ToLower(out, room, in, n, error);
        *status = static_cast<UErrorCode>(error);
        return length;
    };
    if (MapText(text, mapped, map)) text = std::move(mapped);
}

u32 SaturatedProduct(u64 a, u64 b) {
    const u64 product = a * b;
    if (a != 0 && product / a != b) return kMaxBuiltTextUnits;
    return static_cast<u32>(std::min<u64>(product, kMaxBuiltTextUnits));
}

}  // namespace

u32 PairSafeEnd(const char16_t* text, u32 length, u32 end) {
    if (end > 0 && end < length && IsLeadUnit(text[end - 1]) && IsTrailUnit(text[end])) return end - 1;
    return end;
}

u32 PairSafeStart(const char16_t* text, u32 length, u32 start) {
    if (start > 0 && start < length && IsTrailUnit(text[start]) && IsLeadUnit(text[start - 1])) return start + 1;
    return start;
}

String CutText(String text, i32 maxChars) {
    if (maxChars < 0 || maxChars >= text.length()) return text;
    const u32 end = PairSafeEnd(Units(text), Length(text), static_cast<u32>(maxChars));
    text.truncate(static_cast<i32>(end));
    return text;
}

String SliceText(const String& text, u32 start, u32 count) {
    const u32 length = Length(text);
    if (start >= length) return String();
    const u32 end = static_cast<u32>(std::min<u64>(static_cast<u64>(start) + count, length));
    const u32 first = PairSafeStart(Units(text), length, start);
    const u32 last = PairSafeEnd(Units(text), length, end);
    if (first >= last) return String();
    if (first == 0 && last == length) return text;
    return String(Units(text) + first, static_cast<int>(last - first));
}

char16_t* CopyTextOut(const String& text, bool isNull, char16_t* buffer, u32 maxChars) {
    if (isNull || !buffer) return nullptr;
    u32 n = std::min(Length(text), maxChars);
    n = PairSafeEnd(Units(text), Length(text), n);
    if (n) std::memcpy(buffer, Units(text), n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
}

// ---- the base

ENode_Func_String::ENode_Func_String() {
    mCategory = kFuncCat_String;
    mType = kExpr_STRING;
}

ENode_Func_String::ENode_Func_String(smart_ptr<I_ENode> first) : ENode_Func(std::move(first)) {
    mCategory = kFuncCat_String;
    mType = kExpr_STRING;
}

ENode_Func_String::ENode_Func_String(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second)
    : ENode_Func(std::move(first), std::move(second)) {
    mCategory = kFuncCat_String;
    mType = kExpr_STRING;
}

ENode_Func_String::ENode_Func_String(const ENode_Func_String& other) : I_Unknown(), ENode_Func(other) {}

i32 ENode_Func_String::get_Long(REC_ID record) {
    char16_t buffer[31];
    if (!get_String(record, buffer, 30)) return 0;
    return u_utol(buffer);
}

i64 ENode_Func_String::get_LLong(REC_ID record) {
    char16_t buffer[51];
    if (!get_String(record, buffer, 50)) return 0;
    return u_utoll(buffer);
}

double ENode_Func_String::get_Double(REC_ID record) {
    char16_t buffer[51];
    if (!get_String(record, buffer, 50)) return 0.0;
    return u_utof(buffer);
}

char16_t* ENode_Func_String::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const i32 limit = static_cast<i32>(std::min<u32>(maxChars, static_cast<u32>(std::numeric_limits<i32>::max())));
    const String text = get_String(record, limit);
    return CopyTextOut(text, mIsNull, buffer, maxChars);
}

void ENode_Func_String::CalcLengthClass() { mLengthClass = kLength_Variable; }
void ENode_Func_String::ComputeResultType() { mType = kExpr_STRING; }

void ENode_Func_String::TakeFirstLengthClass() {
    mLengthClass = mArgCount && !IsTextClass(Arg(0)) ? kLength_Fixed : kLength_Variable;
}

smart_ptr<I_ENode> ENode_Func_String::Preprocess_alg(Environment& env) {
    ENode_Func::Preprocess_alg(env);
    mLocale = nullptr;
    bool found = false;
    for (u16 i = 0; i < mArgCount; ++i) {
        I_Field* field = Arg(i) ? Arg(i)->get_SingleField() : nullptr;
        auto* settings = QueryInterfaceAs<I_Localizable>(field, iid::I_Localizable);
        if (!settings) continue;
        if (found) {
            // Two localized fields: neither wins.
            mLocale = nullptr;
            break;
        }
        found = true;
        mLocale = settings->get_Locale();
    }
    return nullptr;
}

String ENode_Func_String::ReadArg(u32 index, REC_ID record, i32 maxChars) {
    I_ENode* node = Arg(index);
    String text = node->get_String(record, maxChars);
    mIsNull = node->get_IsNull();
    if (mIsNull) return String();
    // An argument cut at the limit may end in the first half of a pair: that half is left out.
    if (maxChars > 0 && text.length() == maxChars && IsLeadUnit(text.charAt(maxChars - 1))) text.truncate(maxChars - 1);
    return CutText(std::move(text), maxChars);
}

i32 ENode_Func_String::ReadArgLong(u32 index, REC_ID record) {
    I_ENode* node = Arg(index);
    const i32 value = node->get_Long(record);
    mIsNull = node->get_IsNull();
    return mIsNull ? 0 : value;
}

void ENode_Func_String::ThrowWrongParam(const char* argument) const {
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mDisplayName, std::string(argument));
}

void ENode_Func_String::CheckBuiltLength(u64 units, i32 maxChars, const char* argument) const {
    if (maxChars >= 0) units = std::min<u64>(units, static_cast<u64>(maxChars));
    if (units > kMaxBuiltTextUnits) ThrowWrongParam(argument);
}

// ---- UPPER, LOWER, INITCAP, REVERSE

ENode_Func_Upper::ENode_Func_Upper() {
    Describe(*this, "UPPER", kOneArg, "Str", "Returns the string str with all characters changed to upper case.");
}

ENode_Func_Upper::ENode_Func_Upper(smart_ptr<I_ENode> argument) : ENode_Func_String(std::move(argument)) {
    Describe(*this, "UPPER", kOneArg, "Str", "Returns the string str with all characters changed to upper case.");
}

String ENode_Func_Upper::get_String(REC_ID record, i32 maxChars) {
    String text = ReadArg(0, record, maxChars);
    if (mIsNull) return String();
    if (mLocale) {
        MapCase(text, *mLocale, true);
    } else {
        text.toUpper();
    }
    CheckBuiltLength(Length(text), maxChars, "1");
    return CutText(std::move(text), maxChars);
}

void ENode_Func_Upper::CalcLengthClass() { TakeFirstLengthClass(); }

u32 ENode_Func_Upper::CalcStringLength(REC_ID record) {
    return SaturatedProduct(2, mArgCount ? Arg(0)->get_StringLength(record) : 0);
}

ENode_Func_Lower::ENode_Func_Lower() {
    Describe(*this, "LOWER", kOneArg, "Str", "Returns the string str with all characters changed to lower case.");
}

ENode_Func_Lower::ENode_Func_Lower(smart_ptr<I_ENode> argument) : ENode_Func_String(std::move(argument)) {
    Describe(*this, "LOWER", kOneArg, "Str", "Returns the string str with all characters changed to lower case.");
}

String ENode_Func_Lower::get_String(REC_ID record, i32 maxChars) {
    String text = ReadArg(0, record, maxChars);
    if (mIsNull) return String();
    if (mLocale) {
        MapCase(text, *mLocale, false);
    } else {
        text.toLower();
    }
    return CutText(std::move(text), maxChars);
}

void ENode_Func_Lower::CalcLengthClass() { TakeFirstLengthClass(); }

ENode_Func_INITCAP::ENode_Func_INITCAP() {
    Describe(*this, "INITCAP", kOneArg, "Str", "Returns the string Str with the first character in Upper case.");
}

smart_ptr<I_ENode> ENode_Func_INITCAP::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    if (mLocale) {
        mLocaleName = mLocale->get_Name() ? mLocale->get_Name() : "";
    } else {
        smart_ptr<I_Localizable> system = GetLocalizableSys_Exclusive();
        mLocaleName = system && system->get_LocaleName() ? system->get_LocaleName() : "";
    }
    return nullptr;
}

String ENode_Func_INITCAP::get_String(REC_ID record, i32 maxChars) {
    const String text = ReadArg(0, record, maxChars);
    if (mIsNull) return String();
    String titled;
    const char* locale = mLocaleName.c_str();
    auto title = [locale](char16_t* out, i32 room, const char16_t* in, i32 n, UErrorCode* status) {
        return u_strToTitle(out, room, in, n, nullptr, locale, status);
    };
    const bool done = MapText(text, titled, title);
    if (!done) {
        mIsNull = true;
        return String();
    }
    return CutText(std::move(titled), maxChars);
}

void ENode_Func_INITCAP::CalcLengthClass() { TakeFirstLengthClass(); }

ENode_Func_Reverse::ENode_Func_Reverse() {
    Describe(*this, "REVERSE", kOneArg, "Str", "Returns the string str with the order of characters reversed.");
}

String ENode_Func_Reverse::get_String(REC_ID record, i32 maxChars) {
    String text = ReadArg(0, record, -1);
    if (mIsNull) return String();
    // Pairs keep their order inside the reversed text.
    text.reverse();
    return CutText(std::move(text), maxChars);
}

void ENode_Func_Reverse::CalcLengthClass() { TakeFirstLengthClass(); }

// ---- CONCAT, GREATEST

namespace {
constexpr const char* kConcatHelp =
    "Returns the string that results from concatenating the arguments. Returns NULL if any argument is NULL. "
    "May have one or more arguments. A numeric argument is converted to its equivalent string form.";
}

ENode_Func_Concat::ENode_Func_Concat() { Describe(*this, "CONCAT", kAnyFromOne, "str1 [, ... ,strN]", kConcatHelp); }

ENode_Func_Concat::ENode_Func_Concat(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second)
    : ENode_Func_String(std::move(first), std::move(second)) {
    Describe(*this, "CONCAT", kAnyFromOne, "str1 [, ... ,strN]", kConcatHelp);
}

String ENode_Func_Concat::get_String(REC_ID record, i32 maxChars) {
    String text;
    mIsNull = false;
    for (u16 i = 0; i < mArgCount; ++i) {
        String part = ReadArg(i, record, maxChars);
        if (mIsNull) return String();
        const u64 grown = static_cast<u64>(text.length()) + Length(part);
        if (grown > kMaxBuiltTextUnits) CheckBuiltLength(grown, maxChars, std::to_string(i + 1).c_str());
        text += part;
        if (maxChars >= 0 && text.length() >= maxChars) return CutText(std::move(text), maxChars);
    }
    return text;
}

void ENode_Func_Concat::CalcLengthClass() {
    mLengthClass = kLength_Fixed;
    for (u16 i = 0; i < mArgCount; ++i)
        if (IsTextClass(Arg(i))) mLengthClass = kLength_Variable;
}

u32 ENode_Func_Concat::CalcStringLength(REC_ID record) {
    u64 sum = 0;
    for (u16 i = 0; i < mArgCount; ++i) sum += Arg(i)->get_StringLength(record);
    return static_cast<u32>(std::min<u64>(sum, kMaxBuiltTextUnits));
}

ENode_Func_GREATEST::ENode_Func_GREATEST() {
    Describe(*this, "GREATEST", kAnyFromOne, "arg1 [, ... , argN]", "Return greatest value in the list");
}

String ENode_Func_GREATEST::get_String(REC_ID record, i32 maxChars) {
    String best;
    for (u16 i = 0; i < mArgCount; ++i) {
        String text = ReadArg(i, record, -1);
        if (mIsNull) return String();
        if (i == 0 || u_strCompare(Units(text), text.length(), Units(best), best.length(), true) > 0)
            best = std::move(text);
    }
    return CutText(std::move(best), maxChars);
}

void ENode_Func_GREATEST::CalcLengthClass() {
    mLengthClass = kLength_Fixed;
    for (u16 i = 0; i < mArgCount; ++i)
        if (IsTextClass(Arg(i))) mLengthClass = kLength_Variable;
}

u32 ENode_Func_GREATEST::CalcStringLength(REC_ID record) {
    u32 most = 0;
    for (u16 i = 0; i < mArgCount; ++i) most = std::max(most, Arg(i)->get_StringLength(record));
    return most;
}

// ---- CHR, SPACE, REPEAT

ENode_Func_CHR::ENode_Func_CHR() { Describe(*this, "CHR", kOneArg, "X", "Returns symbol for X code."); }

String ENode_Func_CHR::get_String(REC_ID record, i32 maxChars) {
    const i32 code = ReadArgLong(0, record);
    if (mIsNull || maxChars == 0) return String();
    const char16_t unit = static_cast<char16_t>(static_cast<u32>(code) & 0xFFu);
    return String(&unit, 1);
}

u32 ENode_Func_CHR::CalcStringLength(REC_ID) { return 2; }

ENode_Func_Space::ENode_Func_Space() {
    Describe(*this, "SPACE", kOneArg, "N", "Returns a string consisting of N space characters.");
}

String ENode_Func_Space::get_String(REC_ID record, i32 maxChars) {
    const i32 count = std::max(ReadArgLong(0, record), 0);
    if (mIsNull) return String();
    CheckBuiltLength(static_cast<u64>(count), maxChars, "1");
    const i32 n = maxChars >= 0 ? std::min(count, maxChars) : count;
    return n > 0 ? String(n + 1, u' ', n) : String();
}

void ENode_Func_Space::CalcLengthClass() {
    mLengthClass = mArgCount && Arg(0)->get_Level() == kConst ? kLength_Fixed : kLength_Variable;
}

u32 ENode_Func_Space::CalcStringLength(REC_ID record) {
    const i32 count = mArgCount ? Arg(0)->get_Long(record) : 0;
    return std::min(static_cast<u32>(std::max(count, 0)), kMaxBuiltTextUnits);
}

ENode_Func_Repeat::ENode_Func_Repeat() {
    Describe(*this, "REPEAT", kTwoArgs, "Str, Count",
             "Returns string that have string str repeated count times. If count < 0 returns empty string. "
             "Returns NULL if str or count is NULL.");
}

smart_ptr<I_ENode> ENode_Func_Repeat::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mCountIsConst = Arg(1)->get_Level() == kConst;
    return nullptr;
}

String ENode_Func_Repeat::get_String(REC_ID record, i32 maxChars) {
    const i32 count = ReadArgLong(1, record);
    if (mIsNull) return String();
    const String text = ReadArg(0, record, -1);
    if (mIsNull || count <= 0 || text.isEmpty()) return String();
    const u64 total = static_cast<u64>(count) * Length(text);
    // Checked before anything is built: a count of 2^31 - 1 asks for gigabytes.
    CheckBuiltLength(total, maxChars, "2");
    const u32 want = static_cast<u32>(maxChars >= 0 ? std::min<u64>(total, static_cast<u64>(maxChars)) : total);
    String result;
    char16_t* out = result.getBuffer(static_cast<i32>(want + 1));
    const u32 unit = Length(text);
    u32 written = 0;
    while (written + unit <= want) {
        std::memcpy(out + written, Units(text), unit * sizeof(char16_t));
        written += unit;
    }
    const u32 rest = PairSafeEnd(Units(text), unit, want - written);
    std::memcpy(out + written, Units(text), rest * sizeof(char16_t));
    written += rest;
    out[written] = 0;
    result.releaseBuffer(static_cast<i32>(written));
    return result;
}

void ENode_Func_Repeat::CalcLengthClass() {
    // A count read per record has no bound a fixed-length column could hold.
    TakeFirstLengthClass();
    if (mArgCount == 2 && Arg(1)->get_Level() != kConst) mLengthClass = kLength_Variable;
}

u32 ENode_Func_Repeat::CalcStringLength(REC_ID record) {
    if (mArgCount < 2 || Arg(1)->get_Level() != kConst) return 0;
    const i32 count = Arg(1)->get_Long(record);
    if (count <= 0) return 0;
    return SaturatedProduct(static_cast<u64>(count), Arg(0)->get_StringLength(record));
}

// ---- LPAD, RPAD

ENode_Func_LPad::ENode_Func_LPad() : ENode_Func_Pad(true) {
    Describe(*this, "LPAD", kThreeArgs, "Str, Len, PadStr",
             "Returns the string str, left-padded with the string padstr to a length of len characters. If str is "
             "longer than len, the return value is shortened to len characters.");
}

ENode_Func_RPad::ENode_Func_RPad() : ENode_Func_Pad(false) {
    Describe(*this, "RPAD", kThreeArgs, "Str, Len, PadStr",
             "Returns the string str, right-padded with the string padstr to a length of len characters. If str is "
             "longer than len, the return value is shortened to len characters.");
}

String ENode_Func_Pad::get_String(REC_ID record, i32 maxChars) {
    const i32 len = ReadArgLong(1, record);
    if (mIsNull) return String();
    if (len <= 0) return String();
    CheckBuiltLength(static_cast<u64>(len), maxChars, "2");
    const i32 n = maxChars >= 0 ? std::min(len, maxChars) : len;
    String text = ReadArg(0, record, n);
    if (mIsNull) return String();
    const i32 missing = n - text.length();
    const String pad = ReadArg(2, record, std::max(missing, 0));
    if (mIsNull) return String();
    if (missing <= 0 || pad.isEmpty()) return text;
    String padding;
    char16_t* out = padding.getBuffer(missing + 1);
    const u32 unit = Length(pad);
    u32 written = 0;
    while (written + unit <= static_cast<u32>(missing)) {
        std::memcpy(out + written, Units(pad), unit * sizeof(char16_t));
        written += unit;
    }
    const u32 rest = PairSafeEnd(Units(pad), unit, static_cast<u32>(missing) - written);
    std::memcpy(out + written, Units(pad), rest * sizeof(char16_t));
    written += rest;
    out[written] = 0;
    padding.releaseBuffer(static_cast<i32>(written));
    if (mLeft) {
        padding += text;
        return padding;
    }
    text += padding;
    return text;
}

void ENode_Func_Pad::CalcLengthClass() {
    const bool fixed = mArgCount == 3 && Arg(1)->get_Level() == kConst && !IsTextClass(Arg(0));
    mLengthClass = fixed ? kLength_Fixed : kLength_Variable;
}

u32 ENode_Func_Pad::CalcStringLength(REC_ID record) {
    if (mArgCount < 2) return 0;
    const i32 len = Arg(1)->get_Long(get_LengthClass() == kLength_Fixed ? 0 : record);
    const u32 wanted = std::min(static_cast<u32>(std::max(len, 0)), kMaxBuiltTextUnits);
    return std::max(Arg(0)->get_StringLength(record), wanted);
}

// ---- TRIM, LTRIM, RTRIM

ENode_Func_Trim::ENode_Func_Trim() : ENode_Func_Trim(true, true) {}

ENode_Func_Trim::ENode_Func_Trim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet)
    : ENode_Func_Trim(true, true, std::move(str), std::move(charSet)) {}

ENode_Func_Trim::ENode_Func_Trim(bool atStart, bool atEnd) : mAtStart(atStart), mAtEnd(atEnd) {
    if (atStart && atEnd) {
        Describe(*this, "TRIM", kOneOrTwoArgs, "str [, charSet]",
                 "Returns the string str with both left and right space and, optionally charSet, characters removed.");
    } else if (atStart) {
        Describe(*this, "LTRIM", kOneOrTwoArgs, "str [, charSet]",
                 "Returns the string str with left space and, optionally charSet, characters removed.");
    } else {
        Describe(*this, "RTRIM", kOneOrTwoArgs, "str, charSet = ' '",
                 "Returns the string str with space and, optionally charSet, characters removed.");
    }
}

ENode_Func_Trim::ENode_Func_Trim(bool atStart, bool atEnd, smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet)
    : ENode_Func_Trim(atStart, atEnd) {
    SetArguments([&] {
        smart_ptr<FuncArgs> list(new FuncArgs(2));
        list->AddItem(str.get());
        list->AddItem(charSet.get());
        return list;
    }());
}

ENode_Func_Trim::ENode_Func_Trim(const ENode_Func_Trim& other)
    : I_Unknown(), ENode_Func_String(other), mAtStart(other.mAtStart), mAtEnd(other.mAtEnd) {}

String ENode_Func_Trim::MakeSet(REC_ID record) {
    String set;
    if (mArgCount > 1) {
        I_ENode* node = Arg(1);
        String chars = node->get_String(record, -1);
        if (!node->get_IsNull()) set = std::move(chars);
    }
    set += u' ';
    return set;
}

smart_ptr<I_ENode> ENode_Func_Trim::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mSetIsFixed = mArgCount < 2 || Arg(1)->get_Level() == kConst;
    if (mSetIsFixed) mSet = MakeSet(0);
    return nullptr;
}

String ENode_Func_Trim::get_String(REC_ID record, i32 maxChars) {
    const String set = mSetIsFixed ? mSet : MakeSet(record);
    String text = ReadArg(0, record, -1);
    if (mIsNull) return String();
    const char16_t* units = Units(text);
    const i32 length = text.length();
    const char16_t* members = Units(set);
    i32 first = 0;
    i32 last = length;
    auto isMember = [&](UChar32 c) { return c != 0 && u_strchr32(members, c) != nullptr; };
    // Code points: a pair is one character.
    auto pairAt = [&](i32 lead) {
        return lead + 1 < length && IsLeadUnit(units[lead]) && IsTrailUnit(units[lead + 1]);
    };
    auto codePoint = [&](i32 lead) {
        return pairAt(lead) ? static_cast<UChar32>(U16_GET_SUPPLEMENTARY(units[lead], units[lead + 1]))
                            : static_cast<UChar32>(units[lead]);
    };
    if (mAtStart) {
        while (first < length) {
            const i32 width = pairAt(first) ? 2 : 1;
            if (!isMember(codePoint(first))) break;
            first += width;
        }
    }
    if (mAtEnd) {
        while (last > first) {
            const i32 start = last - 2 >= first && pairAt(last - 2) ? last - 2 : last - 1;
            if (!isMember(codePoint(start))) break;
            last = start;
        }
    }
    if (first == 0 && last == length) return CutText(std::move(text), maxChars);
    return CutText(String(units + first, last - first), maxChars);
}

void ENode_Func_Trim::CalcLengthClass() { TakeFirstLengthClass(); }

ENode_Func_LTrim::ENode_Func_LTrim() : ENode_Func_Trim(true, false) {}
ENode_Func_LTrim::ENode_Func_LTrim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet)
    : ENode_Func_Trim(true, false, std::move(str), std::move(charSet)) {}
ENode_Func_RTrim::ENode_Func_RTrim() : ENode_Func_Trim(false, true) {}
ENode_Func_RTrim::ENode_Func_RTrim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet)
    : ENode_Func_Trim(false, true, std::move(str), std::move(charSet)) {}

// ---- VALUE_TYPE_STR

const char* ValueTypeName(u32 code) {
    static const char* const kNames[] = {
        "Empty",    "Enum",      "Boolean", "Byte",        "Short",      "UShort",    "Medium",   "UMedium",
        "Long",     "ULong",     "LLong",   "ULLong",      "Float",      "Double",    "LDouble",  "Decimal",
        "Date",     "Time",      "DateTime", "String",     "VarChar",    "FixedBinary", "VarBinary", "BLOB",
        "Text",     "Picture",   "Sound",   "Movie",       "RecID",      "OID",       "ObjectPtr", "ObjectsPtr",
        "TimeStamp", "Enum8",    "Enum16",  "Serial32",    "Serial64",   "Money",     "Variant",  "Array",
        "JSON",     "JSONB"};
    if (code < sizeof kNames / sizeof kNames[0]) return kNames[code];
    if (code == 99) return "Compound";
    if (code == 100) return "UserDefined";
    return "";
}

ENode_Func_Type_Str::ENode_Func_Type_Str() {
    Describe(*this, "TYPE_STR", kOneArg, "X", "Returns type of the field as a string.");
}

String ENode_Func_Type_Str::get_String(REC_ID record, i32 maxChars) {
    I_Field* field = Arg(0) ? Arg(0)->get_SingleField() : nullptr;
    if (!field) {
        mIsNull = true;
        return String();
    }
    mIsNull = false;
    u32 code = field->get_Type();
    if (code == kTypeVariant) {
        // What the variant holds at this record; a NULL variant stays Variant.
        smart_ptr<I_Value> value;
        if (record == 0) {
            value = field->get_Value();
        } else {
            value = smart_ptr<I_Value>(internal::CreateValue(kTypeVariant, 1));
            if (value) field->ReadValue(record, value.get());
        }
        if (value && !value->get_IsNull()) {
            if (auto variant = QueryInterfacePtr<I_ValueVariant>(value, iid::I_ValueVariant)) {
                if (const u32 inner = variant->get_VariantValueType()) code = inner;
            }
        }
    }
    return CutText(String(ValueTypeName(code)), maxChars);
}

void ENode_Func_Type_Str::CalcLengthClass() { mLengthClass = kLength_Fixed; }
u32 ENode_Func_Type_Str::CalcStringLength(REC_ID) { return 20; }

// ---- registration

namespace {

using func_kit::Make;

struct StringName {
    const char* name;
    ENode_Func* (*factory)();
};

constexpr StringName kStringNames[] = {
    {"upper", &Make<ENode_Func_Upper>},     {"lower", &Make<ENode_Func_Lower>},
    {"initcap", &Make<ENode_Func_INITCAP>}, {"reverse", &Make<ENode_Func_Reverse>},
    {"concat", &Make<ENode_Func_Concat>},   {"greatest", &Make<ENode_Func_GREATEST>},
    {"chr", &Make<ENode_Func_CHR>},         {"space", &Make<ENode_Func_Space>},
    {"repeat", &Make<ENode_Func_Repeat>},   {"lpad", &Make<ENode_Func_LPad>},
    {"rpad", &Make<ENode_Func_RPad>},       {"btrim", &Make<ENode_Func_Trim>},
    {"ltrim", &Make<ENode_Func_LTrim>},     {"rtrim", &Make<ENode_Func_RTrim>},
    {"value_type_str", &Make<ENode_Func_Type_Str>},
};

}  // namespace

void RegisterStringFunctions(FunctionRegistry& registry) {
    for (const StringName& entry : kStringNames) RegisterFunc(String(entry.name), entry.factory, registry);
}

}  // namespace brik
