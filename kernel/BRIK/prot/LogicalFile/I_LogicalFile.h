// Byte-addressed view of one storage file with typed values in the file's byte order.
#pragma once

#include "Base/smart_ptr.h"
#include "FileIterators/I_FileIterator.h"
#include "Files/I_File.h"

namespace brik {

struct I_LogicalFile : public I_Storage {
    virtual u64 get_Length() const = 0;
    virtual void put_Length(u64 length, bool physically = true) = 0;
    virtual bool get_IsEmpty() const = 0;
    virtual smart_ptr<I_File> get_FileStorage() const = 0;
    virtual smart_ptr<I_FileIterator> get_FileIterator() const = 0;
    virtual void put_FileIterator(smart_ptr<I_FileIterator> iterator) = 0;
    virtual bool get_NeedByteSwap() const = 0;

    // Raw bytes, never swapped; the result is what the iterator moved.
    virtual u32 Read(char* buffer, u64 offset, u32 count) = 0;
    virtual u32 Write(const char* buffer, u64 offset, u32 count) = 0;
    // Every byte 0xFF when value is non-zero, 0x00 otherwise.
    virtual void FillBy(u64 offset, u64 count, u8 value) = 0;

    virtual i8 Read_char(u64 offset) = 0;
    virtual u8 Read_uchar(u64 offset) = 0;
    virtual i16 Read_short(u64 offset) = 0;
    virtual u16 Read_ushort(u64 offset) = 0;
    virtual i32 Read_long(u64 offset) = 0;
    virtual u32 Read_ulong(u64 offset) = 0;
    virtual i64 Read_llong(u64 offset) = 0;
    virtual u64 Read_ullong(u64 offset) = 0;
    virtual float Read_float(u64 offset) = 0;
    virtual double Read_double(u64 offset) = 0;

    virtual void Write_char(u64 offset, i8 value) = 0;
    virtual void Write_uchar(u64 offset, u8 value) = 0;
    virtual void Write_short(u64 offset, i16 value) = 0;
    virtual void Write_ushort(u64 offset, u16 value) = 0;
    virtual void Write_long(u64 offset, i32 value) = 0;
    virtual void Write_ulong(u64 offset, u32 value) = 0;
    virtual void Write_llong(u64 offset, i64 value) = 0;
    virtual void Write_ullong(u64 offset, u64 value) = 0;
    virtual void Write_float(u64 offset, float value) = 0;
    virtual void Write_double(u64 offset, double value) = 0;
};

}  // namespace brik
