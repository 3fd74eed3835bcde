#include "Packets/MemoryPacket.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Exceptions/Exceptions.h"
#include "Localization/I_Converter.h"
#include "Strings/String.h"

namespace brik {

namespace {

constexpr const char* kSourceName = "ZNetwork\\ZNETW_Packet";

u32 UnitsLength(const char16_t* text) {
    u32 n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

// ---- sending -------------------------------------------------------------------------------

void MemoryPacketSnd::BeginPacket(u64 objectId, u32 command, u16 protocol) {
    mObjectId = objectId;
    mCommand = command;
    mProtocol = protocol;
    mPayload.clear();
    mItemCount = 0;
}

bool MemoryPacketSnd::get_IsSingleByte() const { return mConverter && mConverter->get_IsByteEncoding(); }

void MemoryPacketSnd::Append(const void* data, u32 n) {
    const u8* p = static_cast<const u8*>(data);
    mPayload.insert(mPayload.end(), p, p + n);
}

void MemoryPacketSnd::AppendBigEndian(u64 v, u32 width) {
    u8 bytes[8];
    for (u32 i = 0; i < width; ++i) bytes[i] = static_cast<u8>(v >> (8 * (width - 1 - i)));
    Append(bytes, width);
    ++mItemCount;
}

void MemoryPacketSnd::put_BinaryParam(const void* data, u32 length) {
    if (length) Append(data, length);
    ++mItemCount;
}
void MemoryPacketSnd::put_BoolParam(bool v) { AppendBigEndian(v ? 1 : 0, 1); }
void MemoryPacketSnd::put_ByteParam(u8 v) { AppendBigEndian(v, 1); }
void MemoryPacketSnd::put_CharParam(i8 v) { AppendBigEndian(static_cast<u8>(v), 1); }
void MemoryPacketSnd::put_UCharParam(char16_t v) { AppendBigEndian(v, 2); }
void MemoryPacketSnd::put_ShortParam(i16 v) { AppendBigEndian(static_cast<u16>(v), 2); }
void MemoryPacketSnd::put_UShortParam(u16 v) { AppendBigEndian(v, 2); }
void MemoryPacketSnd::put_LongParam(i32 v) { AppendBigEndian(static_cast<u32>(v), 4); }
void MemoryPacketSnd::put_ULongParam(u32 v) { AppendBigEndian(v, 4); }
void MemoryPacketSnd::put_RemoteIDParam(u64 v) { AppendBigEndian(v, 8); }
void MemoryPacketSnd::put_FloatParam(float v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    AppendBigEndian(bits, 4);
}
void MemoryPacketSnd::put_DoubleParam(double v) {
    u64 bits;
    std::memcpy(&bits, &v, 8);
    AppendBigEndian(bits, 8);
}
void MemoryPacketSnd::put_LLongParam(i64 v) { AppendBigEndian(static_cast<u64>(v), 8); }
void MemoryPacketSnd::put_ULLongParam(u64 v) { AppendBigEndian(v, 8); }

void MemoryPacketSnd::PutUnits(const char16_t* units, u32 n) {
    if (!mConverter) {
        put_ULongParam(n);
        if (n > 0) {
            put_ByteParam(0);
            put_BinaryParam(units, n * 2u);
        }
        return;
    }
    if (!mConverter->get_IsByteEncoding()) {
        put_ULongParam(n);
        if (n == 0) return;
        std::unique_ptr<char[]> buf(new char[n * 2u]());
        i32 error = 0;
        mConverter->FromUTF16(buf.get(), static_cast<i32>(n * 2u), units, static_cast<i32>(n), error);
        if (error > 0)
            ThrowInternalError(ERR_INTERNAL_ERROR, kSourceName, "brik::PacketSnd::put_UCharStrParam_Algorithm", __LINE__,
                               "PacketSnd::put_UCharStrParam_Algorithm() -> fromUChars()");
        put_ByteParam(0);
        put_BinaryParam(buf.get(), n * 2u);
        return;
    }
    if (n == 0) {
        put_ULongParam(0);
        return;
    }
    u32 capacity = n * std::max<u32>(mConverter->get_MaxBytesPerUnit(), 1);
    char scratch[1024];
    std::unique_ptr<char[]> heap;
    char* buf = scratch;
    if (capacity > sizeof scratch) {
        heap.reset(new char[capacity]);
        buf = heap.get();
    }
    i32 error = 0;
    i32 m = mConverter->FromUTF16(buf, static_cast<i32>(capacity), units, static_cast<i32>(n), error);
    if (error > 0)
        ThrowInternalError(ERR_INTERNAL_ERROR, kSourceName, "brik::PacketSnd::put_UCharStrParam_Algorithm", __LINE__,
                           "PacketSnd::put_UCharStrParam_Algorithm() -> fromUChars()");
    if (m < 0) m = 0;
    put_ULongParam(static_cast<u32>(m));
    if (m > 0) {
        put_ByteParam(1);
        put_BinaryParam(buf, static_cast<u32>(m));
    }
}

void MemoryPacketSnd::put_StringParam(const String& s) {
    ItemCountGuard guard(this);
    if (s.isSingleByte()) {
        const char* bytes = s.getBufferA(static_cast<const char*>(nullptr));
        u32 n = static_cast<u32>(s.length());
        if (!bytes || n == 0) {
            put_ULongParam(0);
            return;
        }
        put_ULongParam(n);
        put_ByteParam(1);
        put_BinaryParam(bytes, n);
        return;
    }
    const char16_t* units = s.c_str();
    if (!units) {
        put_ULongParam(0);
        return;
    }
    PutUnits(units, static_cast<u32>(s.length()));
}

void MemoryPacketSnd::put_CharStrParam(const char* text, i32 length) {
    ItemCountGuard guard(this);
    u32 n = 0;
    if (text) n = length < 0 ? static_cast<u32>(std::strlen(text)) : static_cast<u32>(length);
    if (n == 0) {
        put_ULongParam(0);
        return;
    }
    put_ULongParam(n);
    put_ByteParam(1);
    put_BinaryParam(text, n);
}

void MemoryPacketSnd::put_UCharStrParam(const char16_t* text, i32 length) {
    ItemCountGuard guard(this);
    if (!text) {
        put_ULongParam(0);
        return;
    }
    PutUnits(text, length < 0 ? UnitsLength(text) : static_cast<u32>(length));
}

// ---- receiving -----------------------------------------------------------------------------

MemoryPacketRcv::MemoryPacketRcv(const u8* payload, u32 length, u16 itemCount, I_Converter* converter)
    : mPayload(payload, payload + length), mConverter(converter), mItemCount(itemCount) {}

MemoryPacketRcv::MemoryPacketRcv(const MemoryPacketSnd& sent)
    : mPayload(sent.get_Payload()),
      mConverter(sent.get_Converter()),
      mObjectId(sent.get_ObjectID()),
      mCommand(sent.get_Command()),
      mProtocol(sent.get_Protocol()),
      mItemCount(sent.get_ItemCount()) {}

bool MemoryPacketRcv::get_IsSingleByte() const { return mConverter && mConverter->get_IsByteEncoding(); }

const u8* MemoryPacketRcv::Take(u32 n) {
    if (n > mPayload.size() - mCursor) throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
    const u8* p = mPayload.data() + mCursor;
    mCursor += n;
    return p;
}

u64 MemoryPacketRcv::TakeBigEndian(u32 width) {
    const u8* p = Take(width);
    u64 v = 0;
    for (u32 i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

void MemoryPacketRcv::get_BinaryParam(void* destination, u32 length) {
    const u8* p = Take(length);
    if (destination && length) std::memcpy(destination, p, length);
}
bool MemoryPacketRcv::get_BoolParam() { return TakeBigEndian(1) != 0; }
u8 MemoryPacketRcv::get_ByteParam() { return static_cast<u8>(TakeBigEndian(1)); }
i8 MemoryPacketRcv::get_CharParam() { return static_cast<i8>(TakeBigEndian(1)); }
char16_t MemoryPacketRcv::get_UCharParam() { return static_cast<char16_t>(TakeBigEndian(2)); }
i16 MemoryPacketRcv::get_ShortParam() { return static_cast<i16>(TakeBigEndian(2)); }
u16 MemoryPacketRcv::get_UShortParam() { return static_cast<u16>(TakeBigEndian(2)); }
i32 MemoryPacketRcv::get_LongParam() { return static_cast<i32>(TakeBigEndian(4)); }
u32 MemoryPacketRcv::get_ULongParam() { return static_cast<u32>(TakeBigEndian(4)); }
u64 MemoryPacketRcv::get_RemoteIDParam() { return TakeBigEndian(8); }
float MemoryPacketRcv::get_FloatParam() {
    u32 bits = static_cast<u32>(TakeBigEndian(4));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
double MemoryPacketRcv::get_DoubleParam() {
    u64 bits = TakeBigEndian(8);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
i64 MemoryPacketRcv::get_LLongParam() { return static_cast<i64>(TakeBigEndian(8)); }
u64 MemoryPacketRcv::get_ULLongParam() { return TakeBigEndian(8); }

void MemoryPacketRcv::Need(u64 bytes) const {
    if (bytes > mPayload.size() - mCursor) throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
}

void MemoryPacketRcv::TakeUnits(char16_t* destination, u32 count) {
    const u8* p = Take(count * 2u);
    if (mConverter && !mConverter->get_IsByteEncoding()) {
        i32 error = 0;
        i32 n = mConverter->ToUTF16(destination, static_cast<i32>(count), reinterpret_cast<const char*>(p),
                                    static_cast<i32>(count * 2u), error);
        if (error > 0)
            ThrowInternalError(ERR_INTERNAL_ERROR, kSourceName, "brik::PacketRcv::get_UCharStrParam_Algorithm", __LINE__,
                               "PacketRcv::get_UCharStrParam_Algorithm() -> toUChars()");
        for (u32 i = static_cast<u32>(n < 0 ? 0 : n); i < count; ++i) destination[i] = 0;
        return;
    }
    std::memcpy(destination, p, count * 2u);
}

void MemoryPacketRcv::get_StringParam(String& s) {
    u32 n = get_ULongParam();
    if (n == 0) {
        s = String(u"", 0);
        return;
    }
    u8 kind = get_ByteParam();
    if (kind == 1) {
        Need(n);
        const u8* p = Take(n);
        if (mConverter && mConverter->get_IsByteEncoding()) {
            String result(u"", 0);
            char16_t* buf = result.getBuffer(static_cast<i32>(n));
            i32 error = 0;
            i32 units = mConverter->ToUTF16(buf, static_cast<i32>(n), reinterpret_cast<const char*>(p),
                                            static_cast<i32>(n), error);
            if (error > 0 && error != kConverterBufferOverflow)
                ThrowInternalError(ERR_INTERNAL_ERROR, kSourceName, "brik::PacketRcv::get_UCharStrParam_Algorithm",
                                   __LINE__, "PacketRcv::get_UCharStrParam_Algorithm() -> toUChars()");
            result.releaseBuffer(std::clamp<i32>(units, 0, static_cast<i32>(n)));
            s = std::move(result);
        } else {
            // No byte converter: the bytes are read as text in the default encoding.
            s = String(reinterpret_cast<const char*>(p), static_cast<int>(n));
        }
        return;
    }
    Need(2ull * n);
    std::unique_ptr<char16_t[]> units(new char16_t[n + 1]);
    TakeUnits(units.get(), n);
    s = String(units.get(), static_cast<int>(n));
}

void MemoryPacketRcv::get_CharStrParam(char* destination) {
    u32 n = get_ULongParam();
    if (n == 0) return;
    get_ByteParam();
    const u8* p = Take(n);
    std::memcpy(destination, p, n);
    destination[n] = 0;
}

void MemoryPacketRcv::get_UCharStrParam(char16_t* destination) {
    u32 n = get_ULongParam();
    if (n == 0) return;
    get_ByteParam();
    Need(2ull * n);
    TakeUnits(destination, n);
    destination[n] = 0;
}

char16_t* MemoryPacketRcv::get_NewUCharStrParam() {
    u32 n = get_ULongParam();
    if (n == 0) return nullptr;
    get_ByteParam();
    Need(2ull * n);
    std::unique_ptr<char16_t[]> result(new char16_t[n + 1]);
    TakeUnits(result.get(), n);
    result[n] = 0;
    return result.release();
}

void MemoryPacketRcv::get_SingleByteStringParam(String& s) {
    u32 n = get_ULongParam();
    if (n == 0) {
        s = String(u"", 0);
        return;
    }
    u8 kind = get_ByteParam();
    if (kind != 1) {
        // UTF-16 data where bytes were expected: skipped, the string stays empty.
        Need(2ull * n);
        Take(n * 2u);
        s = String(u"", 0);
        return;
    }
    const u8* p = Take(n);
    String result(u"", 0);
    char* buf = result.getBufferA(static_cast<i32>(n));
    std::memcpy(buf, p, n);
    result.releaseBufferA(static_cast<i32>(n));
    s = std::move(result);
}

char* MemoryPacketRcv::get_NewCharStrParam() {
    u32 n = get_ULongParam();
    if (n == 0) return nullptr;
    get_ByteParam();
    const u8* p = Take(n);
    char* result = new char[n + 1];
    std::memcpy(result, p, n);
    result[n] = 0;
    return result;
}

const String& MemoryPacketRcv::get_EmptyStringParam() { return String::sEmpty(); }

}  // namespace brik
