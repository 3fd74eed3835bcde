// The kernel's string object: a UTF-16 buffer worked on with ICU; and the factory that makes it.
#pragma once

#include "Base/I_Unknown.h"
#include "Strings/I_String.h"
#include "Strings/I_StringFactory.h"

namespace brik {

// Invariants: with a buffer, text[length] == 0 and capacity >= length + 1. Without one
// (made from no text) text is null and capacity and length are 0.
class String_ICU final : public I_String {
  public:
    String_ICU() = default;
    ~String_ICU() override;
    String_ICU(const String_ICU&) = delete;
    String_ICU& operator=(const String_ICU&) = delete;

    // An exact-fit copy of length units (-1: up to the zero); a null text makes no buffer.
    static String_ICU* FromUnits(const char16_t* text, i32 length);
    // Takes over a buffer of capacity units holding length units and a zero.
    static String_ICU* Adopt(char16_t* buffer, i32 capacity, i32 length);

    I_String* Clone() const override;

    void setTo(const char* text, i32 length) override;
    void setTo(const char16_t* text, i32 length) override;
    void setTo(const I_String& other) override;

    i32 compare(const char* text, i32 length) const override;
    i32 compare(const char16_t* text, i32 length) const override;
    i32 compare(const I_String& other) const override;
    i32 caseCompare(const char* text, i32 length, u32 options) const override;
    i32 caseCompare(const char16_t* text, i32 length, u32 options) const override;
    i32 caseCompare(const I_String& other, u32 options) const override;
    bool startsWith(const I_String& other) const override;
    bool endsWith(const I_String& other) const override;

    i32 getCapacity() const override { return mCapacity; }
    i32 length() const override { return mLength; }
    bool isEmpty() const override { return mLength == 0; }
    const char16_t* c_str() const override { return mText; }

    char16_t* getBuffer(i32 minUnits) override;
    void releaseBuffer(i32 length) override;
    char16_t* getBufferOwnership() override;
    const char* getBufferA(const char* encoding) const override;
    char* getBufferA(i32 minBytes) override;
    i32 releaseBufferA(i32 length) override;
    char* getBufferOwnershipA() override;

    void setInt(i32 value) override;
    void setUInt(u32 value) override;
    void setLLong(i64 value) override;
    void setULLong(u64 value) override;
    void setIntAsHex(i32 value) override;
    void setLLongAsHex(i64 value) override;
    void setDouble(double value) override;
    void addInt(i32 value) override;
    void addUInt(u32 value) override;
    void addLLong(i64 value) override;
    void addULLong(u64 value) override;
    void addDouble(double value) override;
    i32 parseInt() const override;
    u32 parseUInt() const override;
    i64 parseLLong() const override;
    u64 parseULLong() const override;
    double parseDouble() const override;

    void append(char16_t unit) override;
    void append(const char* text, i32 length) override;
    void append(const char16_t* text, i32 length) override;
    void append(const I_String& other) override;

    I_String* mid(i32 start, i32 count) const override;
    I_String* left(i32 count) const override;
    I_String* right(i32 count) const override;

    void insert(i32 position, const I_String& other) override;
    void remove(i32 start, i32 count) override;
    void clear() override;
    void reverse() override;
    bool truncate(i32 length) override;
    void trim() override;
    void replace(i32 start, i32 count, const I_String& other) override;
    void toUpper() override;
    void toLower() override;

    i32 find(const char16_t* text, i32 start) const override;
    i32 find(char16_t unit, i32 start) const override;
    i32 reverseFind(char16_t unit) const override;
    i32 findOneOf(const char* set, i32 start) const override;
    i32 findOneOf(const char16_t* set, i32 start) const override;
    i32 indexOf(const I_String& other) const override;

    char16_t charAt(i32 index) const override;
    void setCharAt(i32 index, char ch) override;
    void setCharAt(i32 index, char16_t unit) override;

    void addXmlEncoding() override;
    void removeXmlEncoding() override;
    void addJsonEncoding() override;
    void escape(char16_t unit) override;

    bool isSingleByte() const override { return false; }

  private:
    // Exact-fit set; null or zero length empties the text.
    void SetUnits(const char16_t* text, i32 length);
    // The core edit: units [start, start + count) become source (length -1: zero-terminated).
    void Replace(i32 start, i32 count, const char16_t* source, i32 sourceLength);
    void CaseMap(bool upper);
    void DropNarrow() const;

    char16_t* mText = nullptr;
    i32 mCapacity = 0;
    i32 mLength = 0;
    mutable char* mNarrow = nullptr;
    mutable i32 mNarrowCapacity = 0;
};

class StringFactory final : public I_StringFactory {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(StringFactory)
    BRIK_INTERFACE(I_StringFactory, ::brik::iid::I_StringFactory)
    BRIK_INTERFACE_TABLE_END()

  public:
    I_String* CreateFilled(i32 capacity, char fill, i32 count) override;
    I_String* CreateFilled(i32 capacity, char16_t fill, i32 count) override;
    I_String* CreateFromBytes(const char* text, i32 length, I_Converter* converter) override;
    I_String* CreateFromBytes(const char* text, i32 length, const char* encoding) override;
    I_String* CreateFromUnits(const char16_t* text, i32 length) override;
    I_String* CreateFromRange(const char16_t* first, const char16_t* last) override;
    I_String* CreateFromText(const char16_t* text) override;
};

}  // namespace brik
