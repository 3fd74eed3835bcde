#include "Nodes/Expressions/Constants/ENode_Str.h"

#include <algorithm>
#include <cstring>

#include "Streams/I_Stream.h"
#include "Util_classes/StConverters.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

// TRUE in any mix of ASCII case at the start; stops at the first unit that differs, so a
// shorter text is never read past its end.
bool BeginsWithTrue(const String& text) {
    static constexpr char16_t kUpper[] = u"TRUE";
    static constexpr char16_t kLower[] = u"true";
    const i32 n = text.length();
    const char16_t* units = text.c_str();
    for (i32 i = 0; i < 4; ++i) {
        if (i >= n || !units) return false;
        if (units[i] != kUpper[i] && units[i] != kLower[i]) return false;
    }
    return true;
}

i32 TextToLong(const String& text) { return BeginsWithTrue(text) ? 1 : text.parseInt(); }
i64 TextToLLong(const String& text) { return BeginsWithTrue(text) ? 1 : text.parseLLong(); }
double TextToDouble(const String& text) { return BeginsWithTrue(text) ? 1.0 : text.parseDouble(); }

char16_t* CopyUnits(const char16_t* units, u32 length, char16_t* buffer, u32 maxChars) {
    if (!buffer) return nullptr;
    const u32 n = std::min(length, maxChars);
    if (n && units) std::memcpy(buffer, units, n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
}

String Head(const String& text, i32 maxChars) {
    if (maxChars < 0 || maxChars >= text.length()) return text;
    return text.left(maxChars);
}

void PutQuotedLine(I_OStream& out, const char* label, const String& text) {
    String line(label);
    line += text;
    line += "' )";
    PutConstLine(out, line);
}

}  // namespace

// ENode_Str

ENode_Str::ENode_Str(const char16_t* text, u32 length)
    : ENode_Str(text ? String(text, static_cast<int>(length)) : String(), kTypeString) {}

ENode_Str::ENode_Str(String&& text) : ENode_Str(std::move(text), kTypeString) {}

ENode_Str::ENode_Str(const char* utf8) : ENode_Str(utf8, kTypeString) {}

ENode_Str::ENode_Str(const char* utf8, u32 valueType)
    : ENode_Str(utf8 ? String(utf8, static_cast<int>(std::strlen(utf8)), GetConverter_UTF8()) : String(),
                valueType) {}

ENode_Str::ENode_Str(u32 capacity) : ENode_Str(String(static_cast<int>(capacity), u'\0', 0), kTypeString) {}

ENode_Str::ENode_Str(String&& text, u32 valueType) : ENode_Const(kNode_StringConst), mText(std::move(text)) {
    mType = kExpr_STRING;
    mValueType = static_cast<i32>(valueType);
    mLengthClass = kLength_Fixed;
    SetLengthFromText();
}

void ENode_Str::SetLengthFromText() {
    if (mText.length() > 0) {
        mLength = mText.length();
        return;
    }
    const i32 room = mText.getCapacity();
    mLength = room > 0 ? room - 1 : 0;
}

smart_ptr<I_Node> ENode_Str::Clone() const { return smart_ptr<I_Node>(new ENode_Str(*this)); }

i32 ENode_Str::get_Long(REC_ID) { return TextToLong(mText); }
i64 ENode_Str::get_LLong(REC_ID) { return TextToLLong(mText); }
double ENode_Str::get_Double(REC_ID) { return TextToDouble(mText); }

char16_t* ENode_Str::get_String(REC_ID, char16_t* buffer, u32 maxChars) {
    return CopyUnits(mText.c_str(), static_cast<u32>(mText.length()), buffer, maxChars);
}

String ENode_Str::get_String(REC_ID, i32 maxChars) { return Head(mText, maxChars); }

void ENode_Str::put_String(String text) {
    mText = std::move(text);
    mIsNull = false;
    mLength = mText.length();
}

void ENode_Str::Assign(smart_ptr<I_ENode> source) {
    if (!source) {
        mIsNull = true;
        return;
    }
    String text = source->get_String(0, -1);
    mIsNull = source->get_IsNull();
    if (mIsNull) return;
    mText = std::move(text);
    mLength = mText.length();
}

smart_ptr<I_Value> ENode_Str::get_Value() {
    smart_ptr<I_Value> value(new Value_string_null(mText.length(), smart_ptr<I_Localizable>(), NatureCompare));
    value->put_String(mText);
    value->put_IsNull(mIsNull);
    return value;
}

void ENode_Str::DumpValue(I_OStream& out) const { PutQuotedLine(out, get_DumpLabel(), mText); }

// ENode_Str_UTF8

ENode_Str_UTF8::ENode_Str_UTF8(std::string utf8) : ENode_Const(kNode_StringConst), mUtf8(std::move(utf8)) {
    mType = kExpr_STRING;
    mValueType = static_cast<i32>(kTypeFixedBinary);
    mLengthClass = kLength_Fixed;
    mLength = static_cast<i32>(mUtf8.size());
}

smart_ptr<I_Node> ENode_Str_UTF8::Clone() const { return smart_ptr<I_Node>(new ENode_Str_UTF8(*this)); }

String ENode_Str_UTF8::Decoded() const {
    if (mUtf8.empty()) return String();
    return String(mUtf8.data(), static_cast<int>(mUtf8.size()), GetConverter_UTF8());
}

i32 ENode_Str_UTF8::get_Long(REC_ID) { return TextToLong(Decoded()); }
i64 ENode_Str_UTF8::get_LLong(REC_ID) { return TextToLLong(Decoded()); }
double ENode_Str_UTF8::get_Double(REC_ID) { return TextToDouble(Decoded()); }

char16_t* ENode_Str_UTF8::get_String(REC_ID, char16_t* buffer, u32 maxChars) {
    if (mUtf8.empty()) return CopyUnits(nullptr, 0, buffer, maxChars);
    StToUTF16 text(mUtf8.data(), static_cast<i32>(mUtf8.size()), GetConverter_UTF8());
    return CopyUnits(text.c_str(), static_cast<u32>(std::max(text.length(), 0)), buffer, maxChars);
}

String ENode_Str_UTF8::get_String(REC_ID, i32 maxChars) { return Head(Decoded(), maxChars); }

smart_ptr<I_Value> ENode_Str_UTF8::get_Value() {
    smart_ptr<I_Value> value(new Value_string_null(static_cast<int>(mUtf8.size()), smart_ptr<I_Localizable>(),
                                                   NatureCompare));
    if (mIsNull) return value;
    value->put_CompareType(BinaryCompare);
    value->put_Allocated(2 * static_cast<u32>(mUtf8.size()) + 2);
    value->put_String(Decoded());
    value->put_IsNull(false);
    return value;
}

void ENode_Str_UTF8::DumpValue(I_OStream& out) const {
    PutQuotedLine(out, "ENode_Str_UTF8( '", Decoded());
}

}  // namespace brik
