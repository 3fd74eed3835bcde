// The storage of one field's files, and the master that moves one record's value through them.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Files/I_File.h"

namespace brik {

class BitSet;
class FileOfBits;
class LogicalFile_Imp;
struct I_Field;
struct I_Index;
struct I_Value;

// The field's flag word.
inline constexpr u16 kFldNullable = 0x0001;
inline constexpr u16 kFldIndexed = 0x0002;
inline constexpr u16 kFldUnique = 0x0004;
inline constexpr u16 kFldIndexByWords = 0x0008;
inline constexpr u16 kFldCompressed = 0x0010;
inline constexpr u16 kFldMethod = 0x0020;
inline constexpr u16 kFldIdentity = 0x0040;
inline constexpr u16 kFldRecIDClone = 0x0080;
inline constexpr u16 kFldTemporary = 0x0100;
inline constexpr u16 kFldIndexHashed = 0x0200;

struct I_FldStorage : public I_Storage {
    virtual I_Field* get_Field() const = 0;
    virtual void put_Field(I_Field* field) = 0;
    virtual u16& get_Flags() = 0;
    virtual void SetFlags(u16 mask) = 0;
    virtual void ClearFlags(u16 mask) = 0;
    virtual LogicalFile_Imp* get_ValueFile() const = 0;
    virtual LogicalFile_Imp* get_DataFile() const = 0;
    virtual LogicalFile_Imp* get_ExtraFile() const = 0;
    virtual u16 get_FieldPosition() const = 0;
    virtual void Drop() = 0;
    virtual void DeleteFiles() = 0;
    virtual FileOfBits* get_NullsFile() const = 0;
    virtual void MakeNullable() = 0;
    virtual void MakeNotNullable() = 0;
    virtual I_Index* EnsureIndex(bool force) = 0;
    virtual void MakeTemporaryIndex() = 0;
    virtual void MakeIndexed() = 0;
    virtual void MakeNotIndexed() = 0;
    virtual void DropTemporaryIndex() = 0;
    virtual void Reindex() = 0;
    virtual void MakeUnique() = 0;
    virtual void MakeNotUnique() = 0;
    virtual void DropIndex() = 0;
    virtual void SetRecordCount(u32 recordCount) = 0;
    // The bytes one record takes in the value file (a widened slot for an encrypted field).
    virtual u32 get_SlotSize() const = 0;
};

struct I_FldStorageMaster : public I_Unknown {
    // Both answer the storage size of the value.
    virtual u32 Read(REC_ID r, I_Value* value) = 0;
    virtual u32 Write(REC_ID r, I_Value* value) = 0;
    virtual smart_ptr<BitSet> FindNulls() = 0;
};

}  // namespace brik
