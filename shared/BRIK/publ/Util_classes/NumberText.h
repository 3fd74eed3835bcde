// Small value buffers holding the decimal text of one number, and bounded decimal writers.
#pragma once

#include "Base/Types.h"

namespace brik {

// 8-bit decimal text of one number (at most 20 characters) and its zero.
class ToCharPtr {
  public:
    explicit ToCharPtr(i16 value);
    explicit ToCharPtr(i32 value);
    explicit ToCharPtr(u16 value);
    explicit ToCharPtr(u32 value);
    explicit ToCharPtr(i64 value);
    explicit ToCharPtr(u64 value);

    const char* c_str() const { return mBuffer; }

  private:
    char mBuffer[22];
};

// UTF-16 decimal text of one number and its zero.
class ToUCharPtr {
  public:
    explicit ToUCharPtr(i16 value);
    explicit ToUCharPtr(i32 value);
    explicit ToUCharPtr(u16 value);
    explicit ToUCharPtr(u32 value);
    explicit ToUCharPtr(i64 value);
    explicit ToUCharPtr(u64 value);

    const char16_t* c_str() const { return mBuffer; }

  private:
    void Widen(const ToCharPtr& text);

    char16_t mBuffer[22];
};

// Decimal text of the value cut to n characters, then a zero (the buffer holds n + 1 bytes).
// Answers the position of the zero. n below 0 counts as 0.
char* WriteDecimal(u64 value, char* buffer, i32 n);
char* WriteDecimal(u32 value, char* buffer, i32 n);
char* WriteDecimal(i64 value, char* buffer, i32 n);
char* WriteDecimal(i32 value, char* buffer, i32 n);

}  // namespace brik
