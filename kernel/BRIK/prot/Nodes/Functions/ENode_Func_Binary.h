// Functions that treat a value as bytes or make codes: STR_ENCODE/STR_DECODE (Blowfish with a
// password), MD5 and MURMURHASH, TOBIN/FROMBIN, RAWTOHEX, HEX, BINARY_LEFT, BINARY_LENGTH, UUID.
// The byte view of a text is its UTF-16 units, low byte first; its 8-bit form is the default
// converter's, hashed whole.
#pragma once

#include <string>

#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_String.h"
#include "Services/Uuid/Uuid.h"
#include "System/MurMurHash.h"

namespace brik {

struct I_FldBlob;

// The 8-bit form of a text through the default converter, every byte of it.
std::string EightBitForm(const String& text);

#define BRIK_BINARY_CLASS_BEGIN(Name, Base)                                                     \
    class Name : public Base {                                                                  \
      public:                                                                                   \
        Name();                                                                                 \
        Name(const Name& other) = default;                                                      \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); } \
        String get_String(REC_ID record, i32 maxChars) override;                                \
        using ENode_Func_String::get_String;

#define BRIK_BINARY_CLASS_END() };

// STR_ENCODE and STR_DECODE: the key is the first N bytes of the password's byte view (N its length
// in characters); only whole 8-byte blocks of the first L bytes of Str (L its length) change. Values
// already stored rely on this form.
class ENode_Func_Coder : public ENode_Func_String {
  public:
    explicit ENode_Func_Coder(bool decode);
    ENode_Func_Coder(const ENode_Func_Coder& other) = default;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;

  private:
    bool mDecode;
};

class ENode_Func_Encode : public ENode_Func_Coder {
  public:
    ENode_Func_Encode() : ENode_Func_Coder(false) {}
    ENode_Func_Encode(const ENode_Func_Encode& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Encode(*this)); }
};

class ENode_Func_Decode : public ENode_Func_Coder {
  public:
    ENode_Func_Decode() : ENode_Func_Coder(true) {}
    ENode_Func_Decode(const ENode_Func_Decode& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Decode(*this)); }
};

// 32 lower-case hex digits of the digest of the whole 8-bit form.
BRIK_BINARY_CLASS_BEGIN(ENode_Func_MD5, ENode_Func_String)
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
BRIK_BINARY_CLASS_END()

// MurmurHash2A (seed 0) of the whole 8-bit form: unsigned as 64 bits, the same bits signed as 32.
class ENode_Func_MurMurHash : public ENode_Func_Int {
  public:
    ENode_Func_MurMurHash();
    ENode_Func_MurMurHash(const ENode_Func_MurMurHash& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_MurMurHash(*this)); }
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;

  private:
    MurMurHash mHash;
};

// TOBIN: 16 binary digits per character (most significant bit first, bytes low first); NULL unless
// the length is a multiple of 16. FROMBIN the inverse, also of a binary value's bytes.
BRIK_BINARY_CLASS_BEGIN(ENode_Func_ToBin, ENode_Func_String)
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
BRIK_BINARY_CLASS_END()

BRIK_BINARY_CLASS_BEGIN(ENode_Func_FromBin, ENode_Func_String)
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
BRIK_BINARY_CLASS_END()

// Two upper-case digits per byte: of a binary value's bytes, or 4 per character (low byte first).
BRIK_BINARY_CLASS_BEGIN(ENode_Func_RAWTOHEX, ENode_Func_String)
    // Whole digit pairs only.
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
BRIK_BINARY_CLASS_END()

// "0x" and the upper-case digits of the 64-bit two's-complement value.
BRIK_BINARY_CLASS_BEGIN(ENode_Func_HEX, ENode_Func_String)
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
BRIK_BINARY_CLASS_END()

// The first Len bytes of the data as hex pairs; a negative Len gives the empty text.
class ENode_Func_BinaryLeft : public ENode_Func_String {
  public:
    ENode_Func_BinaryLeft();
    // The field is taken again at binding.
    ENode_Func_BinaryLeft(const ENode_Func_BinaryLeft& other) : I_Unknown(), ENode_Func_String(other) {}
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_BinaryLeft(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    i32 get_SpecialTag() override { return kTag_Left; }
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    // Borrowed: the field of a field-reference argument (the argument holds it) and its BLOB face.
    I_Field* mDataField = nullptr;
    I_FldBlob* mBlob = nullptr;
};

// The size in bytes: 8 for integers, doubles and date-times, 4 for dates, times and enumerations,
// else the byte length of the value (a BLOB field's stored size).
class ENode_Func_BinaryLength : public ENode_Func_Int {
  public:
    ENode_Func_BinaryLength();
    ENode_Func_BinaryLength(const ENode_Func_BinaryLength& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_BinaryLength(*this)); }
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
};

// A new identifier at every reading (level 1: never folded).
class ENode_Func_UUID : public ENode_Func_String {
  public:
    ENode_Func_UUID();
    ENode_Func_UUID(const ENode_Func_UUID& other) : I_Unknown(), ENode_Func_String(other) {}
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_UUID(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    i32 get_Level() override { return kVolatile; }
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;

  private:
    UUID mGenerator;
};

#undef BRIK_BINARY_CLASS_BEGIN
#undef BRIK_BINARY_CLASS_END

// STR_ENCODE, STR_DECODE, MD5, MURMURHASH, TOBIN, FROMBIN, RAWTOHEX, HEX, BINARY_LEFT, BINARY_LENGTH,
// UUID.
void RegisterBinaryFunctions(FunctionRegistry& registry);

}  // namespace brik
