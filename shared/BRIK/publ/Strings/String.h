// brik::String: the system's text handle. It owns one I_String object made by the installed
// factory; copies are deep. All text behaviour belongs to the string object.
#pragma once

#include <cstddef>

#include "Base/Types.h"
#include "Strings/I_String.h"
#include "Strings/I_StringFactory.h"

namespace brik {

struct I_Converter;

// Accepted by the 8-bit constructors and passed nowhere.
enum EStringImpType { kStringImp_Default = 0, kStringImp_UTF16 = 1, kStringImp_SingleByte = 2 };

class String {
  public:
    // The installed factory; absent until the kernel installs one. Not counted by handles.
    static I_StringFactory* sFactory;
    // Started users of the installed factory (kept by the kernel).
    static int sFactoryConsumersCount;

    // The process-wide empty string, made on first use; needs an installed factory.
    static const String& sEmpty();
    // Drops the shared empty string; a later sEmpty() makes a new one.
    static void Cleanup();

    String();
    String(const String& other);
    String(String&& other) noexcept;
    String(const char16_t* text, int length = -1);
    String(const char16_t* first, const char16_t* last);
    String(const char* text, int length = -1, const char* encoding = nullptr,
           EStringImpType type = kStringImp_Default);
    String(const char* text, int length, I_Converter* converter,
           EStringImpType type = kStringImp_Default);
    String(int capacity, char fill, int count);
    String(int capacity, char16_t fill, int count);
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char16_t* text);
    String& operator=(const char* text);

    String& setTo(const char* text, i32 length);
    String& setTo(const char16_t* text, i32 length);
    String& setTo(const String& other);

    // Comparison
    i32 compare(const char* text, i32 length = -1) const;
    i32 compare(const char16_t* text, i32 length = -1) const;
    i32 compare(const String& other) const;
    i32 caseCompare(const char* text, i32 length, u32 options = 0) const;
    i32 caseCompare(const char16_t* text, i32 length, u32 options = 0) const;
    i32 caseCompare(const String& other, u32 options = 0) const;
    bool startsWith(const String& other) const;
    bool endsWith(const String& other) const;

    bool operator==(const String& other) const { return compare(other) == 0; }
    bool operator!=(const String& other) const { return compare(other) != 0; }
    bool operator<(const String& other) const { return compare(other) < 0; }
    bool operator>(const String& other) const { return compare(other) > 0; }
    bool operator<=(const String& other) const { return compare(other) < 1; }
    bool operator>=(const String& other) const { return compare(other) >= 0; }
    bool operator==(const char16_t* text) const { return compare(text, -1) == 0; }
    bool operator!=(const char16_t* text) const { return compare(text, -1) != 0; }
    bool operator==(const char* text) const { return compare(text, -1) == 0; }
    bool operator!=(const char* text) const { return compare(text, -1) != 0; }

    // Size and buffers
    i32 getCapacity() const;
    i32 length() const;
    bool isEmpty() const;
    const char16_t* c_str() const;
    const char16_t* begin() const { return c_str(); }
    const char16_t* end() const;
    const char16_t* getBuffer() const { return c_str(); }
    char16_t* getBuffer(i32 minUnits);
    String& releaseBuffer(i32 length = -1);
    // The caller frees the returned buffer with delete[].
    char16_t* getBufferOwnership();
    const char* getBufferA(const char* encoding = nullptr) const;
    const char* getBufferUtf8() const { return getBufferA("UTF-8"); }
    char* getBufferA(i32 minBytes);
    i32 releaseBufferA(i32 length = -1);
    // The caller frees the returned bytes with delete[].
    char* getBufferOwnershipA();

    // Numbers
    String& setInt(i32 value);
    String& setUInt(u32 value);
    String& setLLong(i64 value);
    String& setULLong(u64 value);
    String& setIntAsHex(i32 value);
    String& setLLongAsHex(i64 value);
    String& setDouble(double value);
    String& addInt(i32 value);
    String& addUInt(u32 value);
    String& addLLong(i64 value);
    String& addULLong(u64 value);
    String& addDouble(double value);
    i32 parseInt() const;
    u32 parseUInt() const;
    i64 parseLLong() const;
    u64 parseULLong() const;
    double parseDouble() const;

    String& operator<<(int value) { return addInt(value); }
    String& operator<<(unsigned int value) { return addUInt(value); }
    String& operator<<(long long value) { return addLLong(value); }
    String& operator<<(unsigned long long value) { return addULLong(value); }
    String& operator<<(long value) { return addLLong(value); }
    String& operator<<(unsigned long value) { return addULLong(value); }
    String& operator<<(double value) { return addDouble(value); }
    String& operator<<(const String& other) { return append(other); }

    // Editing
    String& append(char16_t unit);
    String& append(const char* text, i32 length = -1);
    String& append(const char16_t* text, i32 length = -1);
    String& append(const String& other);
    String& operator+=(char16_t unit) { return append(unit); }
    String& operator+=(const char* text) { return append(text, -1); }
    String& operator+=(const char16_t* text) { return append(text, -1); }
    String& operator+=(const String& other) { return append(other); }

    String mid(i32 start, i32 count = -1) const;
    String left(i32 count) const;
    String right(i32 count) const;

    String& insert(i32 position, const String& other);
    String& remove(i32 start, i32 count);
    String& remove() { return clear(); }
    String& clear();
    String& reverse();
    bool truncate(i32 length);
    String& trim();
    String& replace(i32 start, i32 count, const String& other);
    String& toUpper();
    String& toLower();

    // Searching and single units
    i32 find(const char16_t* text, i32 start = 0) const;
    i32 find(char16_t unit, i32 start = 0) const;
    i32 reverseFind(char16_t unit) const;
    i32 findOneOf(const char* set, i32 start = 0) const;
    i32 findOneOf(const char16_t* set, i32 start = 0) const;
    i32 indexOf(const String& other) const;
    char16_t charAt(i32 index) const;
    char16_t operator[](i32 index) const { return charAt(index); }
    void setCharAt(i32 index, char ch);
    void setCharAt(i32 index, char16_t unit);

    // Escapes
    String& addXmlEncoding();
    String& removeXmlEncoding();
    String& addJsonEncoding();
    String& escape(char16_t unit);

    bool isSingleByte() const;

    // The object behind the handle (null only after a move).
    I_String* get_Object() const { return mObject; }

  private:
    struct AdoptTag {};
    // Takes ownership of an object a string operation made.
    String(I_String* object, AdoptTag) : mObject(object) {}
    static I_StringFactory& Factory();
    I_String& Obj() const;

    mutable I_String* mObject = nullptr;
};

// Pascal strings: a length byte followed by the bytes.
void c2pstrcpy(const char* source, unsigned char* destination, u16 limit);
void p2cstrcpy(const unsigned char* source, char* destination, u16 limit);

// Case-sensitive compare when caseSensitive is set, else the object's case-insensitive one.
i16 StringCompare(const String& a, const String& b, bool caseSensitive);
i16 StringCompare(const String& a, const char16_t* text, int length, bool caseSensitive);

// The decimal digits of a count or an id, as messages and generated names write them.
inline String DecimalText(u64 value) {
    String text;
    text.addULLong(value);
    return text;
}

}  // namespace brik
