#include "Values/Value_string.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Localization/Localization.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"
#include "Strings/String.h"
#include "Strings/TextHooks.h"
#include "Values/Value_Convert.h"
#include "Values/Value_Registry.h"
#include "Values/Value_TextNumbers.h"

namespace brik {

namespace {

constexpr const char* kSourceName = "BRIK_Value_String";
// A text announced on the wire larger than this cannot be a real text of a packet.
constexpr u32 kMaxWireTextBytes = 0x3FFFFFF0u;

I_Localizable* SharedLocalizable() {
    if (!internal::pGetLocalizableSys_Shared) return nullptr;
    smart_ptr<I_Localizable> shared = internal::pGetLocalizableSys_Shared();
    // The shared system localizable lives as long as the kernel runs.
    return shared.get();
}

u32 UnitsLength(const char16_t* text) {
    if (!text) return 0;
    if (pzu_strlen) return static_cast<u32>(pzu_strlen(text));
    u32 n = 0;
    while (text[n]) ++n;
    return n;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A scratch area: on the stack up to its size, else on the heap.
template <class T, std::size_t N>
class Scratch {
  public:
    explicit Scratch(std::size_t n) : mData(n <= N ? mLocal : new T[n]) {}
    ~Scratch() {
        if (mData != mLocal) delete[] mData;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* get() { return mData; }

  private:
    T mLocal[N];
    T* mData;
};

}  // namespace

// ---- construction --------------------------------------------------------------------------

Value_string::Value_string() : mLocalizable(SharedLocalizable()) {}

Value_string::Value_string(int maxChars, smart_ptr<I_Localizable> localizable, COMPARE_TYPE compareType)
    : mLocalizable(localizable ? localizable.get() : SharedLocalizable()), mCompareType(compareType) {
    Allocate(static_cast<u32>(maxChars) * 2u + 2u);
}

Value_string::Value_string(const Value_string& other)
    : I_Value(),
      I_Serializable(),
      mLocalizable(other.mLocalizable),
      mIsRemote(other.mIsRemote),
      mIsSingleByte(other.mIsSingleByte),
      mConversionFlag(other.mConversionFlag),
      mCompareType(other.mCompareType) {
    Allocate(other.Room());
    if (other.mStart && other.mTextEnd > other.mStart) {
        u32 n = std::min(static_cast<u32>(other.mTextEnd - other.mStart), Room());
        std::memcpy(mStart, other.mStart, n);
        mTextEnd = mStart + n;
        Terminate();
    }
}

Value_string::~Value_string() { FreeRoom(); }

smart_ptr<I_Value> Value_string::Clone(bool withValue) const {
    Value_string* p = withValue ? new Value_string(*this)
                                : new Value_string(static_cast<int>(get_MaxChars()), nullptr, mCompareType);
    smart_ptr<I_Value> result(p);
    if (!withValue) {
        p->mLocalizable = mLocalizable;
        p->put_IsNull(true);
    }
    p->mIsRemote = mIsRemote;
    p->mIsSingleByte = mIsSingleByte;
    return result;
}

// ---- room ----------------------------------------------------------------------------------

void Value_string::Allocate(u32 bytes) {
    if (bytes == 0) {
        mStart = mRoomEnd = mTextEnd = nullptr;
        return;
    }
    mStart = new char[bytes]();
    mRoomEnd = mStart + bytes;
    mTextEnd = mStart;
}

void Value_string::FreeRoom() {
    delete[] mStart;
    mStart = mRoomEnd = mTextEnd = nullptr;
}

void Value_string::GrowRoomKeep(u32 bytes) {
    if (Room() >= bytes) return;
    u32 keep = get_ByteLength();
    char* block = new char[bytes]();
    if (keep) std::memcpy(block, mStart, keep);
    delete[] mStart;
    mStart = block;
    mRoomEnd = block + bytes;
    mTextEnd = block + keep;
}

void Value_string::Terminate() {
    if (!mStart) return;
    u32 left = static_cast<u32>(mRoomEnd - mTextEnd);
    if (mIsSingleByte) {
        if (left >= 1) *mTextEnd = 0;
    } else {
        if (left >= 2) {
            mTextEnd[0] = 0;
            mTextEnd[1] = 0;
        } else if (left == 1) {
            mTextEnd[0] = 0;
        }
    }
}

bool Value_string::put_Allocated(u32 bytes) {
    if (bytes == Room()) return true;
    FreeRoom();
    Allocate(bytes);
    return true;
}

void Value_string::ApplyRoomRule(u32 needBytes) {
    u32 a = Room();
    if (a < needBytes || static_cast<u64>(a) > 2ull * needBytes) {
        FreeRoom();
        Allocate(needBytes);
    }
}

void Value_string::put_ByteLength(u32 bytes) {
    if (!mStart) return;
    mTextEnd = mStart + std::min(bytes, Room());
    if (get_Type() == kTypeString) std::memset(mTextEnd, 0, static_cast<std::size_t>(mRoomEnd - mTextEnd));
}

void Value_string::put_IsNull(bool isNull) {
    if (!isNull) return;
    mTextEnd = mStart;
    Terminate();
}

void Value_string::LocateEnd() {
    if (!mStart) return;
    if (mIsSingleByte) {
        const void* zero = std::memchr(mStart, 0, Room());
        mTextEnd = zero ? static_cast<char*>(const_cast<void*>(zero)) : mRoomEnd;
        return;
    }
    char* p = mStart;
    while (p + 1 < mRoomEnd && !(p[0] == 0 && p[1] == 0)) p += 2;
    mTextEnd = p;
}

void Value_string::SetupConversionFlag() {
    mConversionFlag = false;
    if (!mLocalizable) return;
    String enc = mLocalizable->get_StorageEncoding();
    mConversionFlag = enc.caseCompare(u"UTF-16", -1) != 0 && enc.caseCompare(u"UTF16", -1) != 0;
}

u32 Value_string::get_Length() const {
    u32 bytes = get_ByteLength();
    return mIsSingleByte ? bytes : bytes / 2;
}

String Value_string::get_TypeString(const char* const) const { return TypeCode2String(get_Type()); }

I_Converter* Value_string::IOConverter() const {
    return mLocalizable ? mLocalizable->get_IOConverter() : nullptr;
}

// ---- text in -------------------------------------------------------------------------------

void Value_string::DoAssign(const char16_t* b, const char16_t* e) {
    u32 count = !b ? 0 : (e ? static_cast<u32>(e - b) : UnitsLength(b));
    if (!mStart) return;
    if (mIsSingleByte) {
        u32 bytes = std::min(count * 2u, Room() - 1);
        if (bytes) std::memcpy(mStart, b, bytes);
        mTextEnd = mStart + bytes;
        *mTextEnd = 0;
        return;
    }
    u32 units = Room() >= 2 ? std::min(count, Room() / 2 - 1) : 0;
    if (units) std::memcpy(mStart, b, units * 2u);
    mTextEnd = mStart + units * 2u;
    Terminate();
}

void Value_string::DoAssign(const char* b, const char* e) {
    u32 count = !b ? 0 : (e ? static_cast<u32>(e - b) : static_cast<u32>(std::strlen(b)));
    if (!mStart) return;
    u32 n = std::min(count, Room() - 1);
    if (n) std::memcpy(mStart, b, n);
    mTextEnd = mStart + n;
    *mTextEnd = 0;
}

void Value_string::put_String(const char16_t* b, const char16_t* e) {
    if (!b) {
        put_IsNull(true);
        return;
    }
    if (!e) e = b + UnitsLength(b);
    DoAssign(b, e);
    put_IsNull(false);
}

void Value_string::put_String(const char* b, const char* e) { put_String(b, e, nullptr); }

void Value_string::put_String(const char* b, const char* e, I_Converter* converter) {
    if (!b) {
        put_IsNull(true);
        return;
    }
    u32 bytes = e ? static_cast<u32>(e - b) : static_cast<u32>(std::strlen(b));
    if (mIsRemote) {
        u32 count = Room() ? std::min(bytes, Room() - 1) : 0;
        if (mStart) {
            const void* zero = std::memchr(b, 0, count);
            u32 copied = zero ? static_cast<u32>(static_cast<const char*>(zero) - b) : count;
            std::memcpy(mStart, b, copied);
            std::memset(mStart + copied, 0, count - copied);
            mTextEnd = mStart + count;
            *mTextEnd = 0;
        }
        mIsSingleByte = true;
        put_IsNull(false);
        return;
    }
    mIsSingleByte = false;
    if (mStart && Room() >= 2) {
        char16_t* dest = reinterpret_cast<char16_t*>(mStart);
        i32 capacity = static_cast<i32>(Room() / 2 - 1);
        char16_t* stop = dest;
        if (mLocalizable) {
            stop = mLocalizable->ConvertToUTF16(b, static_cast<i32>(bytes), dest, capacity, converter);
            if (stop < dest || stop > dest + capacity) stop = dest + capacity;
        } else {
            // No localizable without a kernel: the bytes are taken as Latin-1.
            u32 n = std::min<u32>(bytes, static_cast<u32>(capacity));
            for (u32 i = 0; i < n; ++i) dest[i] = static_cast<unsigned char>(b[i]);
            stop = dest + n;
        }
        mTextEnd = reinterpret_cast<char*>(stop);
        Terminate();
    }
    put_IsNull(false);
}

void Value_string::put_String(const String& text) {
    if (text.isSingleByte()) {
        const char* bytes = text.getBufferA(static_cast<const char*>(nullptr));
        put_String(bytes, bytes ? bytes + text.length() : nullptr);
    } else {
        const char16_t* units = text.c_str();
        put_String(units, units ? units + text.length() : nullptr);
    }
}

void Value_string::DoAssign(const I_Value& other) {
    try {
        if (other.get_IsNull()) {
            put_IsNull(true);
            return;
        }
        put_IsNull(false);
        if (other.get_Type() == get_Type()) {
            const char* b = other.begin();
            const char* e = other.end();
            if (!b) {
                DoAssign(static_cast<const char16_t*>(nullptr), nullptr);
            } else {
                // The units may sit at any address; copy them out first.
                u32 bytes = static_cast<u32>(e - b);
                Scratch<char16_t, 256> units(bytes / 2 + 1);
                std::memcpy(units.get(), b, bytes & ~1u);
                DoAssign(units.get(), units.get() + bytes / 2);
            }
        } else {
            ConvertValue(&other, this);
        }
    } catch (...) {
        // Assignment never fails; the value keeps what the conversion left.
        LogIgnored("converting a value on assignment");
    }
}

void Value_string::Assign(const I_Value& other) { DoAssign(other); }

void Value_string::DoAssignFromUTF16(const Value_string* source, I_Converter* converter) {
    if (!source) return;
    if (!converter) converter = IOConverter();
    if (converter && mStart) {
        i32 error = 0;
        i32 n = converter->FromUTF16(mStart, static_cast<i32>(Room()),
                                     reinterpret_cast<const char16_t*>(source->mStart),
                                     static_cast<i32>(source->get_ByteLength() / 2), error);
        if (error > 0 && error != kConverterBufferOverflow) n = 0;
        put_ByteLength(static_cast<u32>(std::clamp<i32>(n, 0, static_cast<i32>(Room()))));
    }
    if (source->get_IsNull())
        put_IsNull(true);
    else
        put_IsNull(false);
}

// ---- text out ------------------------------------------------------------------------------

char16_t* Value_string::get_String(char16_t* buffer, int maxChars) const {
    if (!buffer || maxChars <= 0) return buffer;
    if (!mStart) return buffer;
    int n = 0;
    if (mIsSingleByte) {
        // Bytes as they came from the peer: widen them for a UTF-16 reader.
        int bytes = static_cast<int>(get_ByteLength());
        if (mLocalizable && bytes > 0) {
            char16_t* stop = mLocalizable->ConvertToUTF16(mStart, bytes, buffer, maxChars, nullptr);
            n = static_cast<int>(std::clamp<std::ptrdiff_t>(stop - buffer, 0, maxChars));
        } else {
            for (; n < bytes && n < maxChars && mStart[n]; ++n)
                buffer[n] = static_cast<unsigned char>(mStart[n]);
        }
    } else {
        int units = static_cast<int>(get_ByteLength() / 2);
        for (; n < units && n < maxChars; ++n) {
            char16_t u;
            std::memcpy(&u, mStart + 2 * n, 2);
            if (!u) break;
            buffer[n] = u;
        }
    }
    buffer[n] = 0;
    return buffer + n;
}

char* Value_string::get_String(char* buffer, int maxChars) const {
    if (!buffer || maxChars <= 0) return buffer;
    if (mIsRemote || mIsSingleByte) {
        if (!mIsSingleByte) return nullptr;
        int n = std::min(maxChars, static_cast<int>(get_ByteLength()));
        if (n > 0) std::memcpy(buffer, mStart, static_cast<std::size_t>(n));
        buffer[std::max(n, 0)] = 0;
        return buffer + std::max(n, 0);
    }
    char* stop = buffer;
    i32 units = static_cast<i32>(get_Length());
    if (units > 0) {
        if (mLocalizable) {
            stop = mLocalizable->ConvertFromUTF16(reinterpret_cast<const char16_t*>(mStart), units, buffer,
                                                  maxChars, nullptr);
            if (stop < buffer || stop > buffer + maxChars) stop = buffer + maxChars;
        } else {
            i32 n = std::min(units, static_cast<i32>(maxChars));
            for (i32 i = 0; i < n; ++i) {
                char16_t u;
                std::memcpy(&u, mStart + 2 * i, 2);
                buffer[i] = u < 0x100 ? static_cast<char>(u) : '?';
            }
            stop = buffer + n;
        }
    }
    *stop = 0;
    return stop;
}

char* Value_string::get_String(char* buffer, int maxChars, I_Converter* converter) const {
    if (!buffer || maxChars <= 0) return buffer;
    char* stop = buffer;
    i32 units = static_cast<i32>(get_Length());
    if (units > 0 && !mIsSingleByte) {
        i32 capacity = maxChars - 1;
        if (mLocalizable) {
            stop = mLocalizable->ConvertFromUTF16(reinterpret_cast<const char16_t*>(mStart), units, buffer,
                                                  capacity, converter ? converter : IOConverter());
            if (stop < buffer || stop > buffer + capacity) stop = buffer + capacity;
        } else if (converter) {
            i32 error = 0;
            i32 n = converter->FromUTF16(buffer, capacity, reinterpret_cast<const char16_t*>(mStart), units,
                                         error);
            stop = buffer + std::clamp<i32>(error > 0 && error != kConverterBufferOverflow ? 0 : n, 0, capacity);
        }
    } else if (units > 0) {
        i32 n = std::min(units, maxChars - 1);
        std::memcpy(buffer, mStart, static_cast<std::size_t>(n));
        stop = buffer + n;
    }
    *stop = 0;
    return stop;
}

String Value_string::get_String(int maxChars) const {
    u32 length = get_Length();
    u32 n = (maxChars < 0 || static_cast<u32>(maxChars) >= length) ? length : static_cast<u32>(maxChars);
    if (mIsSingleByte) return String(mStart ? mStart : "", static_cast<int>(n));
    if (n == 0 || !mStart) return String(u"", 0);
    Scratch<char16_t, 256> units(n);
    std::memcpy(units.get(), mStart, n * 2u);
    return String(units.get(), static_cast<int>(n));
}

// ---- numbers -------------------------------------------------------------------------------

// The text as the number readers see it; the room comes from new[], so units are aligned.
#define BRIK_STRING_VIEW()                                                                   \
    const std::size_t n_ = mIsSingleByte ? get_ByteLength() : get_ByteLength() / 2;          \
    const char* a_ = mStart && n_ && mIsSingleByte ? mStart : nullptr;                      \
    const char16_t* w_ = mStart && n_ && !mIsSingleByte ? reinterpret_cast<const char16_t*>(mStart) : nullptr;

bool Value_string::get_Boolean() const {
    BRIK_STRING_VIEW()
    if (a_) return a_[0] == '1' || internal::TextStartsWithTrue(a_, n_);
    if (w_) return w_[0] == u'1' || internal::TextStartsWithTrue(w_, n_);
    return false;
}

u8 Value_string::get_Byte() const {
    BRIK_STRING_VIEW()
    if (a_) return static_cast<u8>(internal::ParseLong(a_, n_));
    if (w_) return static_cast<u8>(internal::ParseLongW(w_, n_));
    return 0;
}

i32 Value_string::get_Long() const {
    BRIK_STRING_VIEW()
    if (a_) return internal::TextStartsWithTrue(a_, n_) ? 1 : internal::ParseLong(a_, n_);
    if (w_) return internal::TextStartsWithTrue(w_, n_) ? 1 : internal::ParseLongW(w_, n_);
    return 0;
}

i16 Value_string::get_Short() const { return static_cast<i16>(get_Long()); }
u16 Value_string::get_UShort() const { return static_cast<u16>(get_Long()); }
i32 Value_string::get_Medium() const { return get_Long(); }

u32 Value_string::get_ULong() const {
    BRIK_STRING_VIEW()
    if (a_) return internal::TextStartsWithTrue(a_, n_) ? 1u : internal::ParseULong(a_, n_);
    if (w_) return internal::TextStartsWithTrue(w_, n_) ? 1u : internal::ParseULongW(w_, n_);
    return 0;
}

i64 Value_string::get_LLong() const {
    BRIK_STRING_VIEW()
    if (a_) return internal::TextStartsWithTrue(a_, n_) ? 1 : internal::ParseLLong(a_, n_);
    if (w_) return internal::TextStartsWithTrue(w_, n_) ? 1 : internal::ParseLLongW(w_, n_);
    return 0;
}

u64 Value_string::get_ULLong() const {
    BRIK_STRING_VIEW()
    if (a_) {
        if (internal::TextStartsWithTrue(a_, n_)) return 1;
        u64 v = 0;
        internal::ScanULLong(a_, n_, v);
        return v;
    }
    if (w_) return internal::TextStartsWithTrue(w_, n_) ? 1 : internal::ParseULLongW(w_, n_);
    return 0;
}

double Value_string::get_Double() const {
    BRIK_STRING_VIEW()
    if (a_) return internal::TextStartsWithTrue(a_, n_) ? 1.0 : internal::ParseDouble(a_, n_);
    if (w_) return internal::TextStartsWithTrue(w_, n_) ? 1.0 : internal::ParseDoubleW(w_, n_);
    return 0.0;
}

float Value_string::get_Float() const { return static_cast<float>(get_Double()); }

#undef BRIK_STRING_VIEW

void Value_string::PutNumberText(const char* text, int length) {
    put_IsNull(false);
    mIsSingleByte = false;
    if (!mStart || Room() < 2) return;
    u32 count = std::min<u32>(static_cast<u32>(std::max(length, 0)), Room() / 2 - 1);
    char16_t* dest = reinterpret_cast<char16_t*>(mStart);
    internal::WidenAscii(text, count, dest);
    dest[count] = 0;
    put_ByteLength(count * 2u);
}

void Value_string::put_Boolean(bool v) {
    // One character needs a maximum of 2: a maximum of 1 gives an empty text.
    if (get_MaxChars() >= 2)
        PutNumberText(v ? "1" : "0", 1);
    else
        PutNumberText("", 0);
}

void Value_string::put_Byte(u8 v) {
    char buf[4];
    PutNumberText(buf, std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(v)));
}
void Value_string::put_Short(i16 v) {
    char buf[7];
    PutNumberText(buf, std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v)));
}
void Value_string::put_UShort(u16 v) {
    char buf[6];
    PutNumberText(buf, std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(v)));
}
void Value_string::put_Medium(i32 v) { put_Long(v); }
void Value_string::put_Long(i32 v) {
    char buf[12];
    PutNumberText(buf, std::snprintf(buf, sizeof buf, "%" PRId32, v));
}
void Value_string::put_ULong(u32 v) {
    char buf[11];
    PutNumberText(buf, std::snprintf(buf, sizeof buf, "%" PRIu32, v));
}
void Value_string::put_LLong(i64 v) {
    char buf[21];
    PutNumberText(buf, std::snprintf(buf, sizeof buf, "%" PRId64, v));
}
void Value_string::put_ULLong(u64 v) {
    char buf[21];
    PutNumberText(buf, std::snprintf(buf, sizeof buf, "%" PRIu64, v));
}
void Value_string::put_Float(float v) {
    char buf[21];
    PutNumberText(buf, internal::FormatG(static_cast<double>(v), buf, sizeof buf));
}
void Value_string::put_Double(double v) {
    char buf[41];
    PutNumberText(buf, internal::FormatG(v, buf, sizeof buf));
}

// ---- comparison ----------------------------------------------------------------------------

int Value_string::CompareBinary(const char* a, u32 aBytes, const char* b, u32 bBytes) const {
    if (aBytes != bBytes) return aBytes > bBytes ? 1 : -1;
    if (aBytes == 0) return 0;
    return Sign(std::memcmp(a, b, aBytes));
}

int Value_string::CompareNatural(const char16_t* a, u32 aUnits, const char16_t* b, u32 bUnits) const {
    I_Collator* collator = mLocalizable ? mLocalizable->get_Collator() : nullptr;
    if (pzu_strcoll_uu) return Sign(pzu_strcoll_uu(a, static_cast<i32>(aUnits), b, static_cast<i32>(bUnits), collator));
    if (collator) {
        i32 error = 0;
        return Sign(collator->Compare(a, static_cast<i32>(aUnits), b, static_cast<i32>(bUnits), error));
    }
    // No collation service: order by code units.
    u32 n = std::min(aUnits, bUnits);
    for (u32 i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return aUnits == bUnits ? 0 : (aUnits < bUnits ? -1 : 1);
}

int Value_string::Compare(const I_Value& other, COMPARE_TYPE type) const {
    const char* ob = other.begin();
    u32 obytes = ob ? static_cast<u32>(other.end() - ob) : 0;
    bool binary = mIsRemote || mIsSingleByte || mCompareType == BinaryCompare || type == BinaryCompare;
    if (!binary) {
        if (type != NatureCompare) return 0;
        u32 an = get_Length();
        u32 bn = other.get_Length();
        Scratch<char16_t, 256> a(an + 1);
        Scratch<char16_t, 256> b(bn + 1);
        if (an) std::memcpy(a.get(), mStart, an * 2u);
        bn = std::min(bn, obytes / 2);
        if (bn) std::memcpy(b.get(), ob, bn * 2u);
        return CompareNatural(a.get(), an, b.get(), bn);
    }
    return CompareBinary(mStart, get_ByteLength(), ob, obytes);
}

// ---- index form ----------------------------------------------------------------------------

u32 Value_string::get_ByteLengthForIndex() const {
    u32 bytes = get_ByteLength();
    if (bytes <= kMaxIndexDataBytes) return bytes + 1;
    return mIsSingleByte ? 128 : kMaxIndexBytes;
}

u32 Value_string::CopyToIndex(void* key, bool) const {
    u32 n = get_ByteLengthForIndex() - 1;
    unsigned char* out = static_cast<unsigned char*>(key);
    out[0] = static_cast<unsigned char>(n);
    if (n) std::memcpy(out + 1, mStart, n);
    return n + 1;
}

void Value_string::CopyFromIndex(const void* key, bool) {
    const unsigned char* in = static_cast<const unsigned char*>(key);
    u32 n = std::min<u32>(in[0], Room());
    if (mStart) {
        if (n) std::memcpy(mStart, in + 1, n);
        mTextEnd = mStart + n;
        Terminate();
    }
    put_IsNull(false);
}

namespace {

// Entry units copied to an aligned buffer (keys sit at any address).
u32 EntryUnits(const unsigned char* data, u32 bytes, char16_t* out) {
    u32 units = bytes / 2;
    std::memcpy(out, data, units * 2u);
    return units;
}

}  // namespace

int Value_string::CompareToIndexValue(const I_Value* test, const void* key, u32 limit, bool) const {
    const unsigned char* entry = static_cast<const unsigned char*>(key);
    u32 tb = (test->get_ByteLengthForIndex() - 1) & 0xFF;
    u32 tc = mIsSingleByte ? tb : tb / 2;
    u32 eb = entry[0];
    const unsigned char* data = entry + 1;
    const char* t = test->begin();
    bool binary = mIsRemote || mIsSingleByte || mCompareType == BinaryCompare;
    char16_t testUnits[kMaxIndexBytes];
    if (!binary && tc) std::memcpy(testUnits, t, tc * 2u);

    if (mConversionFlag && mLocalizable) {
        char16_t buf[kMaxIndexBytes];
        char16_t* stop = mLocalizable->ConvertToUTF16(reinterpret_cast<const char*>(data), static_cast<i32>(eb), buf,
                                                      static_cast<i32>(kMaxIndexBytes),
                                                      mLocalizable->get_StorageConverter());
        u32 produced = static_cast<u32>(std::clamp<std::ptrdiff_t>(stop - buf, 0, kMaxIndexBytes));
        if (binary) {
            u32 ec = mIsSingleByte ? eb : produced * 2u;
            if (limit) {
                u32 cut = mIsSingleByte ? limit : limit * 2u;
                tb = std::min(tb, cut);
                ec = std::min(ec, cut);
            }
            if (tb != ec) return tb > ec ? 1 : -1;
            return tb ? Sign(std::memcmp(t, buf, tb)) : 0;
        }
        u32 ec = mIsSingleByte ? eb : produced;
        if (limit) {
            tc = std::min(tc, limit);
            ec = std::min(ec, limit);
        }
        return CompareNatural(testUnits, tc, buf, ec);
    }
    if (binary) {
        if (limit) {
            u32 cut = mIsSingleByte ? limit : limit * 2u;
            tb = std::min(tb, cut);
            eb = std::min(eb, cut);
        }
        return CompareBinary(t, tb, reinterpret_cast<const char*>(data), eb);
    }
    char16_t entryUnits[kMaxIndexBytes];
    u32 ec = mIsSingleByte ? eb : EntryUnits(data, eb, entryUnits);
    if (limit) {
        tc = std::min(tc, limit);
        ec = std::min(ec, limit);
    }
    return CompareNatural(testUnits, tc, entryUnits, ec);
}

int Value_string::CompareIndexValues(const void* left, const void* right, bool) const {
    const unsigned char* a = static_cast<const unsigned char*>(left);
    const unsigned char* b = static_cast<const unsigned char*>(right);
    u32 ab = a[0];
    u32 bb = b[0];
    bool binary = mIsRemote || mIsSingleByte || mCompareType == BinaryCompare;
    char16_t abuf[kMaxIndexBytes];
    char16_t bbuf[kMaxIndexBytes];
    if (mConversionFlag && mLocalizable) {
        I_Converter* storage = mLocalizable->get_StorageConverter();
        char16_t* as = mLocalizable->ConvertToUTF16(reinterpret_cast<const char*>(a + 1), static_cast<i32>(ab), abuf,
                                                    static_cast<i32>(kMaxIndexBytes), storage);
        char16_t* bs = mLocalizable->ConvertToUTF16(reinterpret_cast<const char*>(b + 1), static_cast<i32>(bb), bbuf,
                                                    static_cast<i32>(kMaxIndexBytes), storage);
        u32 an = static_cast<u32>(std::clamp<std::ptrdiff_t>(as - abuf, 0, kMaxIndexBytes));
        u32 bn = static_cast<u32>(std::clamp<std::ptrdiff_t>(bs - bbuf, 0, kMaxIndexBytes));
        if (binary)
            return CompareBinary(reinterpret_cast<const char*>(abuf), an * 2u, reinterpret_cast<const char*>(bbuf),
                                 bn * 2u);
        return CompareNatural(abuf, an, bbuf, bn);
    }
    if (binary) return CompareBinary(reinterpret_cast<const char*>(a + 1), ab, reinterpret_cast<const char*>(b + 1), bb);
    u32 an = mIsSingleByte ? ab : EntryUnits(a + 1, ab, abuf);
    u32 bn = mIsSingleByte ? bb : EntryUnits(b + 1, bb, bbuf);
    return CompareNatural(abuf, an, bbuf, bn);
}

// ---- binary form ---------------------------------------------------------------------------

void Value_string::ToBinaryRepresentation(char* data) const {
    u32 n = get_ByteLength();
    std::memcpy(data, &n, 4);
    if (n) std::memcpy(data + 4, mStart, n);
}

void Value_string::FromBinaryRepresentation(const char* data) {
    u32 n;
    std::memcpy(&n, data, 4);
    if (n == 0) {
        put_String("", static_cast<const char*>(nullptr));
        return;
    }
    if (Room() < n + 2) {
        FreeRoom();
        Allocate(n + 2);
    }
    std::memcpy(mStart, data + 4, n);
    mTextEnd = mStart + n;
    Terminate();
    put_IsNull(false);
}

// ---- test values ---------------------------------------------------------------------------

void Value_string::Init() {
    u32 m = get_MaxChars();
    if (m == 0 || !mStart) {
        put_IsNull(true);
        return;
    }
    if (mIsSingleByte) {
        std::memset(mStart, 'a', m);
        mTextEnd = mStart + m;
    } else {
        u32 units = m / 2;
        char16_t* p = reinterpret_cast<char16_t*>(mStart);
        for (u32 i = 0; i < units; ++i) p[i] = u'a';
        mTextEnd = mStart + units * 2u;
    }
    Terminate();
    put_IsNull(false);
}

void Value_string::Increment() {
    if (!mStart) return;
    if (mIsSingleByte) {
        u32 n = get_ByteLength();
        signed char c = static_cast<signed char>(mStart[0]);
        char next = c >= 'z' ? 'a' : static_cast<char>(c + 1);
        std::memset(mStart, next, n);
        return;
    }
    u32 units = get_Length();
    char16_t* p = reinterpret_cast<char16_t*>(mStart);
    char16_t c = p[0];
    char16_t next = c < u'z' ? static_cast<char16_t>(c + 1) : u'a';
    for (u32 i = 0; i < units; ++i) p[i] = next;
}

// ---- wire form -----------------------------------------------------------------------------

void Value_string::To(I_PacketSnd* packet, bool) const {
    ItemCountGuard guard(packet);
    if (mIsRemote)
        WriteClientSide(packet);
    else
        WriteServerSide(packet);
}

void Value_string::From(I_PacketRcv* packet, bool) {
    if (mIsRemote)
        ReadClientSide(packet);
    else
        ReadServerSide(packet);
}

void Value_string::WriteClientSide(I_PacketSnd* packet) const {
    u32 n = get_ByteLength();
    packet->put_ULongParam(n);
    if (n > 0) {
        packet->put_ByteParam(mIsSingleByte ? 1 : 0);
        packet->put_BinaryParam(mStart, n);
    }
}

void Value_string::ReadClientSide(I_PacketRcv* packet) {
    u32 a = packet->get_ULongParam();
    if (a == 0) {
        mTextEnd = mStart;
        Terminate();
        mIsSingleByte = packet->get_IsSingleByte();
        return;
    }
    if (a > kMaxWireTextBytes || a > packet->get_Length()) throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
    u8 f = packet->get_ByteParam();
    GrowRoomKeep(a + 2);
    mIsSingleByte = f != 0;
    packet->get_BinaryParam(mStart, a);
    mTextEnd = mStart + a;
    mTextEnd[0] = 0;
    mTextEnd[1] = 0;
}

void Value_string::WriteServerSide(I_PacketSnd* packet) const {
    u32 L = get_ByteLength();
    if (L == 0) {
        packet->put_ULongParam(0);
        return;
    }
    I_Converter* connection = packet->get_Converter();
    if (packet->get_IsSingleByte()) {
        if (mIsSingleByte) {
            packet->put_ULongParam(L);
            packet->put_ByteParam(1);
            packet->put_BinaryParam(mStart, L);
            return;
        }
        I_Converter* converter = IOConverter();
        if (!converter) converter = connection;
        u32 units = L / 2;
        // One UTF-16 unit can take up to the converter's maximum bytes (3 for UTF-8): size
        // the buffer for that so no text is cut or overrun.
        u32 perUnit = converter ? std::max<u32>(converter->get_MaxBytesPerUnit(), 1) : 4;
        u32 capacity = std::max<u32>(units * perUnit, L);
        Scratch<char, 256> buf(capacity + 1);
        i32 produced = 0;
        if (converter) {
            i32 error = 0;
            produced = converter->FromUTF16(buf.get(), static_cast<i32>(capacity),
                                            reinterpret_cast<const char16_t*>(mStart), static_cast<i32>(units), error);
            if (error > 0)
                ThrowInternalError(ERR_INTERNAL_ERROR, kSourceName, "brik::Value_string::To_OnServerSide_U", 1806,
                                   "FromUTF16()");
        } else if (mLocalizable) {
            char* stop = mLocalizable->ConvertFromUTF16(reinterpret_cast<const char16_t*>(mStart),
                                                        static_cast<i32>(units), buf.get(),
                                                        static_cast<i32>(capacity), nullptr);
            produced = static_cast<i32>(std::clamp<std::ptrdiff_t>(stop - buf.get(), 0, capacity));
        }
        produced = std::clamp<i32>(produced, 0, static_cast<i32>(capacity));
        packet->put_ULongParam(static_cast<u32>(produced));
        packet->put_ByteParam(1);
        packet->put_BinaryParam(buf.get(), static_cast<u32>(produced));
        return;
    }
    if (!connection) {
        packet->put_ULongParam(L);
        packet->put_ByteParam(0);
        packet->put_BinaryParam(mStart, L);
        return;
    }
    u32 units = L / 2;
    u32 perUnit = std::max<u32>(connection->get_MaxBytesPerUnit(), 2);
    u32 capacity = units * perUnit;
    Scratch<char, 256> buf(capacity + 1);
    i32 error = 0;
    i32 produced = connection->FromUTF16(buf.get(), static_cast<i32>(capacity),
                                         reinterpret_cast<const char16_t*>(mStart), static_cast<i32>(units), error);
    if (error > 0)
        ThrowInternalError(ERR_INTERNAL_ERROR, kSourceName, "brik::Value_string::To_OnServerSide_U", 1806, "FromUTF16()");
    produced = std::clamp<i32>(produced, 0, static_cast<i32>(capacity));
    packet->put_ULongParam(static_cast<u32>(produced));
    packet->put_ByteParam(0);
    packet->put_BinaryParam(buf.get(), static_cast<u32>(produced));
}

void Value_string::ReadServerSide(I_PacketRcv* packet) {
    u32 a = packet->get_ULongParam();
    if (a == 0) {
        mTextEnd = mStart;
        Terminate();
        return;
    }
    if (a > kMaxWireTextBytes || a > packet->get_Length()) throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
    u8 f = packet->get_ByteParam();
    u32 need = (f ? 2u * a : a) + 2u;
    if (Room() < need) {
        FreeRoom();
        Allocate(need);
    }
    I_Converter* connection = packet->get_Converter();
    mIsSingleByte = false;
    if (f == 0) {
        if (!connection) {
            packet->get_BinaryParam(mStart, a);
            mTextEnd = mStart + (a & ~1u);
            Terminate();
            return;
        }
        Scratch<char, 256> raw(a);
        packet->get_BinaryParam(raw.get(), a);
        i32 error = 0;
        i32 capacity = static_cast<i32>(Room() / 2 - 1);
        i32 n = connection->ToUTF16(reinterpret_cast<char16_t*>(mStart), capacity, raw.get(), static_cast<i32>(a),
                                    error);
        if (error > 0)
            ThrowInternalError(ERR_INTERNAL_ERROR, kSourceName, "brik::Value_string::From_OnServerSide_U", 1666,
                               "ToUTF16()");
        mTextEnd = mStart + 2u * static_cast<u32>(std::clamp<i32>(n, 0, capacity));
        Terminate();
        return;
    }
    Scratch<char, 256> raw(a);
    packet->get_BinaryParam(raw.get(), a);
    char16_t* dest = reinterpret_cast<char16_t*>(mStart);
    i32 capacity = static_cast<i32>(Room() / 2);
    I_Converter* converter = IOConverter();
    if (!converter) converter = connection;
    char16_t* stop = dest;
    if (mLocalizable) {
        stop = mLocalizable->ConvertToUTF16(raw.get(), static_cast<i32>(a), dest, capacity, converter);
        if (stop < dest || stop > dest + capacity) stop = dest + capacity;
    } else if (converter) {
        i32 error = 0;
        i32 n = converter->ToUTF16(dest, capacity, raw.get(), static_cast<i32>(a), error);
        stop = dest + std::clamp<i32>(error > 0 && error != kConverterBufferOverflow ? 0 : n, 0, capacity);
    } else {
        u32 n = std::min<u32>(a, static_cast<u32>(capacity));
        for (u32 i = 0; i < n; ++i) dest[i] = static_cast<unsigned char>(raw.get()[i]);
        stop = dest + n;
    }
    mTextEnd = reinterpret_cast<char*>(stop);
    Terminate();
}

// ---- Value_string_null ---------------------------------------------------------------------

Value_string_null::Value_string_null(int maxChars, smart_ptr<I_Localizable> localizable, COMPARE_TYPE compareType)
    : Value_string(maxChars, std::move(localizable), compareType) {}

Value_string_null::Value_string_null(const Value_string_null& other) : Value_string(other), mIsNull(other.mIsNull) {
    if (mIsNull) {
        mTextEnd = mStart;
        Terminate();
    }
}

smart_ptr<I_Value> Value_string_null::Clone(bool withValue) const {
    Value_string_null* p =
        withValue ? new Value_string_null(*this)
                  : new Value_string_null(static_cast<int>(get_MaxChars()), nullptr, mCompareType);
    smart_ptr<I_Value> result(p);
    if (!withValue) {
        p->mLocalizable = mLocalizable;
        p->put_IsNull(true);
    }
    p->mIsRemote = mIsRemote;
    p->mIsSingleByte = mIsSingleByte;
    return result;
}

void Value_string_null::put_IsNull(bool isNull) {
    mIsNull = isNull;
    Value_string::put_IsNull(isNull);
}

int Value_string_null::Compare(const I_Value& other, COMPARE_TYPE type) const {
    bool otherNull = other.get_IsNull();
    if (mIsNull) return otherNull ? 0 : -1;
    if (otherNull) return 1;
    return Value_string::Compare(other, type);
}

// ---- Value_text_null -----------------------------------------------------------------------

Value_text_null::Value_text_null(smart_ptr<I_Localizable> localizable)
    : Value_string_null(128, std::move(localizable), NatureCompare) {}

smart_ptr<I_Value> Value_text_null::Clone(bool withValue) const {
    Value_text_null* p = withValue ? new Value_text_null(*this) : new Value_text_null(smart_ptr<I_Localizable>());
    smart_ptr<I_Value> result(p);
    if (!withValue) {
        p->mLocalizable = mLocalizable;
        p->put_Allocated(Room());
        p->put_IsNull(true);
    }
    p->mIsRemote = mIsRemote;
    p->mIsSingleByte = mIsSingleByte;
    return result;
}

void Value_text_null::DoAssign(const char16_t* b, const char16_t* e) {
    u32 count = !b ? 0 : (e ? static_cast<u32>(e - b) : UnitsLength(b));
    if (mIsSingleByte) {
        u32 bytes = count * 2u;
        ApplyRoomRule(bytes * 2u + 2u);
        if (bytes) std::memcpy(mStart, b, bytes);
        mTextEnd = mStart + bytes;
        Terminate();
        return;
    }
    ApplyRoomRule(count * 2u + 2u);
    if (count) std::memcpy(mStart, b, count * 2u);
    mTextEnd = mStart + count * 2u;
    Terminate();
}

void Value_text_null::DoAssign(const char* b, const char* e) {
    u32 bytes = !b ? 0 : (e ? static_cast<u32>(e - b) : static_cast<u32>(std::strlen(b)));
    ApplyRoomRule(bytes * 2u + 2u);
    if (bytes) std::memcpy(mStart, b, bytes);
    mTextEnd = mStart + (mIsSingleByte ? bytes : bytes * 2u);
    if (!mIsSingleByte && bytes) std::memset(mStart + bytes, 0, bytes);
    Terminate();
}

void Value_text_null::put_String(const char16_t* b, const char16_t* e) {
    if (!b) {
        put_IsNull(true);
        return;
    }
    u32 count = e ? static_cast<u32>(e - b) : UnitsLength(b);
    ApplyRoomRule(count * 2u + 2u);
    if (count) std::memcpy(mStart, b, count * 2u);
    mTextEnd = mStart + count * 2u;
    Terminate();
    put_IsNull(false);
}

void Value_text_null::put_String(const char* b, const char* e, I_Converter* converter) {
    if (!b) {
        put_IsNull(true);
        return;
    }
    u32 bytes = e ? static_cast<u32>(e - b) : static_cast<u32>(std::strlen(b));
    if (mIsRemote) {
        mIsSingleByte = true;
        ApplyRoomRule(bytes * 2u + 2u);
        if (bytes) std::memcpy(mStart, b, bytes);
        mTextEnd = mStart + bytes;
        *mTextEnd = 0;
        put_IsNull(false);
        return;
    }
    mIsSingleByte = false;
    if (bytes == 0) {
        ApplyRoomRule(2);
        mTextEnd = mStart;
        Terminate();
        put_IsNull(false);
        return;
    }
    Scratch<char16_t, 256> units(bytes + 1);
    u32 produced = 0;
    if (mLocalizable) {
        char16_t* stop =
            mLocalizable->ConvertToUTF16(b, static_cast<i32>(bytes), units.get(), static_cast<i32>(bytes + 1), converter);
        produced = static_cast<u32>(std::clamp<std::ptrdiff_t>(stop - units.get(), 0, bytes + 1));
    } else {
        for (u32 i = 0; i < bytes; ++i) units.get()[i] = static_cast<unsigned char>(b[i]);
        produced = bytes;
    }
    ApplyRoomRule(produced * 2u + 2u);
    if (produced) std::memcpy(mStart, units.get(), produced * 2u);
    mTextEnd = mStart + produced * 2u;
    Terminate();
    put_IsNull(false);
}

void Value_text_null::Assign(const I_Value& other) {
    u32 chars = other.get_Category() == vcString ? other.get_Length() : other.get_MaxChars();
    // A kind without a character limit gives its own text length instead.
    if (chars >= 0x3FFFFFFFu) chars = other.get_Length();
    ApplyRoomRule(chars * 2u + 2u);
    Value_string::DoAssign(other);
}

void Value_text_null::DoAssignFromUTF16(const Value_string* source, I_Converter* converter) {
    if (!source) return;
    I_Converter* c = converter ? converter : IOConverter();
    // Up to the converter's maximum bytes per unit (3 for UTF-8), so nothing is cut.
    u32 perUnit = c ? std::max<u32>(c->get_MaxBytesPerUnit(), 2) : 2;
    ApplyRoomRule((source->get_ByteLength() / 2) * perUnit + 1);
    Value_string::DoAssignFromUTF16(source, converter);
}

#define BRIK_TEXT_SETTER(Name, Type, Need) \
    void Value_text_null::Name(Type v) {   \
        ApplyRoomRule(Need);               \
        Value_string::Name(v);             \
    }
BRIK_TEXT_SETTER(put_Boolean, bool, 16)
BRIK_TEXT_SETTER(put_Byte, u8, 8)
BRIK_TEXT_SETTER(put_Short, i16, 14)
BRIK_TEXT_SETTER(put_UShort, u16, 12)
BRIK_TEXT_SETTER(put_Medium, i32, 24)
BRIK_TEXT_SETTER(put_Long, i32, 24)
BRIK_TEXT_SETTER(put_ULong, u32, 22)
BRIK_TEXT_SETTER(put_LLong, i64, 42)
BRIK_TEXT_SETTER(put_ULLong, u64, 42)
BRIK_TEXT_SETTER(put_Float, float, 42)
BRIK_TEXT_SETTER(put_Double, double, 82)
#undef BRIK_TEXT_SETTER

// ---- matrix cells --------------------------------------------------------------------------

void Convert_str_str(const I_Value* source, I_Value* target) {
    char* dest = const_cast<char*>(target->begin());
    const char* b = source->begin();
    const char* e = source->end();
    u32 max = target->get_MaxChars();
    u32 room = target->get_Allocated();
    if (room < 2) max = 0;
    else max = std::min(max, room / 2 - 1);
    u32 count = 0;
    if (dest && b) {
        u32 units = static_cast<u32>(e - b) / 2;
        for (; count < units && count < max; ++count) {
            char16_t u;
            std::memcpy(&u, b + 2 * count, 2);
            if (!u) break;
            std::memcpy(dest + 2 * count, &u, 2);
        }
        if (room >= count * 2u + 2u) std::memset(dest + 2 * count, 0, 2);
    }
    target->put_ByteLength(count * 2u);
}

void Convert_bin_str(const I_Value* source, I_Value* target) {
    Value_string* text = dynamic_cast<Value_string*>(target);
    if (text && text->get_Localizable() && text->get_Localizable()->get_IOConverter()) {
        const char* b = source->begin();
        text->put_String(b ? b : "", b ? source->end() : nullptr);
        return;
    }
    Convert_str_str(source, target);
}

void Convert_bin_bin(const I_Value* source, I_Value* target) {
    char* dest = const_cast<char*>(target->begin());
    const char* b = source->begin();
    const char* e = source->end();
    u32 room = target->get_Allocated();
    u32 count = 0;
    if (dest && b) {
        u32 n = static_cast<u32>(e - b);
        for (; count < n && count < room && b[count]; ++count) dest[count] = b[count];
        if (count < room) dest[count] = 0;
    }
    target->put_ByteLength(count);
}

// ---- factories -----------------------------------------------------------------------------

namespace {

I_Value* MakeString(bool nullable, void* arg1, void* arg2, int defaultChars) {
    int maxChars = arg1 ? *static_cast<int*>(arg1) : defaultChars;
    smart_ptr<I_Localizable> loc(static_cast<I_Localizable*>(arg2));
    if (nullable) return new Value_string_null(maxChars, loc, NatureCompare);
    return new Value_string(maxChars, loc, NatureCompare);
}

}  // namespace

I_Value* CreateValueString(bool nullable, void* arg1, void* arg2) { return MakeString(nullable, arg1, arg2, 20); }
I_Value* CreateValueVarChar(bool nullable, void* arg1, void* arg2) { return MakeString(nullable, arg1, arg2, 2044); }

I_Value* CreateValueText(bool, void* arg1, void* arg2) {
    smart_ptr<I_Localizable> loc(static_cast<I_Localizable*>(arg2));
    Value_text_null* text = new Value_text_null(loc);
    if (arg1) text->ResizeChars(static_cast<int>(*static_cast<u32*>(arg1)));
    return text;
}

namespace internal {

I_Value* CreateValue_String(u16 flags, int maxChars, smart_ptr<I_Localizable> locale, bool remote) {
    return CreateValue(kTypeString, flags, &maxChars, locale.get(), remote);
}
I_Value* CreateValue_VarChar(u16 flags, int maxChars, smart_ptr<I_Localizable> locale, bool remote) {
    return CreateValue(kTypeVarChar, flags, &maxChars, locale.get(), remote);
}
I_Value* CreateValue_Text(u16 flags, smart_ptr<I_Localizable> locale, bool remote) {
    return CreateValue(kTypeText, flags, nullptr, locale.get(), remote);
}
I_Value* CreateValue_JSON(u16 flags, smart_ptr<I_Localizable> locale, bool remote) {
    return CreateValue(kTypeJSON, flags, nullptr, locale.get(), remote);
}

}  // namespace internal

}  // namespace brik
