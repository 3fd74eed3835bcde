// A storage file of a database cut into segments that host embedded files.
#pragma once

#include "Base/smart_ptr.h"
#include "Files/I_File.h"

namespace brik {

class String;
class File_Embedded_OnFile;
struct I_RollbackJournal;
struct I_OStream;

// A header kept by the volume's owner at offset 1024 (the database header).
struct I_VolumeHeaderCustom : public I_Unknown {
    virtual void LoadFrom(I_File* file, bool needByteSwap) = 0;
    virtual void SaveTo(I_File* file, bool needByteSwap) = 0;
    virtual bool get_IsDirty() const = 0;
};

struct I_Volume : public I_Storage {
    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> location) = 0;
    virtual u32 get_SegmentSize() const = 0;
    virtual void put_SegmentSize(u32 size) = 0;
    virtual bool get_IsForeignByteOrder() const = 0;
    virtual void put_IsForeignByteOrder(bool foreign) = 0;
    virtual bool get_NeedByteSwap() const = 0;
    virtual bool get_ZeroNewSegments() const = 0;
    virtual void put_ZeroNewSegments(bool value) = 0;
    virtual bool get_ZeroFreedSegments() const = 0;
    virtual void put_ZeroFreedSegments(bool value) = 0;
    virtual void put_CustomHeader(I_VolumeHeaderCustom* header) = 0;
    virtual u16 get_VolumeIndex() const = 0;
    virtual void put_AllowMissingFiles(bool value) = 0;
    virtual bool get_AllowMissingFiles() const = 0;
    virtual u32 Reserved30() { return 0; }
    virtual void Reserved31() {}
    virtual u32 Reserved32() { return 0; }
    virtual void Reserved33() {}
    virtual void Compact() = 0;
    virtual void Reserved35() {}
    virtual bool Diagnose(I_OStream* stream, u32 level) = 0;
    virtual bool GetExternalInfo(String* text, u32* a, u32* b) = 0;
    virtual void Reserved38() {}
    virtual void FlushHeader() = 0;
    virtual smart_ptr<I_File> CreateEmbeddedFile(u64 name) = 0;
    virtual void RegisterPageInJournal(const u8* page, File_Embedded_OnFile* file, u64 position) = 0;
    virtual void Reload() = 0;
    virtual void FlushJournal() = 0;
    virtual void put_Journal(I_RollbackJournal* journal) = 0;
};

}  // namespace brik
