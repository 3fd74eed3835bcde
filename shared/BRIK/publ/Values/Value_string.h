// Text values: String/VarChar (fixed maximum length) and Text (room follows the content).
// Text is UTF-16 units (two-byte form) or, on the client side of a remote connection, bytes
// as they arrived (single-byte form).
#pragma once

#include "Base/I_Unknown.h"
#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Localization/I_Localizable.h"
#include "Values/I_Value.h"

namespace brik {

struct I_Converter;
struct I_Localizable;

class Value_string : public I_Value, public I_Serializable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Value_string)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    static constexpr u32 kMaxIndexBytes = 256;
    static constexpr u32 kIndexLengthPrefixBytes = 1;
    static constexpr u32 kMaxIndexDataBytes = 255;

    // No room; the system's shared localizable.
    Value_string();
    // Room for maxChars characters (maxChars * 2 + 2 bytes, zeroed). A null localizable means
    // the system's shared one; only the raw pointer is kept.
    Value_string(int maxChars, smart_ptr<I_Localizable> localizable, COMPARE_TYPE compareType = NatureCompare);
    Value_string(const Value_string& other);
    Value_string& operator=(const Value_string&) = delete;
    ~Value_string() override;

    smart_ptr<I_Value> Clone(bool withValue = true) const override;

    u32 get_Allocated() const override { return Room(); }
    bool put_Allocated(u32 bytes) override;
    u32 get_ByteLength() const override { return static_cast<u32>(mTextEnd - mStart); }
    void put_ByteLength(u32 bytes) override;
    u32 get_ByteLengthForIndex() const override;
    VALUE_CATEGORY get_Category() const override { return vcString; }
    bool get_IsNullable() const override { return false; }
    bool get_IsNull() const override { return false; }
    void put_IsNull(bool isNull) override;
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool isRemote) override { mIsRemote = isRemote; }
    u32 get_Length() const override;
    u32 get_MaxChars() const override { return Room() / 2 - 1; }
    u32 get_StorageSize() const override { return mIsSingleByte ? Room() - 1 : Room() - 2; }
    u32 get_Type() const override { return kTypeString; }
    String get_TypeString(const char* const = nullptr) const override;
    COMPARE_TYPE get_CompareType() const override { return mCompareType; }
    void put_CompareType(COMPARE_TYPE type) override { mCompareType = type; }
    const char* begin() const override { return mStart; }
    const char* end() const override { return mTextEnd; }

    void Assign(const I_Value& other) override;

    u32 CopyToIndex(void* key, bool swap) const override;
    void CopyFromIndex(const void* key, bool swap) override;
    int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const override;
    int CompareToIndexValue(const I_Value* value, const void* key, u32 limit, bool swap) const override;
    int CompareIndexValues(const void* left, const void* right, bool swap) const override;
    int CompareOnlyValueTo(const char*) const override { return 0; }

    char16_t* get_String(char16_t* buffer, int maxChars) const override;
    char* get_String(char* buffer, int maxChars) const override;
    String get_String(int maxChars = -1) const override;
    void put_String(const char* b, const char* e = nullptr) override;
    void put_String(const char16_t* b, const char16_t* e = nullptr) override;
    void put_String(const String& text) override;

    void put_Boolean(bool v) override;
    bool get_Boolean() const override;
    void put_Byte(u8 v) override;
    u8 get_Byte() const override;
    void put_Short(i16 v) override;
    i16 get_Short() const override;
    void put_UShort(u16 v) override;
    u16 get_UShort() const override;
    void put_Medium(i32 v) override;
    i32 get_Medium() const override;
    void put_Long(i32 v) override;
    i32 get_Long() const override;
    void put_ULong(u32 v) override;
    u32 get_ULong() const override;
    void put_LLong(i64 v) override;
    i64 get_LLong() const override;
    void put_ULLong(u64 v) override;
    u64 get_ULLong() const override;
    void put_Float(float v) override;
    float get_Float() const override;
    void put_Double(double v) override;
    double get_Double() const override;

    void SwapBytes(const void*, void*) const override {}
    void SwapBytes(void*) const override {}
    void SwapBytes() override {}

    u32 get_BinaryRepresentationByteLength() const override { return get_ByteLength() + 4; }
    void FromBinaryRepresentation(const char* data) override;
    void ToBinaryRepresentation(char* data) const override;

    void Init() override;
    void Increment() override;

    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

    // The three operations string values add.
    virtual char* get_String(char* buffer, int maxChars, I_Converter* converter) const;
    virtual void put_String(const char* b, const char* e, I_Converter* converter);
    // Writes the source's text converted to 8-bit text by the converter; takes its null state.
    virtual void DoAssignFromUTF16(const Value_string* source, I_Converter* converter);

    I_Localizable* get_Localizable() const { return mLocalizable; }
    void put_Localizable(I_Localizable* localizable) { mLocalizable = localizable; }
    bool get_IsSingleByte() const { return mIsSingleByte; }
    void put_IsSingleByte(bool singleByte) { mIsSingleByte = singleByte; }
    bool get_ConversionFlag() const { return mConversionFlag; }
    // Text end = the first zero from the start.
    void LocateEnd();
    // Index entries are kept in the storage encoding when it is not UTF-16.
    void SetupConversionFlag();

  protected:
    u32 Room() const { return static_cast<u32>(mRoomEnd - mStart); }
    // A zeroed room of n bytes and an empty text; does not free an earlier room.
    void Allocate(u32 bytes);
    void FreeRoom();
    // Grows the room to at least n bytes keeping the text.
    void GrowRoomKeep(u32 bytes);
    // Writes a terminating zero after the text when the room allows.
    void Terminate();
    virtual void DoAssign(const char16_t* b, const char16_t* e);
    virtual void DoAssign(const char* b, const char* e);
    void DoAssign(const I_Value& other);
    // Printed number text into the room, cut to the maximum length.
    void PutNumberText(const char* text, int length);
    // Longer first, then the bytes.
    int CompareBinary(const char* a, u32 aBytes, const char* b, u32 bBytes) const;
    int CompareNatural(const char16_t* a, u32 aUnits, const char16_t* b, u32 bUnits) const;
    I_Converter* IOConverter() const;
    void ReadClientSide(I_PacketRcv* packet);
    void ReadServerSide(I_PacketRcv* packet);
    void WriteClientSide(I_PacketSnd* packet) const;
    void WriteServerSide(I_PacketSnd* packet) const;
    // Room rule of the values whose room follows the text: a room smaller than the need or
    // more than twice it is replaced by exactly the need (the text is dropped).
    void ApplyRoomRule(u32 needBytes);

    char* mStart = nullptr;
    char* mRoomEnd = nullptr;
    char* mTextEnd = nullptr;
    I_Localizable* mLocalizable = nullptr;
    bool mIsRemote = false;
    bool mIsSingleByte = false;
    bool mConversionFlag = false;
    COMPARE_TYPE mCompareType = NatureCompare;
};

class Value_string_null : public Value_string {
  public:
    Value_string_null() = default;
    Value_string_null(int maxChars, smart_ptr<I_Localizable> localizable,
                      COMPARE_TYPE compareType = NatureCompare);
    Value_string_null(const Value_string_null& other);

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return mIsNull; }
    void put_IsNull(bool isNull) override;
    int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const override;

  protected:
    bool mIsNull = true;
};

class Value_text_null : public Value_string_null {
  public:
    Value_text_null() = default;
    // Room for 128 characters.
    explicit Value_text_null(smart_ptr<I_Localizable> localizable);
    Value_text_null(const Value_text_null& other) = default;

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
    u32 get_Type() const override { return kTypeText; }

    using Value_string::put_String;
    void put_String(const char16_t* b, const char16_t* e = nullptr) override;
    void put_String(const char* b, const char* e, I_Converter* converter) override;
    void Assign(const I_Value& other) override;
    void DoAssignFromUTF16(const Value_string* source, I_Converter* converter) override;

    void put_Boolean(bool v) override;
    void put_Byte(u8 v) override;
    void put_Short(i16 v) override;
    void put_UShort(u16 v) override;
    void put_Medium(i32 v) override;
    void put_Long(i32 v) override;
    void put_ULong(u32 v) override;
    void put_LLong(i64 v) override;
    void put_ULLong(u64 v) override;
    void put_Float(float v) override;
    void put_Double(double v) override;

    void Resize(u32 bytes) { ApplyRoomRule(bytes); }
    void ResizeChars(int chars) { ApplyRoomRule(static_cast<u32>(chars) * 2 + 2); }

  protected:
    void DoAssign(const char16_t* b, const char16_t* e) override;
    void DoAssign(const char* b, const char* e) override;
};

// Factories of the registry for the text kinds.
I_Value* CreateValueString(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueVarChar(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueText(bool nullable, void* arg1, void* arg2);

}  // namespace brik
