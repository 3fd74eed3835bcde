// A position in one storage file through which structured files are read and written.
#pragma once

#include "Base/smart_ptr.h"
#include "Cache/PageHeader.h"
#include "Files/I_File.h"

namespace brik {

class Cache;
class ConstFormula;
struct I_SetIterator;
struct I_Value;

// What LockPage answers: the page's bytes, and for a cached file the cache and the pinned page.
// The record's pin is dropped with it; the byte-swap aspect gets a null cache when a copy of
// the page is converted.
struct LockedPage {
    Cache* cache = nullptr;
    char* bytes = nullptr;
    PageHeader_Ptr page;
};

struct I_FileIterator : public I_Unknown {
    virtual smart_ptr<I_FileIterator> Clone() const = 0;
    virtual void ReleasePage() = 0;
    virtual smart_ptr<I_File> get_File() const = 0;
    virtual u64 get_Position() const = 0;
    virtual void put_Position(u64 position) = 0;
    virtual bool get_IsAtEnd() const = 0;
    virtual void SeekToStart() = 0;
    virtual void SeekToEnd() = 0;
    virtual void MoveBackward(u64 n) = 0;
    virtual void MoveForward(u64 n) = 0;
    virtual void Flush() = 0;
    virtual u32 Read(char* buffer, u32 count) = 0;
    virtual u32 Write(const char* buffer, u32 count) = 0;
    virtual void Write_uchar(u8 value) = 0;
    virtual void Write_char(i8 value) = 0;
    virtual void Write_ushort(u16 value) = 0;
    virtual void Write_short(i16 value) = 0;
    virtual void Write_ulong(u32 value) = 0;
    virtual void Write_long(i32 value) = 0;
    virtual void Write_ullong(u64 value) = 0;
    virtual void Write_llong(i64 value) = 0;
    virtual void Write_float(float value) = 0;
    virtual void Write_double(double value) = 0;
    virtual void Write24(const char* value) = 0;
    virtual LockedPage LockPage(u32 direction) = 0;
    virtual void UnlockPage() = 0;
    virtual bool get_CanRead() const = 0;
    virtual bool get_CanWrite() const = 0;
    virtual void put_Length(u64 length) = 0;
    virtual bool IsAt(const I_FileIterator& other) const = 0;
    virtual bool IsBefore(const I_FileIterator& other) const = 0;
    virtual bool IsAtOrBefore(const I_FileIterator& other) const = 0;
    // Hands the formula, in ascending order, the ids of the records whose fixed-width value
    // (record r's at byte width * (r - 1)) satisfies it: from records' first id, only ids in
    // records' set (all when it has none); values gives the width and the value buffer.
    virtual void ScanForward(ConstFormula* formula, I_SetIterator* records, I_Value* values) = 0;
};

// The iterator that fits how the file is held; null for a cached file and a kind outside 1..6.
smart_ptr<I_FileIterator> MakeFileIterator(smart_ptr<I_File> file, u32 kind);

}  // namespace brik
