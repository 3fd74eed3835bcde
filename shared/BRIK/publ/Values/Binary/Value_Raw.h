// Binary values: a run of bytes in an owned buffer (FixedBinary, VarBinary, Picture, JSONB),
// also the base of variant and array values, which keep their stored forms in the same buffer.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Files/I_Location.h"
#include "Interfaces/I_Serializable.h"
#include "Strings/String.h"
#include "Values/Binary/I_ValueBinary.h"
#include "Values/I_Value.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_NoNumbers.h"
#include "Values/Value_Registry.h"

namespace brik {

class Value_Raw_imp : public I_Value, public I_ValueBinary, public I_Serializable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Value_Raw_imp)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_ValueBinary, ::brik::iid::I_ValueBinary)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    Value_Raw_imp() = default;
    Value_Raw_imp(u32 room, u32 extra);
    Value_Raw_imp(const char* begin, const char* end);
    Value_Raw_imp(const Value_Raw_imp& other);
    Value_Raw_imp& operator=(const Value_Raw_imp&) = delete;
    ~Value_Raw_imp() override;

    // Sizes
    u32 get_Allocated() const override { return static_cast<u32>(mRoomEnd - mStart); }
    bool put_Allocated(u32 bytes) override;
    u32 get_ByteLength() const override { return get_Length(); }
    void put_ByteLength(u32 bytes) override;
    u32 get_ByteLengthForIndex() const override;
    u32 get_Length() const override { return static_cast<u32>(mDataEnd - mStart); }
    virtual u32 put_Length(u32 bytes);
    u32 get_MaxChars() const override { return 0xFFFFFFFFu; }
    u32 get_StorageSize() const override { return get_Allocated() + mExtra; }
    const char* begin() const override { return mStart; }
    const char* end() const override { return mDataEnd; }

    // Identity and state
    VALUE_CATEGORY get_Category() const override { return vcBinary; }
    COMPARE_TYPE get_CompareType() const override { return BinaryCompare; }
    void put_CompareType(COMPARE_TYPE) override {}
    bool get_IsNullable() const override { return mNullable; }
    bool get_IsNull() const override { return mNullable && mNull; }
    void put_IsNull(bool isNull) override;
    bool get_IsRemote() const override { return mRemote; }
    void put_IsRemote(bool isRemote) override { mRemote = isRemote; }
    // The null flag itself, whatever the nullable flag says.
    bool get_NullFlag() const { return mNull; }
    u8 get_Extra() const { return mExtra; }

    void Assign(const I_Value& other) override;

    u32 CopyToIndex(void* key, bool swap) const override;
    void CopyFromIndex(const void* key, bool swap) override;
    int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const override;
    int CompareToIndexValue(const I_Value* value, const void* key, u32 length, bool swap) const override;
    int CompareIndexValues(const void* left, const void* right, bool swap) const override;
    int CompareOnlyValueTo(const char*) const override { return 0; }

    // Bytes, not characters, in every text form.
    char16_t* get_String(char16_t* buffer, int maxChars) const override;
    char* get_String(char* buffer, int maxChars) const override;
    String get_String(int maxChars = -1) const override;
    void put_String(const char* begin, const char* end = nullptr) override;
    void put_String(const char16_t* begin, const char16_t* end = nullptr) override;
    void put_String(const String& text) override;

    BRIK_VALUE_NO_NUMBERS()

    u32 get_BinaryRepresentationByteLength() const override { return get_Length() + 4; }
    void FromBinaryRepresentation(const char* data) override;
    void ToBinaryRepresentation(char* data) const override;

    void Init() override;
    void Increment() override;

    // I_ValueBinary
    u32 get_Data(u8* destination, u32 n) const override;
    void put_Data(const u8* source, u32 n) override;

    // I_Serializable
    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

  protected:
    // Frees the buffer; the value has no room afterwards.
    void FreeBuffer();
    // A new buffer of exactly n bytes (none when 0), length 0; the old one is freed.
    void AllocateExactly(u32 n);
    void CopyFlagsFrom(const Value_Raw_imp& other);
    // True when this value or the other is NULL; order then holds theirs (NULL first, equal when both).
    bool CompareNulls(const I_Value& other, int& order) const;
    // Orders two byte runs: empty first, then bytes, then shorter first.
    static int CompareBytes(const u8* a, u32 aLength, const u8* b, u32 bLength);

    char* mStart = nullptr;
    char* mRoomEnd = nullptr;
    char* mDataEnd = nullptr;
    bool mNullable = false;
    bool mNull = false;
    bool mRemote = false;
    u8 mExtra = 0;
};

template <class Traits, u32 kType>
class Value_Raw_T : public Value_Raw_imp {
  public:
    Value_Raw_T() = default;
    Value_Raw_T(u32 room, u32 extra) : Value_Raw_imp(room, extra) {}
    Value_Raw_T(const char* b, const char* e) : Value_Raw_imp(b, e) {}
    Value_Raw_T(const Value_Raw_T& other) = default;

    smart_ptr<I_Value> Clone(bool withValue = true) const override {
        Value_Raw_T* p = withValue ? new Value_Raw_T(*this) : new Value_Raw_T(get_Allocated(), mExtra);
        smart_ptr<I_Value> result(p);
        if (!withValue) p->put_IsNull(true);
        p->put_IsRemote(get_IsRemote());
        return result;
    }
    u32 get_Type() const override { return kType; }
    String get_TypeString(const char* const = nullptr) const override { return TypeCode2String(kType); }
    void put_ByteLength(u32 bytes) override {
        Value_Raw_imp::put_ByteLength(bytes);
        // A fixed binary keeps zeros after its data.
        if (kType == kTypeFixedBinary && mDataEnd < mRoomEnd)
            std::memset(mDataEnd, 0, static_cast<std::size_t>(mRoomEnd - mDataEnd));
    }
};

template <class Traits, u32 kType>
class Value_Raw_Null_T : public Value_Raw_T<Traits, kType> {
    using Base = Value_Raw_T<Traits, kType>;

  public:
    Value_Raw_Null_T() { this->mNullable = true; }
    Value_Raw_Null_T(u32 room, u32 extra) : Base(room, extra) { this->mNullable = true; }
    Value_Raw_Null_T(const Value_Raw_Null_T& other) = default;

    smart_ptr<I_Value> Clone(bool withValue = true) const override {
        Value_Raw_Null_T* p =
            withValue ? new Value_Raw_Null_T(*this) : new Value_Raw_Null_T(this->get_Allocated(), this->mExtra);
        smart_ptr<I_Value> result(p);
        if (!withValue) p->put_IsNull(true);
        p->put_IsRemote(this->get_IsRemote());
        return result;
    }
};

using Value_fixedbinary = Value_Raw_T<type_traits<unsigned char>, kTypeFixedBinary>;
using Value_varbinary = Value_Raw_T<type_traits<unsigned char>, kTypeVarBinary>;
using Value_picture = Value_Raw_T<type_traits<unsigned char>, kTypePicture>;
using Value_jsonb = Value_Raw_T<type_traits<unsigned char>, kTypeJSONB>;
using Value_fixedbinary_null = Value_Raw_Null_T<type_traits<unsigned char>, kTypeFixedBinary>;
using Value_varbinary_null = Value_Raw_Null_T<type_traits<unsigned char>, kTypeVarBinary>;
using Value_picture_null = Value_Raw_Null_T<type_traits<unsigned char>, kTypePicture>;
using Value_jsonb_null = Value_Raw_Null_T<type_traits<unsigned char>, kTypeJSONB>;

// A new non-nullable value of type 21, 22 or 25 holding the whole file; size gets its length.
smart_ptr<I_Value> Binary_FromFile_ToValue(smart_ptr<I_Disk_Location> file, u64& size);
smart_ptr<I_Value> Varbinary_FromFile_ToValue(smart_ptr<I_Disk_Location> file, u64& size);
smart_ptr<I_Value> Picture_FromFile_ToValue(smart_ptr<I_Disk_Location> file, u64& size);
// Hex dump of the file: "XX " per byte, a line feed after every 16th and after the last.
String Binary_FromFile_ToString(smart_ptr<I_Disk_Location> file);

}  // namespace brik

// Classes that add a second interface to a binary value keep its one reference count.
#define BRIK_RAW_REFCOUNT_FORWARD()                                                         \
  public:                                                                                   \
    ::brik::u32 AddRef() const override { return ::brik::Value_Raw_imp::AddRef(); }         \
    ::brik::u32 Release() const override { return ::brik::Value_Raw_imp::Release(); }       \
    ::brik::u32 get_RefsCount() const override { return ::brik::Value_Raw_imp::get_RefsCount(); }
