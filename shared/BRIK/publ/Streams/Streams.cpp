#include "Streams/Streams.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Files/File.h"
#include "Resources/TextConversions.h"
#include "Strings/UnicodeNumbers.h"
#include "Util_classes/NumberText.h"

namespace brik {

namespace {

i32 UnitLength(const char16_t* text) {
    i32 n = 0;
    while (text[n]) ++n;
    return n;
}

bool IsAsciiDigit(char16_t u) { return u >= u'0' && u <= u'9'; }

}  // namespace

// ---------------------------------------------------------------- Binary_Stream

Binary_Stream::Binary_Stream(const Binary_Stream& other)
    : I_Stream(other), Stream_Imp(other), I_IStream(other), I_OStream(other) {}

Binary_Stream::~Binary_Stream() = default;

I_IStream& Binary_Stream::get(char16_t* text, i32 count) {
    return get(static_cast<void*>(text), count > 0 ? static_cast<u32>(count) * 2 : 0);
}

I_IStream& Binary_Stream::get(bool& value) {
    unsigned char b = 0;
    get(static_cast<void*>(&b), 1);
    if (mLastCount == 1) value = b != 0;
    return *this;
}

I_IStream& Binary_Stream::get(void* buffer, u32 byteCount) {
    mLastCount = 0;
    char* out = static_cast<char*>(buffer);
    u32 taken = GetWBack(out, byteCount);
    mLastCount = taken;
    // Push-back bytes do not count here: the first DoGet is always tried.
    bool gotFromStream = false;
    while (mLastCount < byteCount) {
        if (gotFromStream && !CanRead()) break;
        u32 c = DoGet(out + mLastCount, byteCount - mLastCount);
        if (c == 0) break;
        gotFromStream = true;
        mLastCount += c;
    }
    return *this;
}

I_IStream& Binary_Stream::get(I_OStream& destination) {
    std::vector<char> chunk(4096);
    for (;;) {
        get(static_cast<void*>(chunk.data()), 4096);
        u32 count = mLastCount;
        if (count == 0) break;
        destination.put(static_cast<const void*>(chunk.data()), count);
        if (destination.get_LastCount() != count) break;
    }
    return *this;
}

I_OStream& Binary_Stream::put(const char* text, i32 count) {
    if (!text) return *this;
    if (count < 0) count = static_cast<i32>(std::strlen(text));
    return put(static_cast<const void*>(text), static_cast<u32>(count));
}

I_OStream& Binary_Stream::put(const char16_t* text, i32 count) {
    if (!text) return *this;
    if (count < 0) count = UnitLength(text);
    return put(static_cast<const void*>(text), static_cast<u32>(count) * 2);
}

I_OStream& Binary_Stream::put(bool value) {
    unsigned char b = value ? 1 : 0;
    return put(static_cast<const void*>(&b), 1);
}

I_OStream& Binary_Stream::put(I_IStream& source) {
    source.get(*this);
    return *this;
}

I_OStream& Binary_Stream::put(const void* buffer, u32 byteCount) {
    mLastCount = DoPut(buffer, byteCount);
    if (mLastCount < byteCount) mLastError = ERR_STREAM_WRITE_ERROR;
    return *this;
}

char* Binary_Stream::AllocSpaceWBack(i32 n) {
    u32 room = n > 0 ? static_cast<u32>(n) : 0;
    u32 unread = mBackSize - mBackPos;
    std::unique_ptr<char[]> fresh(new char[room + unread]);
    if (unread) std::memcpy(fresh.get() + room, mBack.get() + mBackPos, unread);
    mBack = std::move(fresh);
    mBackSize = room + unread;
    mBackPos = 0;
    return mBack.get();
}

u32 Binary_Stream::GetWBack(void* buffer, u32 byteCount) {
    u32 unread = mBackSize - mBackPos;
    u32 n = std::min(byteCount, unread);
    if (n) std::memcpy(buffer, mBack.get() + mBackPos, n);
    mBackPos += n;
    if (mBack && mBackPos == mBackSize) {
        mBack.reset();
        mBackSize = mBackPos = 0;
    }
    return n;
}

// ---------------------------------------------------------------- Text_Stream

Text_Stream::Text_Stream() : mLineEnd(u"\r\n") {}

Text_Stream::~Text_Stream() = default;

void Text_Stream::PutIt(const char16_t* text, i32 count) {
    if (!text) return;
    if (count < 0) count = UnitLength(text);
    if (count == 0) return;
    u32 bytes = static_cast<u32>(count) * 2;
    if (DoPut(text, bytes) < bytes) PutFailed();
}

void Text_Stream::PutAscii(const char* text) {
    char16_t units[64];
    i32 n = 0;
    for (; text[n] && n < 63; ++n) units[n] = static_cast<unsigned char>(text[n]);
    units[n] = 0;
    PutIt(units, n);
}

I_OStream& Text_Stream::put(const char16_t* text, i32 count) {
    if (!text) return *this;
    if (count < 0) count = UnitLength(text);
    i32 start = 0;
    for (i32 i = 0; i < count; ++i) {
        if (text[i] == u'\r') {
            PutIt(text + start, i - start);
            PutIt(mLineEnd.c_str(), mLineEnd.length());
            start = i + 1;
        }
    }
    if (start < count && text[start] != 0) PutIt(text + start, count - start);
    return *this;
}

I_OStream& Text_Stream::put(const char* text, i32 count) {
    if (!text) return *this;
    String wide(text, count);
    return put(wide.c_str(), wide.length());
}

I_OStream& Text_Stream::put(u64 value) {
    PutAscii(ToCharPtr(value).c_str());
    return *this;
}

I_OStream& Text_Stream::put(i64 value) {
    PutAscii(ToCharPtr(value).c_str());
    return *this;
}

I_OStream& Text_Stream::put(double value) {
    char b[40];
    za_ftoa(value, b);
    PutAscii(b);
    return *this;
}

I_OStream& Text_Stream::put(float value) { return put(static_cast<double>(value)); }

I_OStream& Text_Stream::put(u32 value) {
    PutAscii(ToCharPtr(value).c_str());
    return *this;
}

I_OStream& Text_Stream::put(i32 value) {
    PutAscii(ToCharPtr(value).c_str());
    return *this;
}

I_OStream& Text_Stream::put(u16 value) { return put(static_cast<u32>(value)); }
I_OStream& Text_Stream::put(i16 value) { return put(static_cast<i32>(value)); }
I_OStream& Text_Stream::put(unsigned char value) { return put(static_cast<i32>(value)); }
I_OStream& Text_Stream::put(bool value) { return put(static_cast<i32>(value ? 1 : 0)); }

I_OStream& Text_Stream::put(char value) {
    // The default code page of the platform is taken as Latin-1 for single characters.
    char16_t unit = static_cast<unsigned char>(value);
    return put(&unit, 1);
}

I_OStream& Text_Stream::WriteIndent() {
    u32 level = static_cast<u32>(mIndent);
    if (level > 63) level = 63;
    char16_t tabs[64];
    for (u32 i = 0; i < level; ++i) tabs[i] = u'\t';
    PutIt(tabs, static_cast<i32>(level));
    return *this;
}

bool Text_Stream::ReadUnit(char16_t& unit) {
    char16_t u = 0;
    if (DoGet(&u, 2) < 2) {
        GetFailed();
        return false;
    }
    unit = u;
    return true;
}

char16_t Text_Stream::GetChar() {
    char16_t u = 0;
    while (ReadUnit(u) && u == u'\r') {
    }
    return u;
}

void Text_Stream::UnGet() { Seek(2, kSeekBackward); }

void Text_Stream::SkipSpaces() {
    char16_t u = 0;
    for (;;) {
        // At the end of the data there is nothing to step back over.
        if (!ReadUnit(u)) return;
        if (u != u'\t' && u != u'\n' && u != u'\r' && u != u' ') break;
    }
    UnGet();
}

void Text_Stream::ReadToken(char16_t* buffer, i32 maxUnits) {
    SkipSpaces();
    char16_t first = 0;
    bool got = false;
    while ((got = ReadUnit(first)) && first == u'\r') {
    }
    if (!got || !(IsAsciiDigit(first) || first == u'+' || first == u'-')) {
        throw xExternalError(static_cast<u32>(ERR_STREAM_READ_ERROR), u"");
    }
    i32 n = 0;
    buffer[n++] = first;
    char16_t u = 0;
    // The token ends at white space, at the end of the data or when it is full (that unit is dropped).
    while (ReadUnit(u)) {
        if (u == u'\r') continue;
        if (u == u'\t' || u == u'\n' || u == u' ') break;
        if (n >= maxUnits) break;
        buffer[n++] = u;
    }
    buffer[n] = 0;
}

I_IStream& Text_Stream::get(bool& value) {
    char16_t t[8];
    ReadToken(t, 7);
    value = u_utol(t) != 0;
    return *this;
}

I_IStream& Text_Stream::get(unsigned char& value) {
    char16_t t[4];
    ReadToken(t, 3);
    value = static_cast<unsigned char>(u_utol(t));
    return *this;
}

I_IStream& Text_Stream::get(i16& value) {
    char16_t t[7];
    ReadToken(t, 6);
    value = static_cast<i16>(u_utol(t));
    return *this;
}

I_IStream& Text_Stream::get(u16& value) {
    char16_t t[6];
    ReadToken(t, 5);
    value = static_cast<u16>(u_ustoul(t));
    return *this;
}

I_IStream& Text_Stream::get(i32& value) {
    char16_t t[12];
    ReadToken(t, 11);
    value = u_utol(t);
    return *this;
}

I_IStream& Text_Stream::get(u32& value) {
    char16_t t[11];
    ReadToken(t, 10);
    value = u_ustoul(t);
    return *this;
}

I_IStream& Text_Stream::get(float& value) {
    char16_t t[21];
    ReadToken(t, 20);
    value = static_cast<float>(u_utof(t));
    return *this;
}

I_IStream& Text_Stream::get(double& value) {
    char16_t t[41];
    ReadToken(t, 40);
    value = u_utof(t);
    return *this;
}

I_IStream& Text_Stream::get(i64& value) {
    char16_t t[21];
    ReadToken(t, 20);
    value = u_utoll(t);
    return *this;
}

I_IStream& Text_Stream::get(u64& value) {
    char16_t t[21];
    ReadToken(t, 20);
    value = u_ustoull(t);
    return *this;
}

I_IStream& Text_Stream::get(char& value) {
    char16_t u = 0;
    get(static_cast<void*>(&u), 2);
    value = u < 256 ? static_cast<char>(u) : '?';
    return *this;
}

I_IStream& Text_Stream::get(char16_t* text, i32 count) {
    if (text && count > 0) DoGet(text, static_cast<u32>(count) * 2);
    return *this;
}

I_IStream& Text_Stream::get(void* buffer, u32 byteCount) {
    if (buffer && byteCount) DoGet(buffer, byteCount);
    return *this;
}

// ---------------------------------------------------------------- Text_Stream_OnFile

Text_Stream_OnFile::Text_Stream_OnFile(smart_ptr<I_File> file) : File_Stream_T<Text_Stream>(file) {
    u64 length = mFile->get_Length();
    if (length == 0) {
        static const unsigned char kMark[2] = {0xFF, 0xFE};
        mPosition += mFile->Write(reinterpret_cast<const char*>(kMark), 0, 2);
        mFile->Flush();
        mHeaderSize = 2;
    } else if (length >= 2) {
        unsigned char head[2] = {0, 0};
        if (mFile->Read(reinterpret_cast<char*>(head), 0, 2) == 2 && head[0] == 0xFF && head[1] == 0xFE) {
            mHeaderSize = 2;
            mPosition = 2;
        }
    }
}

u64 Text_Stream_OnFile::Seek(u64 offset, ESeekMode mode) {
    if (mode == kSeekFromStart) offset += mHeaderSize;
    return File_Stream_T<Text_Stream>::Seek(offset, mode);
}

u32 Text_Stream_OnFile::DoGet(void* buffer, u32 byteCount) {
    u64 length = mFile->get_Length();
    if (mPosition >= length) return 0;
    u64 rest = length - mPosition;
    return File_Stream_T<Text_Stream>::DoGet(buffer, rest < byteCount ? static_cast<u32>(rest) : byteCount);
}

u64 Text_Stream_OnFile::get_ByteSize() const {
    u64 length = mFile->get_Length();
    return length < mHeaderSize ? length : length - mHeaderSize;
}

// ---------------------------------------------------------------- String_Stream

I_OStream& String_Stream::put(const char* text, i32 count) {
    if (mTarget && text) mTarget->append(text, count);
    return *this;
}

I_OStream& String_Stream::put(const char16_t* text, i32 count) {
    if (mTarget && text) mTarget->append(text, count);
    return *this;
}

I_OStream& String_Stream::put(u64 value) {
    if (mTarget) *mTarget << static_cast<unsigned long long>(value);
    return *this;
}

I_OStream& String_Stream::put(i64 value) {
    if (mTarget) *mTarget << static_cast<long long>(value);
    return *this;
}

I_OStream& String_Stream::put(double value) {
    if (mTarget) *mTarget << value;
    return *this;
}

I_OStream& String_Stream::put(float value) { return put(static_cast<double>(value)); }

I_OStream& String_Stream::put(u32 value) {
    if (mTarget) *mTarget << static_cast<unsigned int>(value);
    return *this;
}

I_OStream& String_Stream::put(i32 value) {
    if (mTarget) *mTarget << static_cast<int>(value);
    return *this;
}

I_OStream& String_Stream::put(u16 value) { return put(static_cast<u32>(value)); }
I_OStream& String_Stream::put(i16 value) { return put(static_cast<i32>(value)); }
I_OStream& String_Stream::put(unsigned char value) { return put(static_cast<i32>(value)); }
I_OStream& String_Stream::put(bool value) { return put(static_cast<i32>(value ? 1 : 0)); }

I_OStream& String_Stream::put(char value) {
    if (mTarget) mTarget->append(static_cast<char16_t>(static_cast<unsigned char>(value)));
    return *this;
}

I_OStream& String_Stream::WriteIndent() {
    u32 level = static_cast<u32>(mIndent);
    if (level > 63) level = 63;
    if (mTarget) {
        for (u32 i = 0; i < level; ++i) mTarget->append(u'\t');
    }
    return *this;
}

// ---------------------------------------------------------------- factories

smart_ptr<I_File> CreateTextFile(smart_ptr<I_Location> location) {
    smart_ptr<I_File> file(new FileWin());
    file->put_Location(location);
    file->Create();
    return file;
}

smart_ptr<I_File> CreateOrOpenTextFile(smart_ptr<I_Location> location) {
    smart_ptr<I_File> file(new FileWin());
    file->put_Location(location);
    if (file->get_Exists()) file->Open();
    else file->Create();
    return file;
}

I_IStream* CreateTextStream(smart_ptr<I_Location> location) {
    return new Text_Stream_OnFile(CreateTextFile(location));
}

I_IStream* CreateTextStreamOnFile(smart_ptr<I_File> file) { return new Text_Stream_OnFile(file); }

// ---------------------------------------------------------------- String on a stream

I_OStream& operator<<(I_OStream& stream, const String& text) {
    i32 n = text.length();
    stream.put(n);
    if (n <= 0) return stream;
    bool single = text.isSingleByte();
    stream.put(single);
    if (single) {
        stream.put(static_cast<const void*>(text.getBufferA(static_cast<const char*>(nullptr))),
                   static_cast<u32>(n));
    } else {
        stream.put(static_cast<const void*>(text.c_str()), static_cast<u32>(n) * 2);
    }
    return stream;
}

namespace {

// Reads up to count units in bounded steps, keeping what arrives: the buffer grows with the data
// the stream really has, not with a length it only announced.
template <typename Unit>
std::vector<Unit> ReadUnitsInSteps(I_IStream& stream, u32 count) {
    constexpr u32 kStepUnits = 0x8000;
    std::vector<Unit> units;
    while (units.size() < count) {
        u32 step = std::min<u32>(kStepUnits, count - static_cast<u32>(units.size()));
        std::size_t at = units.size();
        units.resize(at + step);
        if constexpr (sizeof(Unit) == 1)
            stream.get(static_cast<void*>(units.data() + at), step);
        else
            stream.get(units.data() + at, static_cast<i32>(step));
        u32 got = std::min<u32>(stream.get_LastCount() / static_cast<u32>(sizeof(Unit)), step);
        units.resize(at + got);
        if (got < step) break;
    }
    return units;
}

}  // namespace

// A length that cannot come from the writer (negative) reads as an empty string; a short read
// keeps only the units that arrived.
I_IStream& operator>>(I_IStream& stream, String& text) {
    i32 n = 0;
    stream.get(n);
    if (n <= 0) {
        text.clear();
        return stream;
    }
    bool single = false;
    stream.get(single);
    // A stream that knows its size cannot hold more than its rest: a damaged length does not
    // make a huge buffer.
    u64 size = stream.get_ByteSize();
    u64 pos = stream.Tell();
    if (size > 0 && pos <= size) {
        u64 room = single ? size - pos : (size - pos) / 2;
        if (static_cast<u64>(n) > room) n = static_cast<i32>(room);
        if (n == 0) {
            text.clear();
            return stream;
        }
    } else {
        // One that cannot tell is read step by step.
        if (single) {
            std::vector<char> bytes = ReadUnitsInSteps<char>(stream, static_cast<u32>(n));
            i32 m = static_cast<i32>(bytes.size());
            char* b = text.getBufferA(m);
            if (m) std::memcpy(b, bytes.data(), bytes.size());
            text.releaseBufferA(m);
        } else {
            std::vector<char16_t> units = ReadUnitsInSteps<char16_t>(stream, static_cast<u32>(n));
            i32 m = static_cast<i32>(units.size());
            char16_t* b = text.getBuffer(m);
            if (m) std::memcpy(b, units.data(), units.size() * 2);
            text.releaseBuffer(m);
        }
        return stream;
    }
    if (single) {
        char* b = text.getBufferA(n);
        stream.get(static_cast<void*>(b), static_cast<u32>(n));
        text.releaseBufferA(static_cast<i32>(std::min<u32>(stream.get_LastCount(), static_cast<u32>(n))));
    } else {
        char16_t* b = text.getBuffer(n);
        stream.get(b, n);
        text.releaseBuffer(static_cast<i32>(std::min<u32>(stream.get_LastCount() / 2, static_cast<u32>(n))));
    }
    return stream;
}

}  // namespace brik
