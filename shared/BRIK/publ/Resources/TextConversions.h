// 8-bit number texts (the za_ family), the host:port splitter and the texts of shared enumerations.
#pragma once

#include <cstddef>
#include <memory>

#include "Base/Types.h"

namespace brik {

// An owned buffer that knows its room.
template <class T>
class MemPtr {
  public:
    MemPtr() = default;
    explicit MemPtr(size_t room) : mData(room ? new T[room]() : nullptr), mRoom(room) {}
    T* get() const { return mData.get(); }
    size_t get_Size() const { return mRoom; }

  private:
    std::unique_ptr<T[]> mData;
    size_t mRoom = 0;
};

// Conversions from text answer 0 for a null text; conversions to text write a terminated text
// and answer the position of its terminating zero. Numbers use the neutral "C" format.
i32 za_atol(const char* text);
char* za_ltoa(i32 value, char* buffer);
u32 za_atoul(const char* text);
char* za_ultoa(u32 value, char* buffer);
double za_atof(const char* text);
char* za_ftoa(double value, char* buffer);
// Decimal, hexadecimal after 0x, octal after a leading 0.
i64 za_atoll(const char* text);
char* za_lltoa(i64 value, char* buffer);
u64 za_atoull(const char* text);
char* za_ulltoa(u64 value, char* buffer);

// host:port -> host (cut to the buffer's room) and port; without ":" the port is left as it is.
void SplitHostPort(char* text, MemPtr<char>* host, int& port);

// Constant texts of the shared enumerations; null for a value outside the table.
const char* TypeCategory2String(u32 category);
const char* DatabaseMode2String(u32 mode);
const char* Bool2String(bool value);
const char* StorageType2String(u32 storage);
const char* DateFormat2String(i32 format);
const char* ColAttribValue2String(i32 value);
const char* TableKind2String(u32 kind);
const char* LinkType2String(u16 type);
const char* OnDelete2String(u32 action);
const char* OnUpdate2String(u32 action);
const char* LinkKind2String(u32 kind);
const char* GetClientInfoKindAsString(u32 kind);
const char* GetZObjectKindAsString(u32 kind);

}  // namespace brik
