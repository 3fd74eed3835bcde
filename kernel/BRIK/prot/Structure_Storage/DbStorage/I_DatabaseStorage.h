// The set of volume files of one database, reached by part (description, data, BLOBs, indexes).
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_Database.h"
#include "Files/I_File.h"
#include "Interfaces/I_Volume.h"

namespace brik {

struct I_Database;
struct I_OStream;

// Volume slots of a database storage.
inline constexpr u16 kSlotDescription = 0;
inline constexpr u16 kSlotData = 1;
inline constexpr u16 kSlotBlobs = 2;
inline constexpr u16 kSlotIndexes = 3;
inline constexpr u16 kSlotTemporary = 4;
inline constexpr u16 kSlotTemporaryAlias = 5;
inline constexpr u16 kSlotCount = 6;

struct I_DatabaseStorage : public I_Storage {
    virtual smart_ptr<I_Database> get_Database() const = 0;
    virtual smart_ptr<I_Volume> get_Volume(u16 slot, bool forIndexWrite = false) const = 0;
    virtual u32 get_SegmentSize() const = 0;
    virtual void put_SegmentSize(u32 size) = 0;
    virtual u16 get_Mode() const = 0;
    virtual void put_Mode(u16 mode) = 0;
    virtual bool get_IsForeignByteOrder() const = 0;
    virtual void put_IsForeignByteOrder(bool foreign) = 0;
    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> location) = 0;
    virtual u32 get_StorageType() const = 0;
    virtual void CompactAll() = 0;
    virtual void ForwardToVolumes() = 0;
    virtual bool Diagnose(I_OStream* stream, u32 level) = 0;
    virtual void put_StorageOptions(u32 a, u32 b, u32 c, u32 d) = 0;
    virtual void CloseVolumes() = 0;
};

}  // namespace brik
