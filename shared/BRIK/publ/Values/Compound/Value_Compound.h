// Compound values: a row of parts handled as one value (keys of compound indexes).
#pragma once

#include <vector>

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/InterfaceIds.h"
#include "Values/I_Value.h"
#include "Values/Value_NoNumbers.h"
#include "Values/Value_Registry.h"

namespace brik {

using ValueParts = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

struct I_ValueCompound : public I_Unknown {
    virtual bool get_IsVariableLength() const = 0;
    virtual I_Value* get_SubValue(u16 index) = 0;
    virtual const I_Value* get_SubValue(u16 index) const = 0;
    virtual u32 get_SubValueCount() const = 0;
    virtual u32 get_EffectiveSubValueCount() const = 0;
    virtual void put_EffectiveValueCount(u32 count) = 0;
    virtual smart_ptr<ValueParts> get_SubValues() const = 0;
};

class Value_Compound : public I_Value, public I_ValueCompound, public I_Serializable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Value_Compound)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_ValueCompound, ::brik::iid::I_ValueCompound)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Fresh parts of the given parts' types and sizes, without their content.
    explicit Value_Compound(smart_ptr<ValueParts> parts);
    Value_Compound(const Value_Compound& other);
    Value_Compound& operator=(const Value_Compound&) = delete;

    smart_ptr<I_Value> Clone(bool withValue = true) const override;

    // I_ValueCompound
    bool get_IsVariableLength() const override { return mVariable; }
    I_Value* get_SubValue(u16 index) override;
    const I_Value* get_SubValue(u16 index) const override;
    u32 get_SubValueCount() const override { return mParts->get_Count(); }
    u32 get_EffectiveSubValueCount() const override { return mEffective; }
    void put_EffectiveValueCount(u32 count) override { mEffective = count; }
    smart_ptr<ValueParts> get_SubValues() const override { return mParts; }

    u32 get_Allocated() const override;
    bool put_Allocated(u32) override { return false; }
    u32 get_ByteLength() const override;
    void put_ByteLength(u32) override {}
    u32 get_ByteLengthForIndex() const override;
    VALUE_CATEGORY get_Category() const override { return vcCompound; }
    bool get_IsNullable() const override;
    bool get_IsNull() const override;
    void put_IsNull(bool isNull) override;
    bool get_IsRemote() const override;
    void put_IsRemote(bool) override {}
    u32 get_Length() const override { return 0; }
    u32 get_MaxChars() const override { return 0; }
    u32 get_StorageSize() const override { return 0; }
    u32 get_Type() const override { return kTypeCompound; }
    String get_TypeString(const char* const = nullptr) const override;
    COMPARE_TYPE get_CompareType() const override { return BinaryCompare; }
    void put_CompareType(COMPARE_TYPE) override {}
    const char* begin() const override { return nullptr; }
    const char* end() const override { return nullptr; }

    void Assign(const I_Value& other) override;

    u32 CopyToIndex(void* key, bool swap) const override;
    void CopyFromIndex(const void* key, bool swap) override;
    int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const override;
    int CompareToIndexValue(const I_Value* value, const void* key, u32 count, bool swap) const override;
    int CompareIndexValues(const void* left, const void* right, bool swap) const override;
    int CompareOnlyValueTo(const char*) const override { return 0; }

    char16_t* get_String(char16_t*, int) const override { return nullptr; }
    char* get_String(char*, int) const override { return nullptr; }
    String get_String(int = -1) const override;
    void put_String(const char*, const char* = nullptr) override {}
    void put_String(const char16_t*, const char16_t* = nullptr) override {}
    void put_String(const String&) override {}

    BRIK_VALUE_NO_NUMBERS()

    u32 get_BinaryRepresentationByteLength() const override { return 0; }
    void FromBinaryRepresentation(const char*) override;
    void ToBinaryRepresentation(char*) const override;

    void Init() override {}
    void Increment() override {}

    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

    // Index size of one part: its storage size for fixed-size kinds, 0 for variable ones.
    static u32 CalcSizeOfSubValue(const I_Value& part);

  private:
    Value_Compound() : mParts(new ValueParts()) {}
    void InitWithArray(const ValueParts* parts, bool withData);
    u32 IndexPrefixLen() const { return mVariable ? 2 : 0; }
    // Where an index image ends: after its length word (read byte-reversed when swap is set, as
    // index pages of the other byte order hold it), or after the fixed parts.
    const u8* ImageEnd(const u8* image, bool swap) const;
    // Bytes of part i's image at pos, read from the image itself; a part running past end raises
    // xIndexError 0x83502 (a damaged index page).
    u32 PartImageBytes(u32 i, const u8* pos, const u8* end, bool swap) const;
    // The other compound's parts, or a failure for a value that is no compound.
    static const I_ValueCompound& AsCompound(const I_Value& other);

    smart_ptr<ValueParts> mParts;
    std::vector<u32> mSizes;
    bool mVariable = false;
    u32 mFixedBytes = 0;  // the fixed parts' sizes together
    u32 mEffective = 0;
};

// A new compound built from the parts.
I_Value* CreateValueCompound(smart_ptr<ValueParts> parts);

}  // namespace brik
