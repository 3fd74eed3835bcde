#include "Nodes/Functions/ENode_Func_Substring.h"

#include <unicode/uregex.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Localization/I_Collator.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Values/I_Value.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

using func_kit::Units;
using func_kit::Length;

String ReadWhole(I_ENode* node, REC_ID record, bool& isNull) {
    String text = node->get_String(record, -1);
    isNull = node->get_IsNull();
    return isNull ? String() : text;
}

i32 ReadLong(I_ENode* node, REC_ID record, bool& isNull) {
    const i32 value = node->get_Long(record);
    isNull = node->get_IsNull();
    return isNull ? 0 : value;
}

// Position of the first exact occurrence of pattern in text at or after start, or -1.
i64 FindUnits(const String& text, u32 start, const String& pattern) {
    if (start > Length(text)) return -1;
    const char16_t* base = Units(text);
    const char16_t* found = u_strFindFirst(base + start, static_cast<i32>(Length(text) - start), Units(pattern),
                                           pattern.length());
    return found ? found - base : -1;
}

}  // namespace

// ---- the regular expression holder

void RegexHolder::Reset(URegularExpression* regex) {
    if (mRegex) uregex_close(mRegex);
    mRegex = regex;
}

bool CompileRegex(RegexHolder& holder, const String& pattern) {
    holder.Close();
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* regex = uregex_open(Units(pattern), pattern.length(), 0, nullptr, &status);
    if (U_FAILURE(status)) {
        if (regex) uregex_close(regex);
        return false;
    }
    holder.Reset(regex);
    return true;
}

// ---- SUBSTR

ENode_Func_SubStr::ENode_Func_SubStr() {
    Describe(*this, "SUBSTR", kTwoOrThreeArgs, "Str, Pos [, Len]",
             "Returns substring len characters long from string str, starting at position pos. If parameter len is "
             "not specified then returns substring from string str, starting from position pos.",
             kFuncCat_String);
}

ENode_Func_SubStr::ENode_Func_SubStr(const ENode_Func_SubStr& other) : I_Unknown(), ENode_Func_String(other) {}

smart_ptr<I_ENode> ENode_Func_SubStr::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mPosIsConst = Arg(1)->get_Level() == kConst;
    mPosIsNull = false;
    mLenIsConst = mLenIsNull = false;
    mLen = 0;
    if (mPosIsConst) mPos = ReadLong(Arg(1), 0, mPosIsNull);
    if (!mPosIsNull && mArgCount > 2 && Arg(2)->get_Level() == kConst) {
        mLenIsConst = true;
        mLen = ReadLong(Arg(2), 0, mLenIsNull);
    }
    mAllConst = get_Level() == kConst;
    return nullptr;
}

String ENode_Func_SubStr::get_String(REC_ID record, i32 maxChars) {
    i32 pos = mPos;
    if (mPosIsConst) {
        mIsNull = mPosIsNull;
    } else {
        pos = ReadLong(Arg(1), record, mIsNull);
    }
    if (mIsNull) return String();
    if (pos <= 0) return String();
    i32 len = 0;
    if (mLenIsConst) {
        len = mLen;
        mIsNull = mLenIsNull;
    } else if (mArgCount > 2) {
        len = ReadLong(Arg(2), record, mIsNull);
    }
    if (mIsNull) return String();
    const i64 rest = static_cast<i64>(Arg(0)->get_StringLength(record)) - pos + 1;
    i64 count = (len != 0 && rest >= len) ? len : rest;
    if (maxChars >= 0) count = std::min<i64>(count, maxChars);
    if (count <= 0) {
        // Str is still read, so a NULL Str stays NULL.
        ReadArg(0, record, 0);
        return String();
    }
    if (pos == 1) return ReadArg(0, record, static_cast<i32>(std::min<i64>(count, 0x7FFFFFFF)));
    const String text = ReadArg(0, record, -1);
    if (mIsNull) return String();
    return SliceText(text, static_cast<u32>(pos - 1), static_cast<u32>(std::min<i64>(count, 0x7FFFFFFF)));
}

void ENode_Func_SubStr::CalcLengthClass() { TakeFirstLengthClass(); }

u32 ENode_Func_SubStr::CalcStringLength(REC_ID record) {
    const u32 most = Arg(0)->get_StringLength(record);
    if (!mAllConst) return most;
    if (mPos < 1 || static_cast<u32>(mPos) > most) return 0;
    const u32 rest = most - static_cast<u32>(mPos) + 1;
    if (mLen == 0) return rest;
    return mLen < 0 ? 0 : std::min(rest, static_cast<u32>(mLen));
}

// ---- LEFT, RIGHT

ENode_Func_Edge::ENode_Func_Edge(bool right) : mRight(right) {
    if (right)
        Describe(*this, "RIGHT", kTwoArgs, "Str, Len", "Returns the rightmost len characters from the string str.",
                 kFuncCat_String);
    else
        Describe(*this, "LEFT", kTwoArgs, "Str, Len", "Returns the leftmost len characters from the string str.",
                 kFuncCat_String);
}

String ENode_Func_Edge::get_String(REC_ID record, i32 maxChars) {
    if (!mRight) {
        const i32 len = ReadArgLong(1, record);
        if (mIsNull || len < 0) return String();
        return ReadArg(0, record, maxChars >= 0 ? std::min(len, maxChars) : len);
    }
    const String text = ReadArg(0, record, -1);
    if (mIsNull) return String();
    const i32 len = ReadArgLong(1, record);
    if (mIsNull || len < 0) return String();
    u32 count = std::min(static_cast<u32>(len), Length(text));
    if (maxChars >= 0) count = std::min(count, static_cast<u32>(maxChars));
    return SliceText(text, Length(text) - count, count);
}

void ENode_Func_Edge::CalcLengthClass() { TakeFirstLengthClass(); }

u32 ENode_Func_Edge::CalcStringLength(REC_ID record) {
    const u32 most = Arg(0)->get_StringLength(record);
    if (Arg(1)->get_Level() != kConst) return most;
    const i32 len = Arg(1)->get_Long(0);
    return len < 1 ? 0 : std::min(most, static_cast<u32>(len));
}

// ---- INSERT

ENode_Func_Insert::ENode_Func_Insert() {
    Describe(*this, "Insert", kFourArgs, "Str, Pos, Len, NewStr",
             "Returns the string str, with the substring beginning at position pos and len characters long replaced "
             "by the string newstr. Returns the original string if pos is not within the length of the string. "
             "Replaces the rest of the string from position pos if len is not within the length of the rest of the "
             "string. Returns NULL if any argument is NULL.",
             kFuncCat_String);
}

String ENode_Func_Insert::get_String(REC_ID record, i32 maxChars) {
    // Read whole, so that the limit cuts the result, not the text Pos is measured in.
    String text = ReadArg(0, record, -1);
    if (mIsNull) return String();
    const i32 pos = ReadArgLong(1, record);
    if (mIsNull) return String();
    const u32 length = Length(text);
    if (pos < 1 || static_cast<u32>(pos) > length) return CutText(std::move(text), maxChars);
    const i32 len = ReadArgLong(2, record);
    if (mIsNull) return String();
    if (len < 0) return CutText(std::move(text), maxChars);
    const u32 start = static_cast<u32>(pos - 1);
    const u32 span = std::min(static_cast<u32>(len), length - start);
    const String inserted = ReadArg(3, record, -1);
    if (mIsNull) return String();
    // The kept parts never end or start inside a pair.
    const u32 headEnd = PairSafeEnd(Units(text), length, start);
    const u32 tailStart = PairSafeStart(Units(text), length, start + span);
    CheckBuiltLength(static_cast<u64>(headEnd) + Length(inserted) + (length - tailStart), maxChars, "4");
    String result(Units(text), static_cast<int>(headEnd));
    result += inserted;
    result.append(Units(text) + tailStart, static_cast<i32>(length - tailStart));
    return CutText(std::move(result), maxChars);
}

void ENode_Func_Insert::CalcLengthClass() {
    mLengthClass = IsTextClass(Arg(0)) || IsTextClass(Arg(3)) ? kLength_Variable : kLength_Fixed;
}

u32 ENode_Func_Insert::CalcStringLength(REC_ID record) {
    // The span replaced is not known before the record is read: the bound counts none.
    const u64 sum = static_cast<u64>(Arg(0)->get_StringLength(record)) + Arg(3)->get_StringLength(record);
    return static_cast<u32>(std::min<u64>(sum, kMaxBuiltTextUnits));
}

// ---- HEAD, TAIL

ENode_Func_HeadTail::ENode_Func_HeadTail(bool tail) : mTail(tail) {
    if (tail)
        Describe(*this, "TAIL", kTwoArgs, "Str, CharSet",
                 "Returns the right substring of a Str that contains characters after all initial characters that "
                 "are in CharSet. TAIL() allows the use of operator NOT for Charset.",
                 kFuncCat_String);
    else
        Describe(*this, "HEAD", kTwoArgs, "Str, CharSet",
                 "Returns the left substring of a Str that contains only characters from a CharSet. HEAD() allows "
                 "using of operator NOT for Charset.",
                 kFuncCat_String);
}

smart_ptr<I_ENode> ENode_Func_HeadTail::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    if (auto* negation = dynamic_cast<ENode_Pred_Not*>(Arg(1))) {
        if (I_ENode* operand = negation->get_Child(1)) {
            mComplement = true;
            put_Child(2, smart_ptr<I_ENode>(operand));
        }
    }
    return nullptr;
}

String ENode_Func_HeadTail::get_String(REC_ID record, i32 maxChars) {
    String text = ReadArg(0, record, mTail ? -1 : maxChars);
    if (mIsNull) return String();
    const String set = ReadArg(1, record, -1);
    if (mIsNull) return String();
    // Code points: a pair matches only as a whole.
    const i32 run = mComplement ? u_strcspn(Units(text), Units(set)) : u_strspn(Units(text), Units(set));
    if (mTail) return CutText(SliceText(text, static_cast<u32>(run), Length(text)), maxChars);
    text.truncate(run);
    return CutText(std::move(text), maxChars);
}

void ENode_Func_HeadTail::CalcLengthClass() { TakeFirstLengthClass(); }

// ---- REPLACE

ENode_Func_Replace::ENode_Func_Replace() {
    Describe(*this, "REPLACE", kThreeArgs, "Str, From_Str, To_Str",
             "Returns the string str with all occurrences of the string from_str replaced by the string to_str.",
             kFuncCat_String);
}

String ENode_Func_Replace::get_String(REC_ID record, i32 maxChars) {
    String text = ReadArg(0, record, -1);
    if (mIsNull) return String();
    const String from = ReadArg(1, record, -1);
    if (mIsNull) return String();
    i64 at = from.isEmpty() ? -1 : FindUnits(text, 0, from);
    if (at < 0) return CutText(std::move(text), maxChars);
    const String to = ReadArg(2, record, -1);
    if (mIsNull) return String();
    // The size is known before anything is built.
    u64 occurrences = 0;
    for (i64 p = at; p >= 0; p = FindUnits(text, static_cast<u32>(p) + Length(from), from)) ++occurrences;
    const u64 total = Length(text) + occurrences * Length(to) - occurrences * Length(from);
    CheckBuiltLength(total, maxChars, "3");
    String result;
    u32 done = 0;
    while (at >= 0) {
        result.append(Units(text) + done, static_cast<i32>(static_cast<u32>(at) - done));
        result += to;
        done = static_cast<u32>(at) + Length(from);
        if (maxChars >= 0 && result.length() > maxChars) break;
        at = FindUnits(text, done, from);
    }
    result.append(Units(text) + done, static_cast<i32>(Length(text) - done));
    return CutText(std::move(result), maxChars);
}

u32 ENode_Func_Replace::CalcStringLength(REC_ID record) {
    const u64 most = Arg(0)->get_StringLength(record);
    const u64 from = Arg(1)->get_StringLength(record);
    const u64 to = Arg(2)->get_StringLength(record);
    u64 bound = most;
    if (from > 0 && to > from) bound += most / from * (to - from);
    return static_cast<u32>(std::min<u64>(bound, kMaxBuiltTextUnits));
}

// ---- REGEX_REPLACE

ENode_Func_RegExReplace::ENode_Func_RegExReplace() {
    Describe(*this, "REGEX_REPLACE", kThreeArgs, "OriginalStr, PatternStr, ReplaceStr",
             "Zelora uses IBM ICU library implementation of REGEX. See the ICU User Guide for the supported syntax.",
             kFuncCat_String);
}

ENode_Func_RegExReplace::ENode_Func_RegExReplace(const ENode_Func_RegExReplace& other)
    : I_Unknown(), ENode_Func_String(other) {}

smart_ptr<I_ENode> ENode_Func_RegExReplace::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mNullFromBinding = false;
    mBound = true;
    mRegex.Close();
    for (u32 i = 0; i < 3; ++i) mIsConst[i] = Arg(i)->get_Level() == kConst;
    bool isNull = false;
    if (mIsConst[0]) {
        mOriginal = ReadWhole(Arg(0), 0, isNull);
        mNullFromBinding = isNull;
    }
    if (!mNullFromBinding && mIsConst[1]) {
        mPattern = ReadWhole(Arg(1), 0, isNull);
        mNullFromBinding = isNull || !CompileRegex(mRegex, mPattern);
    }
    if (!mNullFromBinding && mIsConst[2]) {
        mReplacement = ReadWhole(Arg(2), 0, isNull);
        mNullFromBinding = isNull;
    }
    return nullptr;
}

String ENode_Func_RegExReplace::get_String(REC_ID record, i32 maxChars) {
    mIsNull = mNullFromBinding;
    if (mIsNull) return String();
    // Before binding every argument is read as if it changed per record.
    if (!mBound || !mIsConst[0]) {
        mOriginal = ReadWhole(Arg(0), record, mIsNull);
        if (mIsNull) return String();
    }
    if (!mBound || !mIsConst[1]) {
        mPattern = ReadWhole(Arg(1), record, mIsNull);
        if (mIsNull) return String();
        if (!CompileRegex(mRegex, mPattern)) {
            mIsNull = true;
            return String();
        }
    }
    if (!mBound || !mIsConst[2]) {
        mReplacement = ReadWhole(Arg(2), record, mIsNull);
        if (mIsNull) return String();
    }
    // An empty OriginalStr gives the empty text whatever the limit.
    const i32 wanted = maxChars >= 0 ? maxChars : mOriginal.length();
    if (wanted == 0 || mOriginal.isEmpty()) return String();

    URegularExpression* regex = mRegex.get();
    UErrorCode status = U_ZERO_ERROR;
    uregex_setTimeLimit(regex, kRegexTimeLimitSteps, &status);
    uregex_setStackLimit(regex, kRegexStackLimitBytes, &status);
    uregex_setText(regex, Units(mOriginal), mOriginal.length(), &status);
    i32 room = wanted;
    String result;
    for (;;) {
        char16_t* out = result.getBuffer(room + 1);
        status = U_ZERO_ERROR;
        const i32 needed = uregex_replaceAll(regex, Units(mReplacement), mReplacement.length(), out, room, &status);
        if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
            result.releaseBuffer(0);
            ThrowWrongParam("2");
        }
        if (status == U_BUFFER_OVERFLOW_ERROR && maxChars < 0) {
            result.releaseBuffer(0);
            CheckBuiltLength(static_cast<u64>(needed), maxChars, "3");
            room = needed;
            continue;
        }
        const i32 kept = std::max(0, std::min(needed, room));
        out[kept] = 0;
        result.releaseBuffer(kept);
        break;
    }
    // The expression does not keep a pointer into this node's text.
    UErrorCode reset = U_ZERO_ERROR;
    uregex_setText(regex, u"", 0, &reset);
    return CutText(std::move(result), maxChars);
}

u32 ENode_Func_RegExReplace::CalcStringLength(REC_ID record) {
    const String text = get_String(record, -1);
    return mIsNull ? 0 : Length(text);
}

// ---- LOCATE

namespace {
constexpr const char* kLocateHelp =
    "Returns the position of the first occurrence of substring substr in string str. If the parameter pos is given, "
    "then search starts from the specified position. Returns 0 if substr is not in str.";
}

ENode_Func_Locate::ENode_Func_Locate() {
    Describe(*this, "Locate", kTwoOrThreeArgs, "SubStr, Str, Pos = 0", kLocateHelp, kFuncCat_String);
}

ENode_Func_Locate::ENode_Func_Locate(smart_ptr<I_ENode> subStr, smart_ptr<I_ENode> str)
    : ENode_Func_Int(std::move(subStr), std::move(str)) {
    Describe(*this, "Locate", kTwoOrThreeArgs, "SubStr, Str, Pos = 0", kLocateHelp, kFuncCat_String);
}

ENode_Func_Locate::ENode_Func_Locate(const ENode_Func_Locate& other) : I_Unknown(), ENode_Func_Int(other) {}

ENode_Func_Locate::~ENode_Func_Locate() { CloseSearch(); }

void ENode_Func_Locate::CloseSearch() {
    if (mSearch) usearch_close(mSearch);
    mSearch = nullptr;
}

smart_ptr<I_ENode> ENode_Func_Locate::Preprocess_alg(Environment& env) {
    ENode_Func_Int::Preprocess_alg(env);
    CloseSearch();
    auto* collator = mCollator ? static_cast<UCollator*>(mCollator->get_Handle()) : nullptr;
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        mSearch = usearch_openFromCollator(u"dummy", 5, u"dummy", 5, collator, nullptr, &status);
        if (U_FAILURE(status)) CloseSearch();
    }
    return nullptr;
}

i32 ENode_Func_Locate::get_Long(REC_ID record) {
    mIsNull = false;
    i32 pos = 0;
    if (mArgCount > 2) {
        pos = ReadLong(Arg(2), record, mIsNull);
        if (mIsNull) return 0;
        if (pos < 0) return 0;
    }
    const String pattern = ReadWhole(Arg(0), record, mIsNull);
    if (mIsNull) return 0;
    const String text = ReadWhole(Arg(1), record, mIsNull);
    if (mIsNull) return 0;
    if (static_cast<i64>(text.length()) - pattern.length() + 1 < pos) return 0;
    const u32 start = pos > 0 ? static_cast<u32>(pos - 1) : 0;
    if (pattern.isEmpty()) return static_cast<i32>(start + 1);
    if (!mSearch) {
        const i64 at = FindUnits(text, start, pattern);
        return at < 0 ? 0 : static_cast<i32>(at + 1);
    }
    UErrorCode status = U_ZERO_ERROR;
    usearch_setPattern(mSearch, Units(pattern), pattern.length(), &status);
    usearch_setText(mSearch, Units(text) + start, text.length() - static_cast<i32>(start), &status);
    const i32 offset = U_SUCCESS(status) ? usearch_first(mSearch, &status) : USEARCH_DONE;
    // The search keeps no pointer into this record's text.
    UErrorCode reset = U_ZERO_ERROR;
    usearch_setText(mSearch, u"dummy", 5, &reset);
    if (U_FAILURE(status) || offset == USEARCH_DONE) return 0;
    return static_cast<i32>(start) + offset + 1;
}

// ---- STRSPN, STRCSPN, LENGTH, OCTET_LENGTH, BIT_LENGTH, VALUE_SIZE

ENode_Func_Span::ENode_Func_Span(bool complement) : mComplement(complement) {
    if (complement)
        Describe(*this, "StrcSpn", kTwoArgs, "Str, CharSet",
                 "Returns the length of the initial segment of the string Str that contains no characters from the "
                 "CharSet.",
                 kFuncCat_Numeric);
    else
        Describe(*this, "StrSpn", kTwoArgs, "Str, CharSet",
                 "Returns the length of the initial segment of the string Str that contains only characters from the "
                 "CharSet.",
                 kFuncCat_Numeric);
}

i32 ENode_Func_Span::get_Long(REC_ID record) {
    const String text = ReadWhole(Arg(0), record, mIsNull);
    if (mIsNull) return 0;
    const String set = ReadWhole(Arg(1), record, mIsNull);
    if (mIsNull) return 0;
    return mComplement ? u_strcspn(Units(text), Units(set)) : u_strspn(Units(text), Units(set));
}

ENode_Func_Length::ENode_Func_Length() {
    Describe(*this, "Char_Length", kOneArg, "Str", "Returns the length of the string str.", kFuncCat_Bitwise);
}

ENode_Func_Length::ENode_Func_Length(smart_ptr<I_ENode> argument) : ENode_Func_Int(std::move(argument)) {
    Describe(*this, "Char_Length", kOneArg, "Str", "Returns the length of the string str.", kFuncCat_Bitwise);
}

i32 ENode_Func_Length::get_Long(REC_ID record) {
    const String text = ReadWhole(Arg(0), record, mIsNull);
    return mIsNull ? 0 : text.length();
}

ENode_Func_OctetLength::ENode_Func_OctetLength(smart_ptr<I_ENode> argument) : ENode_Func_Int(std::move(argument)) {
    Describe(*this, "Octet_Length", kOneArg, "arg1", "", kFuncCat_Trigonometry);
}

i64 ENode_Func_OctetLength::CountBytes(REC_ID record) {
    const String text = ReadWhole(Arg(0), record, mIsNull);
    if (mIsNull) return 0;
    // The length of the UTF-8 form; a lone surrogate counts as the 3 bytes of U+FFFD.
    UErrorCode status = U_ZERO_ERROR;
    i32 bytes = 0;
    u_strToUTF8WithSub(nullptr, 0, &bytes, Units(text), text.length(), 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        mIsNull = true;
        return 0;
    }
    return bytes;
}

i64 ENode_Func_OctetLength::get_LLong(REC_ID record) { return CountBytes(record); }

ENode_Func_BitLength::ENode_Func_BitLength(smart_ptr<I_ENode> argument) : ENode_Func_OctetLength(std::move(argument)) {
    put_DisplayName("Bit_Length");
}

i64 ENode_Func_BitLength::get_LLong(REC_ID record) { return 8 * CountBytes(record); }

ENode_Func_Size::ENode_Func_Size() {
    Describe(*this, "Size", kOneArg, "Str", "Returns the size of field in bytes.", kFuncCat_Numeric);
}

i64 ENode_Func_Size::get_LLong(REC_ID record) {
    I_Field* field = Arg(0) ? Arg(0)->get_SingleField() : nullptr;
    if (!field) {
        mIsNull = true;
        return 0;
    }
    mIsNull = false;
    const u32 type = field->get_Type();
    if (type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "VALUE_SIZE of a BLOB field");
    smart_ptr<I_Value> value;
    if (record == 0) {
        value = field->get_Value();
    } else {
        value = smart_ptr<I_Value>(internal::CreateValue(type, 1));
        if (value) field->ReadValue(record, value.get());
    }
    if (!value) return 0;
    if (type == kTypeVariant) {
        if (value->get_IsNull()) return 0;
        auto variant = QueryInterfacePtr<I_ValueVariant>(value, iid::I_ValueVariant);
        smart_ptr<I_Value> held = variant ? variant->get_VariantValue() : nullptr;
        return held && !held->get_IsNull() ? held->get_ByteLength() : 0;
    }
    if (type == kTypeArray) {
        if (value->get_IsNull()) return 0;
        auto array = QueryInterfacePtr<I_ValueArray>(value, iid::I_ValueArray);
        if (!array) return 0;
        i64 sum = 0;
        for (u32 i = 1; i <= array->get_DimSize(); ++i) {
            smart_ptr<I_Value> item = array->get_ValueAt(i);
            if (item && !item->get_IsNull()) sum += item->get_ByteLength();
        }
        return sum;
    }
    return value->get_ByteLength();
}

// ---- registration

namespace {

using func_kit::Make;

struct SubstringName {
    const char* name;
    ENode_Func* (*factory)();
};

constexpr SubstringName kSubstringNames[] = {
    {"substr", &Make<ENode_Func_SubStr>},
    {"left", &Make<ENode_Func_Left>},
    {"right", &Make<ENode_Func_Right>},
    {"insert", &Make<ENode_Func_Insert>},
    {"insert_str", &Make<ENode_Func_Insert>},
    {"head", &Make<ENode_Func_Head>},
    {"tail", &Make<ENode_Func_Tail>},
    {"replace", &Make<ENode_Func_Replace>},
    {"regex_replace", &Make<ENode_Func_RegExReplace>},
    {"locate", &Make<ENode_Func_Locate>},
    {"strspn", &Make<ENode_Func_StrSpn>},
    {"strcspn", &Make<ENode_Func_StrcSpn>},
    {"length", &Make<ENode_Func_Length>},
    {"value_size", &Make<ENode_Func_Size>},
};

}  // namespace

void RegisterSubstringFunctions(FunctionRegistry& registry) {
    for (const SubstringName& entry : kSubstringNames) RegisterFunc(String(entry.name), entry.factory, registry);
}

}  // namespace brik
