// The stream classes: binary and text streams, streams on files and on a String.
#pragma once

#include <memory>

#include "Base/smart_ptr.h"
#include "Files/I_File.h"
#include "Streams/I_Stream.h"
#include "Strings/String.h"

namespace brik {

// Keeps the last error and the byte count of the last raw transfer.
class Stream_Imp : public virtual I_Stream {
  public:
    i32 get_LastError() const override { return mLastError; }
    u32 get_LastCount() const override { return mLastCount; }
    u64 get_ByteSize() const override { return 0; }
    i32 get_Handle() const override { return 0; }
    void Reset() override { mLastError = 0; }

  protected:
    Stream_Imp() = default;
    Stream_Imp(const Stream_Imp&) = default;
    Stream_Imp& operator=(const Stream_Imp&) = default;

    i32 mLastError = 0;
    u32 mLastCount = 0;
};

// Typed values as raw little-endian bytes; the concrete stream moves the bytes.
class Binary_Stream : public Stream_Imp, public I_IStream, public I_OStream {
  public:
    ~Binary_Stream() override;

    bool get_Eof() const override { return mLastError == ERR_STREAM_EOF; }
    u32 PopZombiPacket() override { return 0; }
    void PushZombiPacket() override {}
    void Invalidate() override {}
    bool CanRead() const override { return !get_Eof(); }

    I_IStream& get(char16_t* text, i32 count) override;
    I_IStream& get(u64& value) override { return get(&value, 8); }
    I_IStream& get(i64& value) override { return get(&value, 8); }
    I_IStream& get(double& value) override { return get(&value, 8); }
    I_IStream& get(float& value) override { return get(&value, 4); }
    I_IStream& get(u32& value) override { return get(&value, 4); }
    I_IStream& get(i32& value) override { return get(&value, 4); }
    I_IStream& get(u16& value) override { return get(&value, 2); }
    I_IStream& get(i16& value) override { return get(&value, 2); }
    I_IStream& get(char& value) override { return get(&value, 1); }
    I_IStream& get(unsigned char& value) override { return get(&value, 1); }
    I_IStream& get(bool& value) override;
    I_IStream& get(I_OStream& destination) override;
    I_IStream& get(void* buffer, u32 byteCount) override;

    I_OStream& put(const char* text, i32 count) override;
    I_OStream& put(const char16_t* text, i32 count) override;
    I_OStream& put(u64 value) override { return put(&value, 8); }
    I_OStream& put(i64 value) override { return put(&value, 8); }
    I_OStream& put(double value) override { return put(&value, 8); }
    I_OStream& put(float value) override { return put(&value, 4); }
    I_OStream& put(u32 value) override { return put(&value, 4); }
    I_OStream& put(i32 value) override { return put(&value, 4); }
    I_OStream& put(u16 value) override { return put(&value, 2); }
    I_OStream& put(i16 value) override { return put(&value, 2); }
    I_OStream& put(char value) override { return put(static_cast<const void*>(&value), 1); }
    I_OStream& put(unsigned char value) override { return put(static_cast<const void*>(&value), 1); }
    I_OStream& put(bool value) override;
    I_OStream& put(I_IStream& source) override;
    I_OStream& put(const void* buffer, u32 byteCount) override;
    void IndentRight() override {}
    void IndentLeft() override {}
    I_OStream& WriteIndent() override { return *this; }

  protected:
    Binary_Stream() = default;
    // The copy keeps the last error and count; pending push-back bytes stay with the source.
    Binary_Stream(const Binary_Stream& other);

    virtual u32 DoPut(const void* buffer, u32 byteCount) = 0;
    virtual u32 DoGet(void* buffer, u32 byteCount) = 0;

    // Room for n bytes in front of the unread push-back bytes; the caller fills it.
    char* AllocSpaceWBack(i32 n);
    u32 GetWBack(void* buffer, u32 byteCount);

  private:
    std::unique_ptr<char[]> mBack;
    u32 mBackSize = 0;
    u32 mBackPos = 0;
};

// Values as UTF-16 text (host order); numbers in the neutral number format.
class Text_Stream : public Stream_Imp, public I_IStream, public I_OStream {
  public:
    ~Text_Stream() override;

    bool get_Eof() const override { return mLastError == ERR_STREAM_EOF; }
    u32 PopZombiPacket() override { return 0; }
    void PushZombiPacket() override {}
    void Invalidate() override {}
    bool CanRead() const override { return !get_Eof(); }

    I_IStream& get(char16_t* text, i32 count) override;
    I_IStream& get(u64& value) override;
    I_IStream& get(i64& value) override;
    I_IStream& get(double& value) override;
    I_IStream& get(float& value) override;
    I_IStream& get(u32& value) override;
    I_IStream& get(i32& value) override;
    I_IStream& get(u16& value) override;
    I_IStream& get(i16& value) override;
    I_IStream& get(char& value) override;
    I_IStream& get(unsigned char& value) override;
    I_IStream& get(bool& value) override;
    I_IStream& get(I_OStream&) override { return *this; }
    I_IStream& get(void* buffer, u32 byteCount) override;

    I_OStream& put(const char* text, i32 count) override;
    I_OStream& put(const char16_t* text, i32 count) override;
    I_OStream& put(u64 value) override;
    I_OStream& put(i64 value) override;
    I_OStream& put(double value) override;
    I_OStream& put(float value) override;
    I_OStream& put(u32 value) override;
    I_OStream& put(i32 value) override;
    I_OStream& put(u16 value) override;
    I_OStream& put(i16 value) override;
    I_OStream& put(char value) override;
    I_OStream& put(unsigned char value) override;
    I_OStream& put(bool value) override;
    I_OStream& put(I_IStream&) override { return *this; }
    I_OStream& put(const void*, u32) override { return *this; }
    void IndentRight() override { ++mIndent; }
    void IndentLeft() override { --mIndent; }
    I_OStream& WriteIndent() override;

  protected:
    Text_Stream();

    virtual u32 DoPut(const void* buffer, u32 byteCount) = 0;
    virtual u32 DoGet(void* buffer, u32 byteCount) = 0;
    virtual void PutFailed() {}
    virtual void GetFailed() {}
    virtual void Overflow() {}
    virtual void Underflow() {}

    void PutIt(const char16_t* text, i32 count);
    char16_t GetChar();
    void SkipSpaces();
    void UnGet();

  private:
    void PutAscii(const char* text);
    // Reads one unit; false (after GetFailed) when the data ends.
    bool ReadUnit(char16_t& unit);
    // Reads a number token of at most maxUnits units into buffer (zero-terminated).
    void ReadToken(char16_t* buffer, i32 maxUnits);

    i32 mIndent = 0;
    String mLineEnd;
};

// A stream of either kind on a file: every transfer is positioned at the stream's position.
template <class Base>
class File_Stream_T : public Base {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(File_Stream_T)
    BRIK_INTERFACE(I_IStream, iid::I_IStream)
    BRIK_INTERFACE(I_OStream, iid::I_OStream)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit File_Stream_T(smart_ptr<I_File> file) : mFile(file) {}

    u64 get_ByteSize() const override { return mFile->get_Length(); }
    u64 Seek(u64 offset, ESeekMode mode) override {
        switch (mode) {
            case kSeekFromStart: mPosition = offset; break;
            case kSeekForward: mPosition += offset; break;
            case kSeekBackward:
                if (offset > mPosition) return kStreamSeekFailed;
                mPosition -= offset;
                break;
            case kSeekFromEnd: {
                u64 size = mFile->get_Length();
                if (offset > size) return kStreamSeekFailed;
                mPosition = size - offset;
                break;
            }
            default: return kStreamSeekFailed;
        }
        return mPosition;
    }
    u64 Tell() const override { return mPosition; }
    void Flush() override { mFile->Flush(); }
    void Close() override { mFile->Close(); }

    smart_ptr<I_File> get_File() const { return mFile; }

  protected:
    u32 DoPut(const void* buffer, u32 byteCount) override {
        u32 written = mFile->Write(static_cast<const char*>(buffer), mPosition, byteCount);
        mPosition += written;
        return written;
    }
    u32 DoGet(void* buffer, u32 byteCount) override {
        u32 read = mFile->Read(static_cast<char*>(buffer), mPosition, byteCount);
        mPosition += read;
        return read;
    }

    smart_ptr<I_File> mFile;
    u64 mPosition = 0;
};

// The text stream on a UTF-16 text file, behind its byte-order mark FF FE.
class Text_Stream_OnFile : public File_Stream_T<Text_Stream> {
  public:
    // An empty file gets the mark; a file that has it is read and written behind it; existing
    // content is never overwritten here.
    explicit Text_Stream_OnFile(smart_ptr<I_File> file);

    u64 Seek(u64 offset, ESeekMode mode) override;
    u64 get_ByteSize() const override;
    u32 get_HeaderSize() const { return mHeaderSize; }

  protected:
    // Text ends where the file ends: a read there is short, so the last token of a file reads
    // like any other.
    u32 DoGet(void* buffer, u32 byteCount) override;

  private:
    u32 mHeaderSize = 0;
};

// Appends everything written to a String the caller keeps alive; reads nothing.
class String_Stream : public I_IStream, public I_OStream {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(String_Stream)
    BRIK_INTERFACE(I_IStream, iid::I_IStream)
    BRIK_INTERFACE(I_OStream, iid::I_OStream)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit String_Stream(String* target) : mTarget(target) {}

    i32 get_LastError() const override { return 0; }
    u32 get_LastCount() const override { return 0; }
    u64 get_ByteSize() const override { return mTarget ? static_cast<u64>(mTarget->length()) : 0; }
    i32 get_Handle() const override { return 0; }
    u64 Seek(u64, ESeekMode) override { return 0; }
    u64 Tell() const override { return 0; }
    void Flush() override {}
    void Close() override {}
    void Reset() override {}

    bool get_Eof() const override { return false; }
    u32 PopZombiPacket() override { return 0; }
    void PushZombiPacket() override {}
    void Invalidate() override {}
    bool CanRead() const override { return false; }

    I_IStream& get(char16_t*, i32) override { return *this; }
    I_IStream& get(u64&) override { return *this; }
    I_IStream& get(i64&) override { return *this; }
    I_IStream& get(double&) override { return *this; }
    I_IStream& get(float&) override { return *this; }
    I_IStream& get(u32&) override { return *this; }
    I_IStream& get(i32&) override { return *this; }
    I_IStream& get(u16&) override { return *this; }
    I_IStream& get(i16&) override { return *this; }
    I_IStream& get(char&) override { return *this; }
    I_IStream& get(unsigned char&) override { return *this; }
    I_IStream& get(bool&) override { return *this; }
    I_IStream& get(I_OStream&) override { return *this; }
    I_IStream& get(void*, u32) override { return *this; }

    I_OStream& put(const char* text, i32 count) override;
    I_OStream& put(const char16_t* text, i32 count) override;
    I_OStream& put(u64 value) override;
    I_OStream& put(i64 value) override;
    I_OStream& put(double value) override;
    I_OStream& put(float value) override;
    I_OStream& put(u32 value) override;
    I_OStream& put(i32 value) override;
    I_OStream& put(u16 value) override;
    I_OStream& put(i16 value) override;
    I_OStream& put(char value) override;
    I_OStream& put(unsigned char value) override;
    I_OStream& put(bool value) override;
    I_OStream& put(I_IStream&) override { return *this; }
    I_OStream& put(const void*, u32) override { return *this; }
    void IndentRight() override { ++mIndent; }
    void IndentLeft() override { --mIndent; }
    I_OStream& WriteIndent() override;

  private:
    i32 mIndent = 0;
    String* mTarget;
};

// A new FileWin on the location, created (an existing file is deleted first).
smart_ptr<I_File> CreateTextFile(smart_ptr<I_Location> location);
// The same FileWin, opened when it exists, else created.
smart_ptr<I_File> CreateOrOpenTextFile(smart_ptr<I_Location> location);
// New text streams with a count of 0.
I_IStream* CreateTextStream(smart_ptr<I_Location> location);
I_IStream* CreateTextStreamOnFile(smart_ptr<I_File> file);

// A String on a stream: its i32 length, then (length > 0) a flag byte and the bytes or units.
I_OStream& operator<<(I_OStream& stream, const String& text);
I_IStream& operator>>(I_IStream& stream, String& text);

}  // namespace brik
