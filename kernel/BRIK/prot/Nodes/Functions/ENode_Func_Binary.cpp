#include "Nodes/Functions/ENode_Func_Binary.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "BlockEncryptor/Encryptor.h"
#include "Codecs/MD5.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_FldBlob.h"
#include "Records/EncryptionKey.h"
#include "Services/Strings/SystemText.h"
#include "Nodes/Expressions/Utilities/ValueUtilities.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

using func_kit::Units;
u32 LengthOf(const String& text) { return static_cast<u32>(std::max(text.length(), 0)); }

u32 Saturated(u64 units) { return static_cast<u32>(std::min<u64>(units, kMaxBuiltTextUnits)); }

// Memory form of a text: every unit low byte first.
std::vector<u8> ByteView(const String& text) {
    const u32 n = LengthOf(text);
    const char16_t* units = Units(text);
    std::vector<u8> bytes(2 * static_cast<size_t>(n));
    for (u32 i = 0; i < n; ++i) {
        bytes[2 * i] = static_cast<u8>(units[i] & 0xFFu);
        bytes[2 * i + 1] = static_cast<u8>(units[i] >> 8);
    }
    return bytes;
}

String FromByteView(const std::vector<u8>& bytes) {
    const size_t n = bytes.size() / 2;
    if (n == 0) return String();
    String text;
    char16_t* out = text.getBuffer(static_cast<i32>(n + 1));
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(bytes[2 * i] | static_cast<u32>(bytes[2 * i + 1]) << 8);
    out[n] = 0;
    text.releaseBuffer(static_cast<i32>(n));
    return text;
}

// The bytes a function reads from its argument: a binary value's own bytes (its byte length, never
// the argument's maximum), else the text's byte view. False for NULL.
bool ReadBytes(I_ENode& node, REC_ID record, std::vector<u8>& bytes) {
    if (node.get_Bytes()) {
        smart_ptr<I_Value> value = MakeValueFromNode(&node, record);
        if (node.get_IsNull() || !value || value->get_IsNull()) return false;
        const char* data = value->begin();
        const u32 length = data ? value->get_ByteLength() : 0;
        bytes.assign(reinterpret_cast<const u8*>(data), reinterpret_cast<const u8*>(data) + length);
        return true;
    }
    const String text = node.get_String(record, -1);
    if (node.get_IsNull()) return false;
    bytes = ByteView(text);
    return true;
}

// Pairs of digits for at most maxChars units (-1: all).
String HexPairs(const u8* data, size_t count, i32 maxChars) {
    if (maxChars >= 0) count = std::min(count, static_cast<size_t>(maxChars) / 2 + 1);
    if (count == 0) return String();
    String text;
    char16_t* out = text.getBuffer(static_cast<i32>(2 * count + 1));
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = static_cast<char16_t>(kUpperDigits[data[i] >> 4]);
        out[2 * i + 1] = static_cast<char16_t>(kUpperDigits[data[i] & 0xF]);
    }
    out[2 * count] = 0;
    text.releaseBuffer(static_cast<i32>(2 * count));
    return CutText(std::move(text), maxChars);
}

bool IsBlobType(u32 type) {
    return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
}

// The field a field-reference node reads; null for any other node.
I_Field* ReferencedField(I_ENode* node) {
    if (!node || node->get_Kind() != kNode_Field) return nullptr;
    return node->get_SingleField();
}

}  // namespace

std::string EightBitForm(const String& text) {
    if (text.isEmpty()) return std::string();
    return internal::EncodeUnits(text.c_str(), text.length(), nullptr);
}

// ---- STR_ENCODE, STR_DECODE

ENode_Func_Coder::ENode_Func_Coder(bool decode) : mDecode(decode) {
    if (decode) {
        Describe(*this, "DECODE", kTwoArgs, "Str, Password", "Returns decoded Str with Password.");
    } else {
        Describe(*this, "ENCODE", kTwoArgs, "Str, Password", "Returns Str encoded with Password using BlowFish algorithm.");
    }
}

String ENode_Func_Coder::get_String(REC_ID record, i32 maxChars) {
    String text = ReadArg(0, record, maxChars);
    if (mIsNull) return String();
    const String password = ReadArg(1, record, -1);
    if (mIsNull) return String();
    // N bytes of the byte view for N characters: the stored values depend on this key.
    const std::vector<u8> passwordBytes = ByteView(password);
    const u32 keyLength = LengthOf(password);
    if (keyLength == 0) {
        mIsNull = true;
        return String();
    }
    smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(passwordBytes.data(), keyLength));
    smart_ptr<I_Encryptor> coder(CreateEncryptor(kEncryptorBlowfish, key,
                                                 mDecode ? I_Encryptor::kDecrypt : I_Encryptor::kEncrypt));
    if (!coder) {
        mIsNull = true;
        return String();
    }
    std::vector<u8> bytes = ByteView(text);
    // Only the first L bytes (L the length in characters), whole blocks of them.
    coder->EncryptBuffer(reinterpret_cast<char*>(bytes.data()), LengthOf(text));
    return FromByteView(bytes);
}

void ENode_Func_Coder::CalcLengthClass() { TakeFirstLengthClass(); }
u32 ENode_Func_Coder::CalcStringLength(REC_ID record) { return mArgCount ? Arg(0)->get_StringLength(record) : 0; }

// ---- MD5

ENode_Func_MD5::ENode_Func_MD5() { Describe(*this, "MD5", kOneArg, "Str", "Returns MD-hash of Str."); }

String ENode_Func_MD5::get_String(REC_ID record, i32 maxChars) {
    const String text = ReadArg(0, record, -1);
    if (mIsNull) return String();
    // The whole 8-bit form: a non-ASCII character takes more bytes than units.
    const std::string bytes = EightBitForm(text);
    unsigned char digest[16];
    GetMD5OfBytes(bytes.data(), bytes.size(), digest);
    char16_t hex[32];
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = static_cast<char16_t>(kLowerDigits[digest[i] >> 4]);
        hex[2 * i + 1] = static_cast<char16_t>(kLowerDigits[digest[i] & 0xF]);
    }
    return CutText(String(hex, 32), maxChars);
}

void ENode_Func_MD5::CalcLengthClass() { mLengthClass = kLength_Fixed; }
u32 ENode_Func_MD5::CalcStringLength(REC_ID) { return 32; }

// ---- MURMURHASH

ENode_Func_MurMurHash::ENode_Func_MurMurHash() {
    Describe(*this, "MurMurHash", kOneArg, "Str", "Returns the MurMurHash of the string str.", kFuncCat_Numeric);
}

i64 ENode_Func_MurMurHash::get_LLong(REC_ID record) {
    I_ENode* node = Arg(0);
    const String text = node->get_String(record, -1);
    mIsNull = node->get_IsNull();
    if (mIsNull) return 0;
    const std::string bytes = EightBitForm(text);
    const u8* data = reinterpret_cast<const u8*>(bytes.data());
    size_t left = bytes.size();
    // Add takes an int: long forms go in chunks (the hash is incremental).
    constexpr size_t kChunk = 1u << 30;
    while (left > 0) {
        const size_t n = std::min(left, kChunk);
        mHash.Add(data, static_cast<int>(n));
        data += n;
        left -= n;
    }
    return static_cast<i64>(mHash.Calculate());
}

i32 ENode_Func_MurMurHash::get_Long(REC_ID record) {
    return static_cast<i32>(static_cast<u32>(get_LLong(record)));
}

// ---- TOBIN, FROMBIN

ENode_Func_ToBin::ENode_Func_ToBin() {
    Describe(*this, "ToBin", kOneArg, "Str", "Returns binary data from '011010100' representation.");
}

String ENode_Func_ToBin::get_String(REC_ID record, i32 maxChars) {
    const String text = ReadArg(0, record, -1);
    if (mIsNull) return String();
    const u32 length = LengthOf(text);
    if (length % 16 != 0) {
        mIsNull = true;
        return String();
    }
    const char16_t* digits = Units(text);
    std::vector<u8> bytes(length / 8);
    for (u32 i = 0; i < length / 8; ++i) {
        u32 byte = 0;
        for (u32 bit = 0; bit < 8; ++bit) byte = byte << 1 | (digits[8 * i + bit] == u'1' ? 1u : 0u);
        bytes[i] = static_cast<u8>(byte);
    }
    return CutText(FromByteView(bytes), maxChars);
}

void ENode_Func_ToBin::CalcLengthClass() { TakeFirstLengthClass(); }
u32 ENode_Func_ToBin::CalcStringLength(REC_ID record) { return mArgCount ? Arg(0)->get_StringLength(record) / 16 : 0; }

ENode_Func_FromBin::ENode_Func_FromBin() {
    Describe(*this, "FromBin", kOneArg, "Str", "Returns '011010100' representation of binary data.");
}

String ENode_Func_FromBin::get_String(REC_ID record, i32 maxChars) {
    std::vector<u8> bytes;
    mIsNull = !ReadBytes(*Arg(0), record, bytes);
    if (mIsNull) return String();
    size_t count = bytes.size();
    // Only the bytes the limit can show are written out.
    if (maxChars >= 0) count = std::min(count, (static_cast<size_t>(maxChars) + 7) / 8);
    CheckBuiltLength(8 * static_cast<u64>(count), maxChars, "1");
    if (count == 0) return String();
    String text;
    char16_t* out = text.getBuffer(static_cast<i32>(8 * count + 1));
    for (size_t i = 0; i < count; ++i)
        for (u32 bit = 0; bit < 8; ++bit) out[8 * i + bit] = ((static_cast<u32>(bytes[i]) >> (7 - bit)) & 1u) ? u'1' : u'0';
    out[8 * count] = 0;
    text.releaseBuffer(static_cast<i32>(8 * count));
    return CutText(std::move(text), maxChars);
}

void ENode_Func_FromBin::CalcLengthClass() { TakeFirstLengthClass(); }
u32 ENode_Func_FromBin::CalcStringLength(REC_ID record) {
    return Saturated(16 * static_cast<u64>(mArgCount ? Arg(0)->get_StringLength(record) : 0));
}

// ---- RAWTOHEX, HEX

ENode_Func_RAWTOHEX::ENode_Func_RAWTOHEX() {
    Describe(*this, "RAWTOHEX", kOneArg, "Str",
             "Returns the string representing the string str in the HEX form (LE byte order).");
}

String ENode_Func_RAWTOHEX::get_String(REC_ID record, i32 maxChars) {
    std::vector<u8> bytes;
    mIsNull = !ReadBytes(*Arg(0), record, bytes);
    if (mIsNull) return String();
    CheckBuiltLength(2 * static_cast<u64>(bytes.size()), maxChars, "1");
    return HexPairs(bytes.data(), bytes.size(), maxChars);
}

char16_t* ENode_Func_RAWTOHEX::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return ENode_Func_String::get_String(record, buffer, maxChars & ~1u);
}

void ENode_Func_RAWTOHEX::CalcLengthClass() { TakeFirstLengthClass(); }
u32 ENode_Func_RAWTOHEX::CalcStringLength(REC_ID record) {
    return Saturated(4 * static_cast<u64>(mArgCount ? Arg(0)->get_StringLength(record) : 0));
}

ENode_Func_HEX::ENode_Func_HEX() {
    Describe(*this, "HEX", kOneArg, "Number", "Returns string representation of hex number.");
}

String ENode_Func_HEX::get_String(REC_ID record, i32 maxChars) {
    I_ENode* node = Arg(0);
    const i64 value = node->get_LLong(record);
    mIsNull = node->get_IsNull();
    if (mIsNull) return String();
    String text;
    text.setLLongAsHex(value);
    return CutText(std::move(text), maxChars);
}

void ENode_Func_HEX::CalcLengthClass() { mLengthClass = kLength_Variable; }
u32 ENode_Func_HEX::CalcStringLength(REC_ID) { return 18; }

// ---- BINARY_LEFT

ENode_Func_BinaryLeft::ENode_Func_BinaryLeft() {
    Describe(*this, "BINARY_LEFT", kTwoArgs, "data, Len", "Returns the leftmost len bytes from the data in the HEX form.");
}

smart_ptr<I_ENode> ENode_Func_BinaryLeft::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mDataField = ReferencedField(Arg(0));
    mBlob = mDataField && IsBlobType(mDataField->get_Type())
                ? QueryInterfaceAs<I_FldBlob>(mDataField, iid::I_FldBlob)
                : nullptr;
    return nullptr;
}

String ENode_Func_BinaryLeft::get_String(REC_ID record, i32 maxChars) {
    const i32 wanted = ReadArgLong(1, record);
    if (mIsNull) return String();
    if (wanted < 0) return String();
    const size_t n = static_cast<size_t>(wanted);
    std::vector<u8> bytes;
    if (mDataField) {
        Arg(0)->ReadRecord(record);
        smart_ptr<I_Value> value = mDataField->get_Value();
        mIsNull = !value || value->get_IsNull();
        if (mIsNull) return String();
        if (mBlob) {
            bytes.resize(std::min<size_t>(n, mBlob->get_DataSize()));
            const u32 got = bytes.empty() ? 0 : mBlob->ReadData(reinterpret_cast<char*>(bytes.data()),
                                                                 static_cast<u32>(bytes.size()));
            bytes.resize(std::min<size_t>(got, bytes.size()));
        } else {
            const char* data = value->begin();
            const size_t length = data ? std::min<size_t>(n, value->get_ByteLength()) : 0;
            bytes.assign(reinterpret_cast<const u8*>(data), reinterpret_cast<const u8*>(data) + length);
        }
    } else {
        smart_ptr<I_Value> value = MakeValueFromNode(Arg(0), record);
        mIsNull = Arg(0)->get_IsNull() || !value || value->get_IsNull();
        if (mIsNull) return String();
        const char* data = value->begin();
        const size_t length = data ? std::min<size_t>(n, value->get_ByteLength()) : 0;
        bytes.assign(reinterpret_cast<const u8*>(data), reinterpret_cast<const u8*>(data) + length);
    }
    return HexPairs(bytes.data(), bytes.size(), maxChars);
}

void ENode_Func_BinaryLeft::CalcLengthClass() { mLengthClass = kLength_Variable; }

u32 ENode_Func_BinaryLeft::CalcStringLength(REC_ID record) {
    const String text = get_String(record, -1);
    return LengthOf(text);
}

// ---- BINARY_LENGTH

ENode_Func_BinaryLength::ENode_Func_BinaryLength() {
    Describe(*this, "Binary_Length", kOneArg, "Str", "Returns the binary length of the data.", kFuncCat_Numeric);
}

i64 ENode_Func_BinaryLength::get_LLong(REC_ID record) {
    I_ENode* node = Arg(0);
    const i32 type = node->get_Type();
    i64 size = 0;
    switch (type) {
        case kExpr_INT:
        case kExpr_DATETIME:
        case kExpr_POINTER:
            node->get_LLong(record);
            size = 8;
            break;
        case kExpr_DOUBLE:
        case kExpr_MONEY:
            node->get_Double(record);
            size = 8;
            break;
        case kExpr_DATE:
        case kExpr_TIME:
        case kExpr_ENUM:
            node->get_Long(record);
            size = 4;
            break;
        default:
            if (type > kExpr_VARIANT) {
                mIsNull = false;
                return 0;
            }
            if (I_Field* field = ReferencedField(node)) {
                node->ReadRecord(record);
                smart_ptr<I_Value> value = field->get_Value();
                mIsNull = !value || value->get_IsNull();
                if (mIsNull) return 0;
                if (IsBlobType(field->get_Type())) {
                    if (auto* blob = QueryInterfaceAs<I_FldBlob>(field, iid::I_FldBlob)) return blob->get_DataSize();
                }
                return value->get_ByteLength();
            }
            {
                smart_ptr<I_Value> value = MakeValueFromNode(node, record);
                mIsNull = node->get_IsNull();
                if (mIsNull) return 0;
                return value ? static_cast<i64>(value->get_ByteLength()) : 0;
            }
    }
    mIsNull = node->get_IsNull();
    return mIsNull ? 0 : size;
}

i32 ENode_Func_BinaryLength::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

// ---- UUID

ENode_Func_UUID::ENode_Func_UUID() {
    Describe(*this, "UUID", ArgCountWord(0, 0), "",
             "Returns a Universal Unique Identifier (UUID) as 36-symbols string like "
             "'aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee'",
             kFuncCat_Service);
}

String ENode_Func_UUID::get_String(REC_ID, i32 maxChars) {
    mIsNull = false;
    return CutText(mGenerator.get_String(), maxChars);
}

void ENode_Func_UUID::CalcLengthClass() { mLengthClass = kLength_Fixed; }
u32 ENode_Func_UUID::CalcStringLength(REC_ID) { return 36; }

// ---- registration

namespace {

using func_kit::Make;

struct BinaryName {
    const char* name;
    ENode_Func* (*factory)();
};

constexpr BinaryName kBinaryNames[] = {
    {"str_encode", &Make<ENode_Func_Encode>},       {"str_decode", &Make<ENode_Func_Decode>},
    {"md5", &Make<ENode_Func_MD5>},                 {"murmurhash", &Make<ENode_Func_MurMurHash>},
    {"tobin", &Make<ENode_Func_ToBin>},             {"frombin", &Make<ENode_Func_FromBin>},
    {"rawtohex", &Make<ENode_Func_RAWTOHEX>},       {"hex", &Make<ENode_Func_HEX>},
    {"binary_left", &Make<ENode_Func_BinaryLeft>},  {"binary_length", &Make<ENode_Func_BinaryLength>},
    {"uuid", &Make<ENode_Func_UUID>},
};

}  // namespace

void RegisterBinaryFunctions(FunctionRegistry& registry) {
    for (const BinaryName& entry : kBinaryNames) RegisterFunc(String(entry.name), entry.factory, registry);
}

}  // namespace brik
