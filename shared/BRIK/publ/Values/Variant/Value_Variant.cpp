#include "Values/Variant/Value_Variant.h"

#include <cstring>
#include <vector>

#include "Codecs/VarInt.h"
#include "Exceptions/Exceptions.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"
#include "Util_classes/StConverters.h"
#include "Values/Value_Convert.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

bool IsStringFamilyWire(u32 type) { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }

}  // namespace

void Value_Variant_imp::CheckSupportedVariantType(u32 type) {
    const char* what = nullptr;
    switch (type) {
        case kTypeEnum:
        case kTypeEnum8:
        case kTypeEnum16: what = "Enum-type value as Variant"; break;
        case kTypeObjectPtr:
        case kTypeObjectsPtr: what = "ObjectPtr-type value as Variant"; break;
        case kTypeVariant: what = "Variant-type value as Variant"; break;
        case kTypeCompound: what = "Compound-type value as Variant"; break;
        case kTypeUserDefined: what = "UserDefined-type value as Variant"; break;
        default: return;
    }
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what);
}

Value_Variant_imp::Value_Variant_imp(smart_ptr<I_Database> database) : mDatabase(std::move(database)) {}

Value_Variant_imp::Value_Variant_imp(const Value_Variant_imp& other)
    : Value_Raw_imp(other), I_ValueVariant(), mDatabase(other.mDatabase), mSingleByte(other.mSingleByte) {}

u32 Value_Variant_imp::get_VariantValueType() {
    if (mNull || !mStart || mDataEnd == mStart) return 0;
    u32 type;
    GetVarInt32_(reinterpret_cast<const u8*>(mStart), &type);
    return type;
}

smart_ptr<I_Value> Value_Variant_imp::ReadInner() const {
    if (mNull || !mStart || mDataEnd == mStart) return smart_ptr<I_Value>();
    u32 type;
    u8 prefix = GetVarInt32_(reinterpret_cast<const u8*>(mStart), &type);
    if (type == 0) return smart_ptr<I_Value>();
    CheckSupportedVariantType(type);
    smart_ptr<I_Value> inner;
    switch (type) {
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime:
        case kTypeArray:
            inner = smart_ptr<I_Value>(internal::CreateValue(type, 0, mDatabase.get(), nullptr, false));
            break;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
        case kTypeJSON: {
            Value_string* text = new Value_string(0, smart_ptr<I_Localizable>());
            inner = smart_ptr<I_Value>(text);
            text->put_IsSingleByte(mSingleByte);
            break;
        }
        case kTypePicture: inner = smart_ptr<I_Value>(new Value_picture()); break;
        default: {
            u32 zero = 0;
            inner = smart_ptr<I_Value>(internal::CreateValue(type, 0, &zero, nullptr, false));
            break;
        }
    }
    if (!inner) return inner;
    if (mRemote) inner->put_IsRemote(true);
    // A stored form too short for its inner value is damage, not a value.
    u32 available = get_Length() - prefix;
    VALUE_CATEGORY c = inner->get_Category();
    bool sized = c == vcString || c == vcBinary || c == vcVariant || c == vcArray;
    bool fits;
    if (sized) {
        u32 n = 0;
        if (available >= 4) std::memcpy(&n, mStart + prefix, 4);
        fits = available >= 4 && n <= available - 4;
    } else {
        fits = inner->get_BinaryRepresentationByteLength() <= available;
    }
    if (!fits) throw xValueError(ERR_VALUE_INVALID, "Variant stored form is too short");
    inner->FromBinaryRepresentation(mStart + prefix);
    return inner;
}

smart_ptr<I_Value> Value_Variant_imp::get_VariantValue() { return ReadInner(); }

void Value_Variant_imp::put_VariantValue(smart_ptr<const I_Value> value) {
    if (!value || value->get_IsNull()) {
        put_IsNull(true);
        return;
    }
    FreeBuffer();
    u32 type = value->get_Type();
    CheckSupportedVariantType(type);
    u8 code[9];
    u32 prefix = static_cast<u32>(PutVarInt64(code, type));
    u32 body = value->get_BinaryRepresentationByteLength();
    AllocateExactly(prefix + body);
    mNull = false;
    std::memcpy(mStart, code, prefix);
    value->ToBinaryRepresentation(mStart + prefix);
    mDataEnd = mStart + prefix + body;
}

void Value_Variant_imp::put_Data(const u8* source, u32 n) {
    if (!source || n == 0) {
        put_IsNull(true);
        return;
    }
    AllocateExactly(n);
    Value_Raw_imp::put_Data(source, n);
}

void Value_Variant_imp::put_IsNull(bool isNull) {
    // A NULL variant keeps no stale inner value: its buffer goes with the flag.
    mNull = isNull;
    if (isNull) FreeBuffer();
}

int Value_Variant_imp::Compare(const I_Value& other, COMPARE_TYPE) const {
    u32 a = get_Length();
    const char* ob = other.begin();
    u32 b = ob ? other.get_Length() : 0;
    // Stored forms of different lengths never compare equal; the shorter comes first.
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
    int r = std::memcmp(mStart, ob, a);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void Value_Variant_imp::To(I_PacketSnd* packet, bool) const {
    ItemCountGuard guard(packet);
    bool none = !mStart || mNull || mDataEnd == mStart;
    packet->put_BoolParam(none);
    if (none) return;
    u32 type;
    u8 prefix = GetVarInt32_(reinterpret_cast<const u8*>(mStart), &type);
    packet->put_ULongParam(type);
    const char* body = mStart + prefix;
    u32 n = get_Length() - prefix;
    I_Converter* converter = packet->get_Converter();
    if (mRemote || !converter || !IsStringFamilyWire(type) || n < 4) {
        packet->put_ULongParam(n);
        if (n) packet->put_BinaryParam(body, n);
        return;
    }
    u32 bytes;
    std::memcpy(&bytes, body, 4);
    if (bytes > n - 4) bytes = n - 4;
    std::vector<char16_t> units(bytes / 2);
    if (!units.empty()) std::memcpy(units.data(), body + 4, units.size() * 2);
    StFromUTF16 text(units.data(), static_cast<i32>(units.size()), converter);
    u32 k = text.c_str() ? static_cast<u32>(text.length()) : 0;
    packet->put_ULongParam(k + 4);
    u8 count[4] = {static_cast<u8>(k), static_cast<u8>(k >> 8), static_cast<u8>(k >> 16), static_cast<u8>(k >> 24)};
    packet->put_BinaryParam(count, 4);
    if (k) packet->put_BinaryParam(text.c_str(), k);
}

void Value_Variant_imp::From(I_PacketRcv* packet, bool) {
    FreeBuffer();
    if (packet->get_BoolParam()) {
        put_IsNull(true);
        return;
    }
    put_IsNull(false);
    u32 type = packet->get_ULongParam();
    u32 n = packet->get_ULongParam();
    if (n > packet->get_Length()) throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "variant value longer than its packet");
    u8 code[9];
    u32 prefix = static_cast<u32>(PutVarInt64(code, type));
    I_Converter* converter = packet->get_Converter();
    if (mRemote || !converter || !IsStringFamilyWire(type) || n < 4) {
        AllocateExactly(prefix + n);
        std::memcpy(mStart, code, prefix);
        if (n) packet->get_BinaryParam(mStart + prefix, n);
        mDataEnd = mStart + prefix + n;
        return;
    }
    std::vector<char> bytes(n);
    packet->get_BinaryParam(bytes.data(), n);
    String text(bytes.data() + 4, static_cast<int>(n - 4), converter);
    u32 units = text.c_str() ? static_cast<u32>(text.length()) : 0;
    u32 byteLength = units * 2;
    AllocateExactly(prefix + 4 + byteLength);
    std::memcpy(mStart, code, prefix);
    std::memcpy(mStart + prefix, &byteLength, 4);
    if (units) std::memcpy(mStart + prefix + 4, text.c_str(), byteLength);
    mDataEnd = mStart + prefix + 4 + byteLength;
}

// ---- concrete classes -----------------------------------------------------------------------

Value_Variant::Value_Variant(smart_ptr<I_Database> database) : Value_Variant_imp(std::move(database)) {}

smart_ptr<I_Value> Value_Variant::Clone(bool withValue) const {
    Value_Variant* p = withValue ? new Value_Variant(*this) : new Value_Variant(mDatabase);
    smart_ptr<I_Value> result(p);
    p->put_IsRemote(get_IsRemote());
    return result;
}

Value_Variant_null::Value_Variant_null(smart_ptr<I_Database> database) : Value_Variant(std::move(database)) {
    mNullable = true;
    mNull = true;
}

Value_Variant_null::Value_Variant_null(const Value_Variant_null& other) : Value_Variant(other) {
    if (other.mNull) put_IsNull(true);
}

smart_ptr<I_Value> Value_Variant_null::Clone(bool withValue) const {
    Value_Variant_null* p = withValue ? new Value_Variant_null(*this) : new Value_Variant_null(mDatabase);
    smart_ptr<I_Value> result(p);
    p->put_IsRemote(get_IsRemote());
    return result;
}

int Value_Variant_null::Compare(const I_Value& other, COMPARE_TYPE type) const {
    int order;
    if (CompareNulls(other, order)) return order;
    return Value_Variant_imp::Compare(other, type);
}

String Variant2String(const I_Value* value) {
    String out(u"", 0);
    Value2StringAlg(kTypeVariant, value, kLiteralTyped, out);
    return out;
}

}  // namespace brik
