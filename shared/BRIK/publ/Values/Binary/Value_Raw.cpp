#include "Values/Binary/Value_Raw.h"

#include <cstring>
#include <vector>

#include "Codecs/VarInt.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/File.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"
#include "Values/Value_Convert.h"

namespace brik {

namespace {

u32 VarIntSize(u64 v) {
    u8 scratch[9];
    return static_cast<u32>(PutVarInt64(scratch, v));
}

}  // namespace

Value_Raw_imp::Value_Raw_imp(u32 room, u32 extra) : mExtra(static_cast<u8>(extra)) {
    AllocateExactly(room);
}

Value_Raw_imp::Value_Raw_imp(const char* b, const char* e) {
    u32 n = (b && e > b) ? static_cast<u32>(e - b) : 0;
    AllocateExactly(n);
    if (n) {
        std::memcpy(mStart, b, n);
        mDataEnd = mStart + n;
    }
}

Value_Raw_imp::Value_Raw_imp(const Value_Raw_imp& other)
    : I_Value(), I_ValueBinary(), I_Serializable() {
    AllocateExactly(other.get_Allocated());
    u32 n = other.get_Length();
    if (n) std::memcpy(mStart, other.mStart, n);
    mDataEnd = mStart + n;
    CopyFlagsFrom(other);
}

Value_Raw_imp::~Value_Raw_imp() { FreeBuffer(); }

void Value_Raw_imp::CopyFlagsFrom(const Value_Raw_imp& other) {
    mNullable = other.mNullable;
    mNull = other.mNull;
    mRemote = other.mRemote;
    mExtra = other.mExtra;
}

void Value_Raw_imp::FreeBuffer() {
    delete[] mStart;
    mStart = mRoomEnd = mDataEnd = nullptr;
}

void Value_Raw_imp::AllocateExactly(u32 n) {
    FreeBuffer();
    if (n == 0) return;
    mStart = new char[n];
    std::memset(mStart, 0, n);
    mRoomEnd = mStart + n;
    mDataEnd = mStart;
}

bool Value_Raw_imp::put_Allocated(u32 n) {
    u32 room = get_Allocated();
    if (n == room) return true;
    u32 keep = get_Length() < n ? get_Length() : n;
    char* fresh = n ? new char[n] : nullptr;
    if (n) {
        std::memset(fresh, 0, n);
        if (keep) std::memcpy(fresh, mStart, keep);
    }
    delete[] mStart;
    mStart = fresh;
    mRoomEnd = fresh ? fresh + n : nullptr;
    mDataEnd = fresh ? fresh + keep : nullptr;
    return true;
}

void Value_Raw_imp::put_ByteLength(u32 bytes) {
    u32 room = get_Allocated();
    if (bytes > room) bytes = room;  // never past the room
    mDataEnd = mStart ? mStart + bytes : nullptr;
}

u32 Value_Raw_imp::put_Length(u32 bytes) {
    u32 room = get_Allocated();
    u32 n = bytes < room ? bytes : room;
    mDataEnd = mStart ? mStart + n : nullptr;
    return n;
}

u32 Value_Raw_imp::get_ByteLengthForIndex() const {
    u32 n = get_Length();
    return n + VarIntSize(n);
}

void Value_Raw_imp::put_IsNull(bool isNull) {
    mNull = isNull;
    if (isNull) {
        mDataEnd = mStart;
        if (mStart && mRoomEnd > mStart) *mStart = 0;
    }
}

void Value_Raw_imp::Assign(const I_Value& other) {
    if (other.get_IsNull()) {
        put_IsNull(true);
        return;
    }
    mNull = false;
    if (other.get_Type() == get_Type()) {
        const char* b = other.begin();
        const char* e = other.end();
        u32 n = (b && e > b) ? static_cast<u32>(e - b) : 0;
        put_Data(reinterpret_cast<const u8*>(b), n);
        return;
    }
    try {
        ConvertValue(&other, this);
    } catch (...) {
        // Assign never fails; the conversion leaves what it left.
        LogIgnored("converting a value on assignment");
    }
}

u32 Value_Raw_imp::get_Data(u8* destination, u32 n) const {
    if (!destination || n == 0 || !mStart) return 0;
    u32 count = get_Length() < n ? get_Length() : n;
    if (count) std::memcpy(destination, mStart, count);
    return count;
}

void Value_Raw_imp::put_Data(const u8* source, u32 n) {
    if (!source || n == 0) {
        put_IsNull(true);
        return;
    }
    mNull = false;
    if (!mStart) return;
    u32 oldLength = get_Length();
    u32 count = n < get_Allocated() ? n : get_Allocated();
    std::memmove(mStart, source, count);
    mDataEnd = mStart + count;
    if (oldLength > count) std::memset(mStart + count, 0, oldLength - count);
}

char* Value_Raw_imp::get_String(char* buffer, int maxChars) const {
    if (!buffer || maxChars <= 0) return buffer;
    u32 n = get_Length() < static_cast<u32>(maxChars) ? get_Length() : static_cast<u32>(maxChars);
    if (n) std::memcpy(buffer, mStart, n);
    return buffer + n;
}

char16_t* Value_Raw_imp::get_String(char16_t* buffer, int maxChars) const {
    if (!buffer || maxChars <= 0) return buffer;
    char* end = get_String(reinterpret_cast<char*>(buffer), maxChars);
    return reinterpret_cast<char16_t*>(end);
}

String Value_Raw_imp::get_String(int maxChars) const {
    u32 n = get_Length();
    if (maxChars >= 0 && static_cast<u32>(maxChars) < n) n = static_cast<u32>(maxChars);
    if (n == 0) return String(u"", 0);
    return String(mStart, static_cast<int>(n));
}

void Value_Raw_imp::put_String(const char* b, const char* e) {
    if (b && !e) e = b + std::strlen(b);
    put_Data(reinterpret_cast<const u8*>(b), b ? static_cast<u32>(e - b) : 0);
}

void Value_Raw_imp::put_String(const char16_t* b, const char16_t* e) {
    if (!b) {
        put_Data(nullptr, 0);
        return;
    }
    const char* bytes = reinterpret_cast<const char*>(b);
    if (!e) {
        put_String(bytes, nullptr);
        return;
    }
    put_String(bytes, reinterpret_cast<const char*>(e));
}

void Value_Raw_imp::put_String(const String& text) {
    if (text.isSingleByte()) {
        const char* bytes = text.getBufferA();
        put_String(bytes, nullptr);
        return;
    }
    put_String(text.c_str(), nullptr);
}

void Value_Raw_imp::FromBinaryRepresentation(const char* data) {
    FreeBuffer();
    mNull = false;
    u32 n;
    std::memcpy(&n, data, 4);
    if (n == 0) {
        mNull = true;
        return;
    }
    AllocateExactly(n);
    std::memcpy(mStart, data + 4, n);
    mDataEnd = mStart + n;
}

void Value_Raw_imp::ToBinaryRepresentation(char* data) const {
    u32 n = mStart ? get_Length() : 0;
    std::memcpy(data, &n, 4);
    if (n) std::memcpy(data + 4, mStart, n);
}

u32 Value_Raw_imp::CopyToIndex(void* key, bool) const {
    u8* out = static_cast<u8*>(key);
    u32 n = get_Length();
    u32 prefix;
    if (n < 128) {
        out[0] = static_cast<u8>(n);
        prefix = 1;
    } else {
        prefix = static_cast<u32>(PutVarInt64(out, n));
    }
    if (n) std::memcpy(out + prefix, mStart, n);
    return prefix + n;
}

void Value_Raw_imp::CopyFromIndex(const void* key, bool) {
    const u8* in = static_cast<const u8*>(key);
    u32 length;
    u8 prefix = GetVarInt32_(in, &length);
    u32 n = length < get_Allocated() ? length : get_Allocated();
    if (n) std::memcpy(mStart, in + prefix, n);
    mNull = false;
    mDataEnd = mStart ? mStart + n : nullptr;
}

int Value_Raw_imp::CompareBytes(const u8* a, u32 aLength, const u8* b, u32 bLength) {
    if (aLength == 0 || bLength == 0) {
        if (aLength == bLength) return 0;
        return aLength == 0 ? -1 : 1;
    }
    u32 n = aLength < bLength ? aLength : bLength;
    int r = std::memcmp(a, b, n);
    if (r != 0) return r < 0 ? -1 : 1;
    if (aLength == bLength) return 0;
    return aLength < bLength ? -1 : 1;
}

bool Value_Raw_imp::CompareNulls(const I_Value& other, int& order) const {
    bool thisNull = get_IsNull();
    bool otherNull = other.get_IsNull();
    if (!thisNull && !otherNull) return false;
    order = thisNull == otherNull ? 0 : (thisNull ? -1 : 1);
    return true;
}

int Value_Raw_imp::Compare(const I_Value& other, COMPARE_TYPE) const {
    int order;
    if (get_IsNullable() && CompareNulls(other, order)) return order;
    const u8* ob = reinterpret_cast<const u8*>(other.begin());
    u32 on = ob ? other.get_Length() : 0;
    return CompareBytes(reinterpret_cast<const u8*>(mStart), get_Length(), ob, on);
}

int Value_Raw_imp::CompareToIndexValue(const I_Value* value, const void* key, u32, bool) const {
    const u8* in = static_cast<const u8*>(key);
    u32 length;
    u8 prefix = GetVarInt32_(in, &length);
    const u8* vb = value ? reinterpret_cast<const u8*>(value->begin()) : nullptr;
    u32 vn = vb ? value->get_Length() : 0;
    return CompareBytes(vb, vn, in + prefix, length);
}

int Value_Raw_imp::CompareIndexValues(const void* left, const void* right, bool) const {
    const u8* l = static_cast<const u8*>(left);
    const u8* r = static_cast<const u8*>(right);
    u32 ln;
    u32 rn;
    u8 lp = GetVarInt32_(l, &ln);
    u8 rp = GetVarInt32_(r, &rn);
    return CompareBytes(l + lp, ln, r + rp, rn);
}

void Value_Raw_imp::Init() {
    if (mStart && mRoomEnd > mStart) {
        std::memset(mStart, 'a', static_cast<std::size_t>(mRoomEnd - mStart));
        mDataEnd = mRoomEnd;
        mNull = false;
    } else {
        mNull = true;
        mDataEnd = mStart;
    }
}

void Value_Raw_imp::Increment() {
    if (!mStart) return;
    unsigned char first = static_cast<unsigned char>(*mStart);
    char f = first > 'y' ? 'a' : static_cast<char>(first + 1);
    std::memset(mStart, f, get_Length());
}

void Value_Raw_imp::To(I_PacketSnd* packet, bool) const {
    ItemCountGuard guard(packet);
    // A NULL value travels as NULL even when it keeps its buffer.
    bool none = !mStart || mNull;
    packet->put_BoolParam(none);
    if (none) return;
    u32 n = get_Length();
    packet->put_ULongParam(n);
    if (n) packet->put_BinaryParam(mStart, n);
}

void Value_Raw_imp::From(I_PacketRcv* packet, bool) {
    FreeBuffer();
    if (packet->get_BoolParam()) {
        put_IsNull(true);
        return;
    }
    mNull = false;
    u32 n = packet->get_ULongParam();
    if (n > packet->get_Length()) throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "binary value longer than its packet");
    AllocateExactly(n);
    if (n) {
        packet->get_BinaryParam(mStart, n);
        mDataEnd = mStart + n;
    }
}

// ---- files ----------------------------------------------------------------------------------

namespace {

// Opens the file, refuses one that is read-only and answers its length.
smart_ptr<FileWin> OpenForLoad(const smart_ptr<I_Disk_Location>& location) {
    smart_ptr<FileWin> file(new FileWin());
    file->put_Location(smart_ptr<I_Location>(location.get()));
    file->Open();
    if (file->get_IsReadOnly()) {
        file->Close();
        throw xOSFileError(ERR_OS_FILE_BUSY, location->get_Path().c_str());
    }
    return file;
}

std::vector<char> ReadWhole(FileWin* file, u64 length) {
    std::vector<char> bytes(static_cast<std::size_t>(length), 0);
    u64 done = 0;
    while (done < length) {
        u64 left = length - done;
        u32 chunk = left > 0x40000000u ? 0x40000000u : static_cast<u32>(left);
        u32 got = file->Read(bytes.data() + done, done, chunk);
        if (got == 0) break;
        done += got;
    }
    bytes.resize(static_cast<std::size_t>(done));
    return bytes;
}

template <class V>
smart_ptr<I_Value> LoadFile(smart_ptr<I_Disk_Location> location, u64& size) {
    smart_ptr<FileWin> file = OpenForLoad(location);
    try {
        size = file->get_Length();
        std::vector<char> bytes = ReadWhole(file.get(), size);
        smart_ptr<I_Value> value(new V(static_cast<u32>(bytes.size()), 0));
        static_cast<V*>(value.get())->put_Data(reinterpret_cast<const u8*>(bytes.data()),
                                                static_cast<u32>(bytes.size()));
        file->Close();
        return value;
    } catch (...) {
        file->Close();
        throw;
    }
}

}  // namespace

smart_ptr<I_Value> Binary_FromFile_ToValue(smart_ptr<I_Disk_Location> file, u64& size) {
    return LoadFile<Value_fixedbinary>(std::move(file), size);
}
smart_ptr<I_Value> Varbinary_FromFile_ToValue(smart_ptr<I_Disk_Location> file, u64& size) {
    return LoadFile<Value_varbinary>(std::move(file), size);
}
smart_ptr<I_Value> Picture_FromFile_ToValue(smart_ptr<I_Disk_Location> file, u64& size) {
    return LoadFile<Value_picture>(std::move(file), size);
}

String Binary_FromFile_ToString(smart_ptr<I_Disk_Location> location) {
    smart_ptr<FileWin> file = OpenForLoad(location);
    std::vector<char> bytes;
    try {
        bytes = ReadWhole(file.get(), file->get_Length());
        file->Close();
    } catch (...) {
        file->Close();
        throw;
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        text.push_back(static_cast<char16_t>(kHex[b >> 4]));
        text.push_back(static_cast<char16_t>(kHex[b & 15]));
        bool lineEnd = (i + 1) % 16 == 0 || i + 1 == bytes.size();
        text.push_back(lineEnd ? u'\n' : u' ');
    }
    return String(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace brik
