// Hexadecimal literals: the text as written and the bytes it stands for (fixed binary, variable
// binary, BLOB and picture data). Their numbers read the text as an unsigned 32-bit hexadecimal
// number; their String form carries the bytes two to a unit.
#pragma once

#include <memory>
#include <string>

#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Values/I_Value.h"

namespace brik {

class ENode_HexStr : public ENode_Const {
  public:
    explicit ENode_HexStr(std::string hexText);
    ENode_HexStr(const ENode_HexStr& other);

    smart_ptr<I_Node> Clone() const override;
    // A constant text keeps its length once measured, also after preparation.
    void CalcLengthClass() override { mLengthClass = kLength_Fixed; }

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    // Borrowed; valid while the node lives.
    const u8* get_Bytes() override;
    // Whole units only: an odd last byte is dropped.
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<I_Value> get_Value() override;
    void DumpValue(I_OStream& out) const override;

    u32 get_DataLength() const { return mDataLength; }
    const std::string& get_HexText() const { return mHexText; }

  protected:
    ENode_HexStr(std::string hexText, u32 valueType);
    virtual const char* get_DumpLabel() const { return "ENode_HexStr( '"; }
    // An empty nullable value of the class's binary type.
    virtual smart_ptr<I_Value> NewValue() const;

    std::string mHexText;
    std::unique_ptr<u8[]> mData;
    u32 mDataLength = 0;
};

#define BRIK_HEX_CONST_CLASS(Name, TypeCode, Label)                                                \
    class Name : public ENode_HexStr {                                                             \
      public:                                                                                      \
        explicit Name(std::string hexText) : ENode_HexStr(std::move(hexText), TypeCode) {}         \
        Name(const Name& other) = default;                                                         \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); }    \
                                                                                                   \
      protected:                                                                                   \
        const char* get_DumpLabel() const override { return Label; }                               \
        smart_ptr<I_Value> NewValue() const override;                                              \
    };

BRIK_HEX_CONST_CLASS(ENode_FixedBinary, kTypeFixedBinary, "ENode_FixedBinary( '")
BRIK_HEX_CONST_CLASS(ENode_VarBinary, kTypeVarBinary, "ENode_VarBinary( '")
BRIK_HEX_CONST_CLASS(ENode_Blob, kTypeBLOB, "ENode_Blob( '")
BRIK_HEX_CONST_CLASS(ENode_BlobPicture, kTypePicture, "ENode_BlobPicture( '")

#undef BRIK_HEX_CONST_CLASS

namespace internal {
// The text as the C library's unsigned conversion in base 16 reads it into 32 bits: white space,
// a sign, "0x", then digits; 0 without digits, 4294967295 on overflow, a minus negates.
u32 ReadHexNumber(const char* text, size_t length);
}  // namespace internal

}  // namespace brik
