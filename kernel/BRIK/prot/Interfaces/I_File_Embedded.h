// A file that lives inside a volume as a chain of its segments.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct I_Volume;
struct I_Encryptor;

// 24-byte record of the table of embedded files, kept in the machine's order.
struct EmbFileRecord {
    u32 firstSegment = 0;
    u32 segmentCount = 0;
    u64 length = 0;
    u64 name = 0;  // bytes 0-3 part 1 (u32), 4-5 part 2 (u16), 6-7 part 3 (u16)
};
static_assert(sizeof(EmbFileRecord) == 24);

struct I_File_Embedded : public I_Unknown {
    virtual u32 EnsureSpace(u64 offset, u32 count) = 0;
    virtual I_Volume* get_Volume() const = 0;
    virtual bool get_NeedByteSwap() const = 0;
    virtual u64 get_InternalName() const = 0;
    virtual bool Rename(u64 newName) = 0;
    virtual EmbFileRecord* get_Record() = 0;
    virtual u32 get_RecordIndex() const = 0;
    virtual void put_RecordIndex(u32 index) = 0;
    virtual void* get_ChainNode() const = 0;
    virtual void put_ChainNode(void* node) = 0;
    virtual bool get_PagesRewritten() const = 0;
    virtual void put_PagesRewritten(bool value) = 0;
    virtual void get_LastLookup(u32* position, u32* segment) const = 0;
    virtual void put_LastLookup(u32 position, u32 segment) = 0;
    virtual void put_EncryptionRequired(bool value) = 0;
    virtual bool get_EncryptionRequired() const = 0;
    virtual I_Encryptor* get_Encryptor(u32 kind) const = 0;
    virtual void put_Encryptor(I_Encryptor* encryptor, u32 kind) = 0;
    virtual void RewriteAllPages() = 0;
    // Writes count bytes in disk form at position into the file's segments, around its page
    // cache: the cache's own write-back.
    virtual u32 WriteStored(const char* buffer, u64 position, u32 count) = 0;
    // Reads count stored bytes at position (inside the file's length): the cache's own load.
    virtual u32 ReadStored(char* buffer, u64 position, u32 count) = 0;
    // The bytes just past the file's end that complete its last 8-byte block, inside the last
    // segment: an encrypted page keeps that block whole there. False when they lie elsewhere.
    virtual bool ReadSlack(char* buffer, u64 position, u32 count) = 0;
    virtual bool WriteSlack(const char* buffer, u64 position, u32 count) = 0;
};

}  // namespace brik
