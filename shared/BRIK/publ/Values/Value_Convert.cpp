#include "Values/Value_Convert.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Base/InterfaceIds.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Strings/String.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"
#include "Values/Value_TextNumbers.h"
#include "Values/Value_enum.h"

namespace brik {

namespace {

constexpr u32 kRows = 44;
constexpr u32 kColumns = 42;

// How the converters see a kind's data at begin().
enum class Kind { None, U8, I16, U16, I32, U32, I64, U64, F32, F64, Text, Bytes, Money };

Kind KindOf(u32 type) {
    switch (type) {
        case kTypeBoolean:
        case kTypeByte:
        case kTypeEnum8: return Kind::U8;
        case kTypeShort: return Kind::I16;
        case kTypeUShort:
        case kTypeEnum16: return Kind::U16;
        case kTypeMedium:
        case kTypeLong:
        case kTypeDate: return Kind::I32;
        case kTypeEnum:
        case kTypeUMedium:
        case kTypeULong:
        case kTypeTime:
        case kTypeRecID:
        case kTypeObjectPtr: return Kind::U32;
        case kTypeLLong:
        case kTypeDateTime: return Kind::I64;
        case kTypeULLong:
        case kTypeOID:
        case kTypeObjectsPtr:
        case kTypeTimeStamp: return Kind::U64;
        case kTypeFloat: return Kind::F32;
        case kTypeDouble:
        case kTypeDecimal: return Kind::F64;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
        case kTypeJSON: return Kind::Text;
        case kTypeFixedBinary:
        case kTypeVarBinary:
        case kTypeVariant: return Kind::Bytes;
        case kTypeMoney: return Kind::Money;
        default: return Kind::None;
    }
}

bool IsIntegerKind(Kind k) {
    return k == Kind::U8 || k == Kind::I16 || k == Kind::U16 || k == Kind::I32 || k == Kind::U32 ||
           k == Kind::I64 || k == Kind::U64;
}
bool IsRealKind(Kind k) { return k == Kind::F32 || k == Kind::F64; }
bool IsSigned(Kind k) { return k == Kind::I16 || k == Kind::I32 || k == Kind::I64; }
u32 Width(Kind k) {
    switch (k) {
        case Kind::U8: return 1;
        case Kind::I16:
        case Kind::U16: return 2;
        case Kind::I32:
        case Kind::U32:
        case Kind::F32: return 4;
        default: return 8;
    }
}

char* TargetData(I_Value* target) { return const_cast<char*>(target->begin()); }

// The integer at begin(), extended to 64 bits by the kind's signedness.
u64 ReadInteger(const I_Value* source, Kind k) {
    const char* p = source->begin();
    if (!p) return 0;
    switch (k) {
        case Kind::U8: return static_cast<unsigned char>(*p);
        case Kind::I16: {
            i16 v;
            std::memcpy(&v, p, 2);
            return static_cast<u64>(static_cast<i64>(v));
        }
        case Kind::U16: {
            u16 v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case Kind::I32: {
            i32 v;
            std::memcpy(&v, p, 4);
            return static_cast<u64>(static_cast<i64>(v));
        }
        case Kind::U32: {
            u32 v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default: {
            u64 v;
            std::memcpy(&v, p, 8);
            return v;
        }
    }
}

double ReadReal(const I_Value* source, Kind k) {
    const char* p = source->begin();
    if (!p) return 0.0;
    if (k == Kind::F32) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

void WriteLow(I_Value* target, u64 v, u32 width) {
    char* p = TargetData(target);
    if (p) std::memcpy(p, &v, width);  // little-endian: the low bytes first
}

void WriteReal(I_Value* target, Kind k, double v) {
    char* p = TargetData(target);
    if (!p) return;
    if (k == Kind::F32) {
        float f = static_cast<float>(v);
        std::memcpy(p, &f, 4);
    } else {
        std::memcpy(p, &v, 8);
    }
}

// Writes 8-bit text into a text target, cut to its maximum.
void WriteText(I_Value* target, const char* text, int length) {
    char* dest = TargetData(target);
    u32 room = target->get_Allocated();
    u32 max = target->get_MaxChars();
    if (!dest || room < 2) {
        target->put_ByteLength(0);
        return;
    }
    max = std::min(max, room / 2 - 1);
    u32 count = std::min<u32>(static_cast<u32>(std::max(length, 0)), max);
    for (u32 i = 0; i < count; ++i) {
        char16_t u = static_cast<unsigned char>(text[i]);
        std::memcpy(dest + 2 * i, &u, 2);
    }
    std::memset(dest + 2 * count, 0, 2);
    target->put_ByteLength(count * 2u);
}

// ---- converters ----------------------------------------------------------------------------

void Conv_int_int(const I_Value* source, I_Value* target) {
    u32 from = source->get_Type();
    u32 to = target->get_Type();
    u64 v = ReadInteger(source, KindOf(from));
    if (to == kTypeBoolean && from != kTypeBoolean) {
        WriteLow(target, v != 0 ? 1 : 0, 1);
        return;
    }
    WriteLow(target, v, Width(KindOf(to)));
}

void Conv_int_real(const I_Value* source, I_Value* target) {
    Kind k = KindOf(source->get_Type());
    u64 v = ReadInteger(source, k);
    double d = IsSigned(k) ? static_cast<double>(static_cast<i64>(v)) : static_cast<double>(v);
    Kind tk = KindOf(target->get_Type());
    if (tk == Kind::F32) {
        // Rounded once, straight from the integer.
        float f = IsSigned(k) ? static_cast<float>(static_cast<i64>(v)) : static_cast<float>(v);
        char* p = TargetData(target);
        if (p) std::memcpy(p, &f, 4);
        return;
    }
    WriteReal(target, tk, d);
}

void Conv_real_int(const I_Value* source, I_Value* target) {
    double d = ReadReal(source, KindOf(source->get_Type()));
    u32 to = target->get_Type();
    Kind tk = KindOf(to);
    if (to == kTypeBoolean) {
        WriteLow(target, (d != 0.0 || d != d) ? 1 : 0, 1);
        return;
    }
    switch (to) {
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeLong:
        case kTypeDate:
            WriteLow(target, static_cast<u64>(static_cast<i64>(internal::TruncToI32(d))), Width(tk));
            break;
        case kTypeULLong:
        case kTypeOID:
        case kTypeObjectsPtr:
        case kTypeTimeStamp: WriteLow(target, internal::TruncToU64(d), 8); break;
        default: WriteLow(target, static_cast<u64>(internal::TruncToI64(d)), Width(tk)); break;
    }
}

void Conv_real_real(const I_Value* source, I_Value* target) {
    WriteReal(target, KindOf(target->get_Type()), ReadReal(source, KindOf(source->get_Type())));
}

void Conv_num_text(const I_Value* source, I_Value* target) {
    u32 from = source->get_Type();
    Kind k = KindOf(from);
    char buf[48];
    int n = 0;
    if (from == kTypeBoolean) {
        if (target->get_MaxChars() >= 2) {
            buf[0] = ReadInteger(source, k) ? '1' : '0';
            n = 1;
        }
        WriteText(target, buf, n);
        return;
    }
    if (IsRealKind(k)) {
        n = internal::FormatG(ReadReal(source, k), buf, sizeof buf);
    } else {
        u64 v = ReadInteger(source, k);
        if (IsSigned(k))
            n = std::snprintf(buf, sizeof buf, "%" PRId64, static_cast<i64>(v));
        else
            n = std::snprintf(buf, sizeof buf, "%" PRIu64, v);
    }
    WriteText(target, buf, n);
}

// Source text for the number readers: the UTF-16 units at begin().
struct Units {
    explicit Units(const I_Value* source) {
        const char* b = source->begin();
        const char* e = source->end();
        if (!b || e <= b) return;
        count = static_cast<std::size_t>(e - b) / 2;
        // The readers look at no more than 40 units; copying keeps them aligned.
        std::size_t n = std::min<std::size_t>(count, 64);
        std::memcpy(buf, b, n * 2);
        buf[n] = 0;
        count = n;
        text = buf;
    }
    char16_t buf[65];
    const char16_t* text = nullptr;
    std::size_t count = 0;
};

void Conv_text_num(const I_Value* source, I_Value* target) {
    Units s(source);
    u32 to = target->get_Type();
    Kind tk = KindOf(to);
    if (to == kTypeBoolean) {
        bool v = s.text && ((s.count > 0 && s.text[0] == u'1') || internal::TextStartsWithTrue(s.text, s.count));
        WriteLow(target, v ? 1 : 0, 1);
        return;
    }
    if (to == kTypeByte) {
        WriteLow(target, static_cast<u64>(static_cast<i64>(internal::ParseLongW(s.text, s.count))), 1);
        return;
    }
    bool isTrue = s.text && internal::TextStartsWithTrue(s.text, s.count);
    if (IsRealKind(tk)) {
        WriteReal(target, tk, isTrue ? 1.0 : internal::ParseDoubleW(s.text, s.count));
        return;
    }
    u64 v = 1;
    if (!isTrue) {
        switch (tk) {
            case Kind::I16:
            case Kind::U16:
            case Kind::I32: v = static_cast<u64>(static_cast<i64>(internal::ParseLongW(s.text, s.count))); break;
            case Kind::U32: v = internal::ParseULongW(s.text, s.count); break;
            case Kind::I64: v = static_cast<u64>(internal::ParseLLongW(s.text, s.count)); break;
            default: v = internal::ParseULLongW(s.text, s.count); break;
        }
    }
    WriteLow(target, v, Width(tk));
}

void Conv_bin_num(const I_Value* source, I_Value* target) {
    const char* b = source->begin();
    std::size_t n = b ? static_cast<std::size_t>(source->end() - b) : 0;
    if (!b) b = "";
    u32 to = target->get_Type();
    Kind tk = KindOf(to);
    if (to == kTypeBoolean) {
        bool v = (n > 0 && b[0] == '1') || internal::TextStartsWithTrue(b, n);
        WriteLow(target, v ? 1 : 0, 1);
        return;
    }
    if (to == kTypeByte) {
        WriteLow(target, static_cast<u64>(static_cast<i64>(internal::ParseLong(b, n))), 1);
        return;
    }
    bool isTrue = internal::TextStartsWithTrue(b, n);
    if (IsRealKind(tk)) {
        WriteReal(target, tk, isTrue ? 1.0 : internal::ParseDouble(b, n));
        return;
    }
    u64 v = 1;
    if (!isTrue) {
        switch (tk) {
            case Kind::I16:
            case Kind::U16:
            case Kind::I32: v = static_cast<u64>(static_cast<i64>(internal::ParseLong(b, n))); break;
            case Kind::U32: v = internal::ParseULong(b, n); break;
            case Kind::I64: v = static_cast<u64>(internal::ParseLLong(b, n)); break;
            default:
                // Without a number the target keeps its content.
                if (!internal::ScanULLong(b, n, v)) return;
                break;
        }
    }
    WriteLow(target, v, Width(tk));
}

void Conv_put_long(const I_Value* source, I_Value* target) { target->put_Long(source->get_Long()); }
void Conv_put_llong(const I_Value* source, I_Value* target) { target->put_LLong(source->get_LLong()); }
void Conv_put_double(const I_Value* source, I_Value* target) { target->put_Double(source->get_Double()); }
void Conv_by_text(const I_Value* source, I_Value* target) { target->put_String(source->get_String(-1)); }
void Conv_copy8(const I_Value* source, I_Value* target) {
    const char* b = source->begin();
    char* d = TargetData(target);
    if (b && d) std::memcpy(d, b, 8);
}

// ---- the table -----------------------------------------------------------------------------

struct Matrix {
    // Registrations may come while other threads convert: each cell is read and written atomically
    // (a plain load on the conversion path), the lock orders the writers.
    std::atomic<ValueConvertor> cells[kRows][kColumns] = {};
    // A code's row is the row it shares with others (the first code of its group).
    u32 rowOf[kRows] = {};
    bool hasRow[kRows] = {};
    std::mutex lock;

    Matrix() {
        const u32 none = 0xFFFFFFFFu;
        for (u32 i = 0; i < kRows; ++i) rowOf[i] = none;
        const u32 own[] = {1, 2, 3, 4, 5, 10, 12, 16, 17, 18, 33, 34, 37, 38, 39};
        for (u32 c : own) rowOf[c] = c;
        for (u32 c : {6u, 8u}) rowOf[c] = 6;
        for (u32 c : {7u, 9u, 28u, 30u}) rowOf[c] = 7;
        for (u32 c : {11u, 29u, 31u, 32u}) rowOf[c] = 11;
        for (u32 c : {13u, 15u}) rowOf[c] = 13;
        for (u32 c : {19u, 20u, 24u, 40u}) rowOf[c] = 19;
        for (u32 c : {21u, 22u}) rowOf[c] = 21;
        for (u32 i = 0; i < kRows; ++i) hasRow[i] = rowOf[i] != none;

        const u32 integerTargets[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 28, 29, 30, 31, 32};
        const u32 realTargets[] = {12, 13, 15};
        const u32 textTargets[] = {19, 20, 24};
        const u32 enumTargets[] = {1, 33, 34};
        const u32 moneyIntegerTargets[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 28, 29, 30, 31, 32, 33, 34};
        const u32 dateTargets[] = {16, 17, 18};

        for (u32 from = 0; from < kRows; ++from) {
            if (rowOf[from] != from) continue;
            Kind k = KindOf(from);
            std::atomic<ValueConvertor>* row = cells[from];
            bool isDate = from == kTypeDate || from == kTypeTime || from == kTypeDateTime;
            if (IsIntegerKind(k)) {
                row[kTypeBoolean] = Conv_int_int;
                for (u32 to : integerTargets) {
                    // Dates among themselves belong to the date family.
                    bool dateToDate = isDate && (to == 16 || to == 17 || to == 18);
                    if (!dateToDate) row[to] = Conv_int_int;
                }
                for (u32 to : realTargets) row[to] = Conv_int_real;
                if (!isDate)
                    for (u32 to : textTargets) row[to] = Conv_num_text;
                for (u32 to : enumTargets) row[to] = Conv_put_long;
                if (!isDate) row[kTypeMoney] = Conv_put_llong;
            } else if (IsRealKind(k)) {
                row[kTypeBoolean] = Conv_real_int;
                for (u32 to : integerTargets) row[to] = Conv_real_int;
                for (u32 to : realTargets) row[to] = Conv_real_real;
                for (u32 to : textTargets) row[to] = Conv_num_text;
                for (u32 to : enumTargets) row[to] = Conv_put_long;
                row[kTypeMoney] = Conv_put_double;
            } else if (k == Kind::Text) {
                row[kTypeBoolean] = Conv_text_num;
                for (u32 to : integerTargets) {
                    bool date = to == 16 || to == 17 || to == 18;
                    if (!date) row[to] = Conv_text_num;
                }
                for (u32 to : realTargets) row[to] = Conv_text_num;
                for (u32 to : textTargets) row[to] = Convert_str_str;
                for (u32 to : enumTargets) row[to] = Conv_by_text;
                row[kTypeMoney] = Conv_by_text;
            } else if (k == Kind::Bytes) {
                row[kTypeBoolean] = Conv_bin_num;
                for (u32 to : integerTargets) {
                    bool date = to == 16 || to == 17 || to == 18;
                    if (!date) row[to] = Conv_bin_num;
                }
                for (u32 to : realTargets) row[to] = Conv_bin_num;
                for (u32 to : textTargets) row[to] = Convert_bin_str;
                for (u32 to : enumTargets) row[to] = Conv_by_text;
                if (from == kTypeFixedBinary) {
                    row[kTypeFixedBinary] = Convert_bin_bin;
                    row[kTypeVarBinary] = Convert_bin_bin;
                }
            } else if (k == Kind::Money) {
                for (u32 to : moneyIntegerTargets) row[to] = Conv_put_llong;
                for (u32 to : {12u, 13u, 14u, 15u}) row[to] = Conv_put_double;
                for (u32 to : textTargets) row[to] = Conv_by_text;
                row[kTypeMoney] = Conv_copy8;
            }
            (void)dateTargets;
        }
    }
};

Matrix& TheMatrix() {
    static Matrix* matrix = new Matrix;  // outlives every static destructor
    return *matrix;
}

// Typed literal: NAME'text'.
void AppendTyped(u32 type, const String& text, String& out) {
    const char* name = GetInternalTypeCodeString(type);
    if (name) out.append(name, -1);
    out.append(u'\'');
    out.append(text);
    out.append(u'\'');
}

void AppendQuoted(const String& text, String& out) {
    out.append(u'\'');
    const char16_t* p = text.c_str();
    for (i32 i = 0, n = p ? text.length() : 0; i < n; ++i) {
        if (p[i] == u'\'' || p[i] == u'\\') out.append(u'\\');
        out.append(p[i]);
    }
    out.append(u'\'');
}

void AppendHex(const unsigned char* data, u32 n, String& out) {
    static const char kHex[] = "0123456789ABCDEF";
    for (u32 i = 0; i < n; ++i) {
        if (i) out.append(u' ');
        out.append(static_cast<char16_t>(kHex[data[i] >> 4]));
        out.append(static_cast<char16_t>(kHex[data[i] & 15]));
    }
}

void AppendBase64(const unsigned char* data, u32 n, String& out) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    u32 i = 0;
    for (; i + 3 <= n; i += 3) {
        u32 v = (u32(data[i]) << 16) | (u32(data[i + 1]) << 8) | data[i + 2];
        for (int s = 18; s >= 0; s -= 6) out.append(static_cast<char16_t>(kAlphabet[(v >> s) & 63]));
    }
    if (n - i == 1) {
        u32 v = u32(data[i]) << 16;
        out.append(static_cast<char16_t>(kAlphabet[(v >> 18) & 63]));
        out.append(static_cast<char16_t>(kAlphabet[(v >> 12) & 63]));
        out.append(u"==", 2);
    } else if (n - i == 2) {
        u32 v = (u32(data[i]) << 16) | (u32(data[i + 1]) << 8);
        out.append(static_cast<char16_t>(kAlphabet[(v >> 18) & 63]));
        out.append(static_cast<char16_t>(kAlphabet[(v >> 12) & 63]));
        out.append(static_cast<char16_t>(kAlphabet[(v >> 6) & 63]));
        out.append(u'=');
    }
}

}  // namespace

ValueConvertor get_Convertor(u32 from, u32 to) {
    if (from >= kRows || to >= kColumns) return nullptr;
    Matrix& m = TheMatrix();
    if (!m.hasRow[from]) return nullptr;
    return m.cells[m.rowOf[from]][to].load(std::memory_order_acquire);
}

namespace internal {

bool RegisterConvertor(u32 from, u32 to, ValueConvertor convertor) {
    if (from >= kRows || to >= kColumns) return false;
    Matrix& m = TheMatrix();
    if (!m.hasRow[from]) return false;
    std::lock_guard guard(m.lock);
    m.cells[m.rowOf[from]][to].store(convertor, std::memory_order_release);
    return true;
}

}  // namespace internal

bool ConvertValue(u32 from, u32 to, const I_Value* source, I_Value* target) {
    if (!source || !target) return false;
    if (from == kTypeVariant) {
        I_ValueVariant* variant = static_cast<I_ValueVariant*>(source->QueryInterface(iid::I_ValueVariant));
        if (!variant) return false;
        smart_ptr<I_Value> inner = variant->get_VariantValue();
        if (!inner) return false;
        return ConvertValue(inner->get_Type(), to, inner.get(), target);
    }
    if (to == kTypeVariant) {
        I_ValueVariant* variant = static_cast<I_ValueVariant*>(target->QueryInterface(iid::I_ValueVariant));
        if (!variant) return false;
        try {
            // A value nobody holds yet (count 0) must not be released by the call: hand over a copy.
            if (source->get_RefsCount() == 0)
                variant->put_VariantValue(smart_ptr<const I_Value>(source->Clone(true)));
            else
                variant->put_VariantValue(smart_ptr<const I_Value>(source));
        } catch (...) {
            return false;
        }
        return true;
    }
    ValueConvertor convertor = get_Convertor(from, to);
    if (!convertor) return false;
    convertor(source, target);
    return true;
}

bool ConvertValue(const I_Value* source, I_Value* target) {
    if (!source || !target) return false;
    return ConvertValue(source->get_Type(), target->get_Type(), source, target);
}

smart_ptr<I_Value> ConvertValue(const I_Value& source, u32 toType) {
    u32 size = 0;
    void* arg1 = nullptr;
    bool dateOrVariant = toType == kTypeDate || toType == kTypeTime || toType == kTypeDateTime || toType == kTypeVariant;
    if (!dateOrVariant) {
        switch (source.get_Category()) {
            case vcUndefined:
            case vcInteger:
            case vcUInteger:
            case vcReal:
            case vcEnum:
            case vcCompound:
            case vcMoney:
            case vcArray:
                size = source.get_MaxChars();
                arg1 = &size;
                break;
            case vcString:
            case vcBinary:
                size = source.get_Length();
                arg1 = &size;
                break;
            default: break;
        }
    }
    bool sourceNull = source.get_IsNull();
    smart_ptr<I_Value> value(internal::CreateValue(toType, sourceNull ? 1 : 0, arg1, nullptr, false));
    if (!value) return value;
    if (source.get_IsRemote()) value->put_IsRemote(true);
    if (!sourceNull && ConvertValue(&source, value.get())) value->put_IsNull(false);
    return value;
}

smart_ptr<I_Value> ConvertValue(const I_Value& source, smart_ptr<I_Type_Enumerated> type) {
    bool sourceNull = source.get_IsNull();
    smart_ptr<I_Value> value(internal::CreateValue_Enum(std::move(type), sourceNull ? 1 : 0, false));
    if (source.get_IsRemote()) value->put_IsRemote(true);
    if (!sourceNull) {
        if (!ConvertValue(&source, value.get())) return smart_ptr<I_Value>();
        value->put_IsNull(false);
    }
    return value;
}

int SmartCompare(smart_ptr<const I_Value> left, smart_ptr<const I_Value> right) {
    u32 lt = left->get_Type();
    u32 rt = right->get_Type();
    if (lt == rt) return left->Compare(*right, NatureCompare);
    auto isEnum = [](u32 t) { return t == kTypeEnum8 || t == kTypeEnum16; };
    if (isEnum(lt)) {
        const ValueEnumFace* face = dynamic_cast<const ValueEnumFace*>(left.get());
        smart_ptr<I_Value> converted = face ? ConvertValue(*right, face->get_EnumType()) : smart_ptr<I_Value>();
        if (!converted) return 1;
        return left->Compare(*converted, NatureCompare);
    }
    if (isEnum(rt)) {
        const ValueEnumFace* face = dynamic_cast<const ValueEnumFace*>(right.get());
        smart_ptr<I_Value> converted = face ? ConvertValue(*left, face->get_EnumType()) : smart_ptr<I_Value>();
        if (!converted) return -1;
        return converted->Compare(*right, NatureCompare);
    }
    if (left->get_MaxChars() > right->get_MaxChars()) {
        smart_ptr<I_Value> converted = ConvertValue(*right, lt);
        if (!converted) return 1;
        return left->Compare(*converted, NatureCompare);
    }
    smart_ptr<I_Value> converted = ConvertValue(*left, rt);
    if (!converted) return -1;
    return converted->Compare(*right, NatureCompare);
}

const char* GetInternalTypeCodeString(u32 type) {
    switch (type) {
        case 1: return "ENUM";
        case 2: return "BOOLEAN";
        case 3: return "BYTE";
        case 4: return "SHORT";
        case 5: return "USHORT";
        case 6: return "MEDIUM";
        case 7: return "UMEDIUM";
        case 8: return "LONG";
        case 9: return "ULONG";
        case 10: return "LLONG";
        case 11: return "ULLONG";
        case 12: return "FLOAT";
        case 13: return "DOUBLE";
        case 14: return "LDOUBLE";
        case 15: return "DECIMAL";
        case 16: return "DATE";
        case 17: return "TIME";
        case 18: return "DATETIME";
        case 19: return "STRING";
        case 20: return "VARCHAR";
        case 21: return "FIXEDBINARY";
        case 22: return "VARBINARY";
        case 23: return "BLOB";
        case 24: return "TEXT";
        case 25: return "PICTURE";
        case 26: return "SOUND";
        case 27: return "MOVIE";
        case 28: return "RECID";
        case 29: return "OID";
        case 30: return "OBJECTPTR";
        case 31: return "OBJECTSPTR";
        case 32: return "TIMESTAMP";
        case 33: return "ENUM8";
        case 34: return "ENUM16";
        case 37: return "MONEY";
        case 38: return "VARIANT";
        case 39: return "ARRAY";
        case 40: return "JSON";
        case 41: return "JSONB";
        default: return nullptr;
    }
}

void Value2StringAlg(u32 type, const I_Value* value, u16 mode, String& out) {
    if (mode & kLiteralJSON) mode = static_cast<u16>(mode & ~(kLiteralTyped | kLiteralSQL));
    const bool json = (mode & kLiteralJSON) != 0;
    const bool typed = (mode & kLiteralTyped) != 0;
    const bool sql = (mode & kLiteralSQL) != 0;
    if (!value || value->get_IsNull()) {
        out.append(json ? u"null" : u"NULL", -1);
        return;
    }
    switch (type) {
        case kTypeBoolean: {
            const char16_t* text = value->get_Boolean() ? u"true" : u"false";
            if (typed || sql)
                AppendTyped(type, String(text, -1), out);
            else
                out.append(text, -1);
            return;
        }
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime: {
            String text = value->get_String(-1);
            if (typed) {
                AppendTyped(type, text, out);
            } else if (json) {
                out.append(u'"');
                out.append(text);
                out.append(u'"');
            } else {
                out.append(u'\'');
                out.append(text);
                out.append(u'\'');
            }
            return;
        }
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
        case kTypeEnum8:
        case kTypeEnum16: {
            String text = value->get_String(-1);
            if (json) {
                text.addJsonEncoding();
                out.append(u'"');
                out.append(text);
                out.append(u'"');
            } else {
                AppendQuoted(text, out);
            }
            return;
        }
        case kTypeFixedBinary:
        case kTypeVarBinary:
        case kTypePicture: {
            const unsigned char* data = reinterpret_cast<const unsigned char*>(value->begin());
            u32 n = data ? value->get_Length() : 0;
            if (json) {
                out.append(u'"');
                AppendBase64(data, n, out);
                out.append(u'"');
                return;
            }
            String hex(u"", 0);
            AppendHex(data, n, hex);
            if (typed || sql) {
                AppendTyped(type, hex, out);
            } else {
                out.append(u"X'", 2);
                out.append(hex);
                out.append(u'\'');
            }
            return;
        }
        case kTypeObjectPtr: {
            String text = value->get_String(-1);
            if (typed || sql) {
                out.append(u"ULONG'", -1);
                out.append(text);
                out.append(u'\'');
            } else {
                out.append(text);
            }
            return;
        }
        case kTypeVariant: {
            I_ValueVariant* variant = static_cast<I_ValueVariant*>(value->QueryInterface(iid::I_ValueVariant));
            smart_ptr<I_Value> inner = variant ? variant->get_VariantValue() : smart_ptr<I_Value>();
            if (!inner) {
                out.append(json ? u"null" : u"NULL", -1);
                return;
            }
            Value2StringAlg(inner->get_Type(), inner.get(), static_cast<u16>(mode | kLiteralTyped), out);
            return;
        }
        case kTypeArray: {
            I_ValueArray* array = static_cast<I_ValueArray*>(value->QueryInterface(iid::I_ValueArray));
            out.append(sql ? u"ARRAY[" : u"[", -1);
            if (array) {
                u32 itemType = array->get_ItemsType();
                u32 dim = array->get_DimSize();
                for (u32 i = 1; i <= dim; ++i) {
                    if (i > 1) out.append(u',');
                    smart_ptr<I_Value> item = array->get_ValueAt(i);
                    Value2StringAlg(itemType, item.get(), mode, out);
                }
            }
            out.append(u']');
            return;
        }
        default:
            break;
    }
    if ((type >= kTypeByte && type <= kTypeDecimal) || type == kTypeMoney) {
        String text = value->get_String(-1);
        if (typed)
            AppendTyped(type, text, out);
        else
            out.append(text);
        return;
    }
    out.append(json ? u"null" : u"nullptr", -1);
}

}  // namespace brik
