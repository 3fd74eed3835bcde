// Language settings of a database, table, field or thread: locale, collator and two encodings.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

class String;
struct I_Collator;
struct I_Converter;
struct I_Locale;

struct I_Localizable : public I_Unknown {
    virtual smart_ptr<I_Localizable> get_Parent() const = 0;
    // reset: drop every own setting first, so everything comes from the new parent.
    virtual void put_Parent(I_Localizable* parent, bool reset) = 0;

    virtual const char* get_LocaleName() const = 0;
    virtual void put_LocaleName(const String& name) = 0;
    virtual void put_LocaleName(const char* name) = 0;

    // -1 when there is no collator or it fails.
    virtual i32 get_CollationAttribute(i32 attribute) const = 0;
    virtual void put_CollationAttribute(i32 attribute, i32 value) = 0;

    // "UTF-16" when there is no converter.
    virtual String get_IOEncoding() const = 0;
    virtual void put_IOEncoding(const String& name) = 0;
    virtual void put_IOEncoding(const char* name) = 0;
    virtual String get_StorageEncoding() const = 0;
    virtual void put_StorageEncoding(const String& name) = 0;
    virtual void put_StorageEncoding(const char* name) = 0;

    virtual void UseParentCollationAttribute(i32 attribute) = 0;

    virtual bool get_HasOwnSettings() const = 0;
    virtual bool get_HasOwnLocale() const = 0;
    virtual bool get_HasOwnCollationAttributes() const = 0;
    virtual bool get_HasOwnCollationAttribute(i32 attribute) const = 0;
    virtual bool get_HasOwnStorageConverter() const = 0;
    virtual bool get_HasOwnIOConverter() const = 0;
    // Whether the object's stored data is in the other byte order.
    virtual bool get_NeedSwap() const = 0;

    // Borrowed objects, valid while the settings stay unchanged.
    virtual I_Locale* get_Locale() const = 0;
    virtual I_Collator* get_Collator() const = 0;
    virtual I_Converter* get_StorageConverter() const = 0;
    virtual I_Converter* get_IOConverter() const = 0;

    // Bytes -> UTF-16 with converter, else this object's I/O converter, else the calling thread's
    // system one. Answers the position after the last unit written (a zero unit follows when there
    // is room); on a conversion error, destination + capacity.
    virtual char16_t* ConvertToUTF16(const char* source, i32 length, char16_t* destination,
                                     i32 capacity, I_Converter* converter) = 0;
    // The reverse direction, by the same rules.
    virtual char* ConvertFromUTF16(const char16_t* source, i32 length, char* destination,
                                   i32 capacity, I_Converter* converter) = 0;

    virtual void AddChild(I_Localizable* child) = 0;
    virtual void RemoveChild(I_Localizable* child) = 0;

    // Hear of changes made to this object or passed down from a parent.
    virtual void OnLocaleChanged() = 0;
    virtual void OnStorageEncodingChanged() = 0;

    // The same conversions under the names the kernel's services use.
    char16_t* FromIOEncoding(const char* source, i32 length, char16_t* destination, i32 capacity,
                             I_Converter* converter) {
        return ConvertToUTF16(source, length, destination, capacity, converter);
    }
    char* ToIOEncoding(const char16_t* source, i32 length, char* destination, i32 capacity,
                       I_Converter* converter) {
        return ConvertFromUTF16(source, length, destination, capacity, converter);
    }
};

}  // namespace brik
