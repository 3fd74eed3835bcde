// What every table storage offers its table and the field storages of its fields.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Interfaces/SharedEnums.h"
#include "Base/smart_ptr.h"
#include "Files/I_File.h"

namespace brik {

class ArraySet;
class BitSet;
class Lock_File;
struct I_OStream;
struct I_RowSet;
struct I_Set;
struct I_Table;


// Storage types (EStorageType).
inline constexpr u32 kTableStorage_Default = 0;
inline constexpr u32 kTableStorage_Disk = 1;
inline constexpr u32 kTableStorage_RAM = 2;

// Storage file kinds.
inline constexpr u16 kFileKindValues = 3;
inline constexpr u16 kFileKindIndex = 5;
inline constexpr u16 kFileKindSortMap = 6;
inline constexpr u16 kFileKindSegments = 7;
inline constexpr u16 kFileKindLocks = 8;
inline constexpr u16 kFileKindNulls = 10;
inline constexpr u16 kFileKindVarCharRefs = 12;
inline constexpr u16 kFileKindCompoundIndex = 17;
inline constexpr u16 kFileKindFullText = 21;

// The 8-byte name of an embedded file: {u32 table id, u16 kind, u16 id}.
inline u64 MakeStorageFileName(u32 tableID, u16 kind, u16 id) {
    return u64(tableID) | (u64(kind) << 32) | (u64(id) << 48);
}

struct I_TableStorage : public I_Storage {
    virtual u32 get_RecordCount() const = 0;
    virtual void Truncate(u32 n) = 0;
    virtual u32 get_PhysicalRecordCount() const = 0;
    virtual bool get_IsSystem() const = 0;
    virtual u32 get_TableKind() const = 0;
    virtual u32 get_StorageType() const = 0;
    virtual I_Table* get_Table() const = 0;
    virtual smart_ptr<Lock_File> get_LockFile(bool create) = 0;
    // Null when the kind goes to no file.
    virtual smart_ptr<I_File> MakeFile(u16 kind, u16 id, u32 storageType, bool forIndexWrite, bool temporary) = 0;
    virtual void DeleteData() = 0;
    virtual void MarkRecord(REC_ID r) = 0;
    virtual REC_ID RemoveRecord(REC_ID r) = 0;
    virtual REC_ID FirstRecID() = 0;
    virtual REC_ID LastRecID() = 0;
    virtual REC_ID NextRecID() = 0;
    virtual REC_ID PrevRecID() = 0;
    virtual REC_ID GoToRecID(REC_ID r) = 0;
    virtual bool Diagnose(I_OStream* stream) = 0;
    virtual bool get_RecordExists(REC_ID r) const = 0;
    virtual REC_ID NewRecID() = 0;
    virtual REC_ID NewRecID2() = 0;
    virtual void KeepRange(u32 from, u32 to) = 0;
    virtual smart_ptr<I_RowSet> get_Selection() const = 0;
    virtual void put_Selection(smart_ptr<I_Set> set) = 0;
    virtual void put_BitSet(smart_ptr<BitSet> set) = 0;
    virtual void put_ArraySet(smart_ptr<ArraySet> set) = 0;
    virtual void FillAll(u32 n) = 0;
    virtual void put_RecordCount(u32 n) = 0;
};

}  // namespace brik
