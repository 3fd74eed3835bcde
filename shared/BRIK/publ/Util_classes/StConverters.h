// Scoped converters between UTF-16 and 8-bit text, and the process's UTF-8 converter.
#pragma once

#include "Base/Types.h"
#include "Localization/I_Converter.h"

namespace brik {

class String;

// The process's UTF-8 converter; never delete it. Safe to use from any thread at once: each
// thread converts through a converter of its own.
I_Converter* GetConverter_UTF8();

// Holds the converter the scoped converters use and whether it must be deleted.
class ConverterBase {
  public:
    ConverterBase(const ConverterBase&) = delete;
    ConverterBase& operator=(const ConverterBase&) = delete;
    virtual ~ConverterBase();

    I_Converter* get_Converter() const { return mConverter; }

  protected:
    // A name makes an owned converter for that encoding; null borrows the I/O converter of the
    // calling thread's system localizable.
    explicit ConverterBase(const char* encoding);
    // Borrows the given converter.
    explicit ConverterBase(I_Converter* converter);

    I_Converter* mConverter = nullptr;
    bool mOwnsConverter = false;
    u8 mMaxBytesPerUnit = 0;
};

// UTF-16 -> 8-bit text. The result is valid until the next Convert or the end of the object.
class StFromUTF16 : public ConverterBase {
  public:
    static constexpr i32 LOCAL_LEN = 64;

    explicit StFromUTF16(const String& text, const char* encoding = nullptr);
    StFromUTF16(const String& text, I_Converter* converter);
    StFromUTF16(const char16_t* text, i32 length, const char* encoding = nullptr);
    StFromUTF16(const char16_t* text, i32 length, I_Converter* converter);
    StFromUTF16(const char16_t* first, const char16_t* last, const char* encoding = nullptr);
    StFromUTF16(const char16_t* first, const char16_t* last, I_Converter* converter);
    // Set up only; nothing is converted until Convert.
    explicit StFromUTF16(I_Converter* converter);
    ~StFromUTF16() override;

    void Convert(const char16_t* text, i32 length);
    void Convert(const char16_t* first, const char16_t* last);
    void Convert(const String& text);

    // Zero-terminated result, or null when there is none.
    const char* c_str() const { return mResult; }
    i32 length() const { return mLength; }
    // Hands a heap result to the caller (who frees it with delete[]); a result held in the local
    // buffer is kept and null is answered.
    char* c_str_move();

  private:
    void ConvertUsingInternalBuffer(const char16_t* text, i32 length);
    void AllocateInternalBufferFor(i64 size);
    void FreeResult();

    char* mResult = nullptr;
    i32 mLength = 0;
    char mLocal[LOCAL_LEN];
};

// 8-bit text -> UTF-16, zero-terminated.
class StToUTF16 : public ConverterBase {
  public:
    static constexpr i32 LOCAL_LEN = 64;

    // Set up only; the number is not used.
    StToUTF16(u32 unused, const char* encoding);
    StToUTF16(u32 unused, I_Converter* converter);
    StToUTF16(const char* text, i32 length, const char* encoding = nullptr);
    StToUTF16(const char* text, i32 length, I_Converter* converter);
    StToUTF16(const char* first, const char* last, const char* encoding = nullptr);
    StToUTF16(const char* first, const char* last, I_Converter* converter);
    ~StToUTF16() override;

    void Convert(const char* text, i32 length);

    const char16_t* c_str() const { return mResult; }
    i32 length() const { return mLength; }

  private:
    void ConvertUsingInternalBuffer(const char* text, i32 length);
    void FreeResult();

    char16_t* mResult = nullptr;
    i32 mLength = 0;
    char16_t mLocal[LOCAL_LEN];
};

// Views between the platform's wide text and UTF-16: the same units, nothing is copied.
class StU2W {
  public:
    StU2W(const char16_t* text, i32 length);
    explicit StU2W(const String& text);

    const char16_t* w_str() const { return mText; }
    i32 length() const { return mLength; }

  private:
    const char16_t* mText;
    i32 mLength;
};

class StW2U {
  public:
    StW2U(const char16_t* text, i32 length);

    const char16_t* u_str() const { return mText; }
    i32 length() const { return mLength; }

  private:
    const char16_t* mText;
    i32 mLength;
};

}  // namespace brik
