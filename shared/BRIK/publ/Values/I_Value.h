// The typed value: one value of one of the system's value types, behind one interface.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Serializable.h"

namespace brik {

class String;

// Value type codes; the stored and wire number of every kind.
enum VALUE_TYPE : u32 {
    kTypeEmpty = 0,
    kTypeEnum = 1,
    kTypeBoolean = 2,
    kTypeByte = 3,
    kTypeShort = 4,
    kTypeUShort = 5,
    kTypeMedium = 6,
    kTypeUMedium = 7,
    kTypeLong = 8,
    kTypeULong = 9,
    kTypeLLong = 10,
    kTypeULLong = 11,
    kTypeFloat = 12,
    kTypeDouble = 13,
    kTypeLDouble = 14,
    kTypeDecimal = 15,
    kTypeDate = 16,
    kTypeTime = 17,
    kTypeDateTime = 18,
    kTypeString = 19,
    kTypeVarChar = 20,
    kTypeFixedBinary = 21,
    kTypeVarBinary = 22,
    kTypeBLOB = 23,
    kTypeText = 24,
    kTypePicture = 25,
    kTypeSound = 26,
    kTypeMovie = 27,
    kTypeRecID = 28,
    kTypeOID = 29,
    kTypeObjectPtr = 30,
    kTypeObjectsPtr = 31,
    kTypeTimeStamp = 32,
    kTypeEnum8 = 33,
    kTypeEnum16 = 34,
    kTypeSerial32 = 35,
    kTypeSerial64 = 36,
    kTypeMoney = 37,
    kTypeVariant = 38,
    kTypeArray = 39,
    kTypeJSON = 40,
    kTypeJSONB = 41,
    kTypeCompound = 99,
    kTypeUserDefined = 100
};

enum VALUE_CATEGORY : u32 {
    vcUndefined = 0,
    vcInteger = 1,
    vcUInteger = 2,
    vcReal = 3,
    vcString = 4,
    vcDate = 5,
    vcTime = 6,
    vcDateTime = 7,
    vcBinary = 8,
    vcEnum = 9,
    vcCompound = 10,
    vcMoney = 11,
    vcVariant = 12,
    vcArray = 13
};

// How strings order: by the collation of their locale, or by bytes.
enum COMPARE_TYPE : u32 { NatureCompare = 0, BinaryCompare = 1 };

struct I_Value : public I_Unknown {
    virtual smart_ptr<I_Value> Clone(bool withValue = true) const = 0;

    virtual u32 get_Allocated() const = 0;
    virtual bool put_Allocated(u32 bytes) = 0;
    virtual u32 get_ByteLength() const = 0;
    virtual void put_ByteLength(u32 bytes) = 0;
    virtual u32 get_ByteLengthForIndex() const = 0;
    virtual VALUE_CATEGORY get_Category() const = 0;
    virtual bool get_IsNullable() const = 0;
    virtual bool get_IsNull() const = 0;
    virtual void put_IsNull(bool isNull) = 0;
    virtual bool get_IsRemote() const = 0;
    virtual void put_IsRemote(bool isRemote) = 0;
    virtual u32 get_Length() const = 0;
    virtual u32 get_MaxChars() const = 0;
    virtual u32 get_StorageSize() const = 0;
    virtual u32 get_Type() const = 0;
    virtual String get_TypeString(const char* const unused = nullptr) const = 0;
    virtual COMPARE_TYPE get_CompareType() const = 0;
    virtual void put_CompareType(COMPARE_TYPE type) = 0;
    virtual const char* begin() const = 0;
    virtual const char* end() const = 0;

    virtual void Assign(const I_Value& other) = 0;

    virtual u32 CopyToIndex(void* key, bool swap) const = 0;
    virtual void CopyFromIndex(const void* key, bool swap) = 0;
    virtual int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const = 0;
    virtual int CompareToIndexValue(const I_Value* value, const void* key, u32 length,
                                    bool swap) const = 0;
    virtual int CompareIndexValues(const void* left, const void* right, bool swap) const = 0;
    virtual int CompareOnlyValueTo(const char* raw) const = 0;

    // Text out: at most maxChars characters and a zero; answers the zero's address.
    virtual char16_t* get_String(char16_t* buffer, int maxChars) const = 0;
    virtual char* get_String(char* buffer, int maxChars) const = 0;
    virtual String get_String(int maxChars = -1) const = 0;
    // Text in: a null end means zero-terminated text.
    virtual void put_String(const char* begin, const char* end = nullptr) = 0;
    virtual void put_String(const char16_t* begin, const char16_t* end = nullptr) = 0;
    virtual void put_String(const String& text) = 0;

    virtual void put_Boolean(bool v) = 0;
    virtual bool get_Boolean() const = 0;
    virtual void put_Byte(u8 v) = 0;
    virtual u8 get_Byte() const = 0;
    virtual void put_Short(i16 v) = 0;
    virtual i16 get_Short() const = 0;
    virtual void put_UShort(u16 v) = 0;
    virtual u16 get_UShort() const = 0;
    virtual void put_Medium(i32 v) = 0;
    virtual i32 get_Medium() const = 0;
    virtual void put_Long(i32 v) = 0;
    virtual i32 get_Long() const = 0;
    virtual void put_ULong(u32 v) = 0;
    virtual u32 get_ULong() const = 0;
    virtual void put_LLong(i64 v) = 0;
    virtual i64 get_LLong() const = 0;
    virtual void put_ULLong(u64 v) = 0;
    virtual u64 get_ULLong() const = 0;
    virtual void put_Float(float v) = 0;
    virtual float get_Float() const = 0;
    virtual void put_Double(double v) = 0;
    virtual double get_Double() const = 0;

    virtual void SwapBytes(const void* from, void* to) const = 0;
    virtual void SwapBytes(void* at) const = 0;
    virtual void SwapBytes() = 0;

    // Memory image of the content, little-endian (what records, variants and arrays keep).
    virtual u32 get_BinaryRepresentationByteLength() const = 0;
    virtual void FromBinaryRepresentation(const char* data) = 0;
    virtual void ToBinaryRepresentation(char* data) const = 0;

    // Test counters: Init sets the first value, Increment advances it.
    virtual void Init() = 0;
    virtual void Increment() = 0;
};

using I_Value_Ptr = smart_ptr<I_Value>;

}  // namespace brik
