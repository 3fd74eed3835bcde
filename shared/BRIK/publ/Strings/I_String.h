// The text object behind every String handle. Not reference-counted: its handle owns it.
#pragma once

#include "Base/Types.h"

namespace brik {

// Operations keep this order: replaceable string implementations depend on it.
// Lengths and positions count UTF-16 units (bytes for 8-bit text); -1 as a length means
// "up to the terminating zero".
struct I_String {
    I_String() = default;
    I_String(const I_String&) = default;
    I_String& operator=(const I_String&) = default;
    virtual ~I_String() = default;

    virtual I_String* Clone() const = 0;

    virtual void setTo(const char* text, i32 length) = 0;
    virtual void setTo(const char16_t* text, i32 length) = 0;
    virtual void setTo(const I_String& other) = 0;

    virtual i32 compare(const char* text, i32 length) const = 0;
    virtual i32 compare(const char16_t* text, i32 length) const = 0;
    virtual i32 compare(const I_String& other) const = 0;

    virtual i32 caseCompare(const char* text, i32 length, u32 options) const = 0;
    virtual i32 caseCompare(const char16_t* text, i32 length, u32 options) const = 0;
    virtual i32 caseCompare(const I_String& other, u32 options) const = 0;

    virtual bool startsWith(const I_String& other) const = 0;
    virtual bool endsWith(const I_String& other) const = 0;

    virtual i32 getCapacity() const = 0;
    virtual i32 length() const = 0;
    virtual bool isEmpty() const = 0;
    virtual const char16_t* c_str() const = 0;

    virtual char16_t* getBuffer(i32 minUnits) = 0;
    virtual void releaseBuffer(i32 length) = 0;
    // The caller owns the returned buffer and frees it with delete[].
    virtual char16_t* getBufferOwnership() = 0;

    // The 8-bit view belongs to the object and lives until the next request.
    virtual const char* getBufferA(const char* encoding) const = 0;
    virtual char* getBufferA(i32 minBytes) = 0;
    virtual i32 releaseBufferA(i32 length) = 0;
    // The caller owns the returned bytes and frees them with delete[].
    virtual char* getBufferOwnershipA() = 0;

    virtual void setInt(i32 value) = 0;
    virtual void setUInt(u32 value) = 0;
    virtual void setLLong(i64 value) = 0;
    virtual void setULLong(u64 value) = 0;
    virtual void setIntAsHex(i32 value) = 0;
    virtual void setLLongAsHex(i64 value) = 0;
    virtual void setDouble(double value) = 0;

    virtual void addInt(i32 value) = 0;
    virtual void addUInt(u32 value) = 0;
    virtual void addLLong(i64 value) = 0;
    virtual void addULLong(u64 value) = 0;
    virtual void addDouble(double value) = 0;

    virtual i32 parseInt() const = 0;
    virtual u32 parseUInt() const = 0;
    virtual i64 parseLLong() const = 0;
    virtual u64 parseULLong() const = 0;
    virtual double parseDouble() const = 0;

    virtual void append(char16_t unit) = 0;
    virtual void append(const char* text, i32 length) = 0;
    virtual void append(const char16_t* text, i32 length) = 0;
    virtual void append(const I_String& other) = 0;

    virtual I_String* mid(i32 start, i32 count) const = 0;
    virtual I_String* left(i32 count) const = 0;
    virtual I_String* right(i32 count) const = 0;

    virtual void insert(i32 position, const I_String& other) = 0;
    virtual void remove(i32 start, i32 count) = 0;
    virtual void clear() = 0;
    virtual void reverse() = 0;
    virtual bool truncate(i32 length) = 0;
    virtual void trim() = 0;
    virtual void replace(i32 start, i32 count, const I_String& other) = 0;
    virtual void toUpper() = 0;
    virtual void toLower() = 0;

    virtual i32 find(const char16_t* text, i32 start) const = 0;
    virtual i32 find(char16_t unit, i32 start) const = 0;
    virtual i32 reverseFind(char16_t unit) const = 0;
    virtual i32 findOneOf(const char* set, i32 start) const = 0;
    virtual i32 findOneOf(const char16_t* set, i32 start) const = 0;
    virtual i32 indexOf(const I_String& other) const = 0;

    virtual char16_t charAt(i32 index) const = 0;
    virtual void setCharAt(i32 index, char ch) = 0;
    virtual void setCharAt(i32 index, char16_t unit) = 0;

    virtual void addXmlEncoding() = 0;
    virtual void removeXmlEncoding() = 0;
    virtual void addJsonEncoding() = 0;
    virtual void escape(char16_t unit) = 0;

    virtual bool isSingleByte() const = 0;
};

}  // namespace brik
