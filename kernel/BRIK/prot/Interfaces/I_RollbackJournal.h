// The database's rollback journal: old page images and old volume lengths since the last flush.
#pragma once

#include <memory>

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Strings/String.h"

namespace brik {

struct I_Database;
struct I_File;
struct I_RollbackJournal;

// One registration, as it travels between a volume and its journal.
struct JournalItem {
    static constexpr u8 kDataPage = 1;
    static constexpr u8 kVolumeLength = 2;

    u8 reserved = 0;
    u8 kind = 0;             // 1 data page, 2 volume length
    u32 checksum = 0;        // CRC32 of the page image; 0 for kind 2
    u16 volumeIndex = 0;
    u64 offset = 0;          // kind 1: page offset in the volume file; kind 2: the length before it changed
    u64 journalOffset = 0;   // kind 1: where the image lies in the journal; kind 2: 0
    I_RollbackJournal* journal = nullptr;
    const u8* page = nullptr;  // the 4096-byte image as it stands on disk; null for kind 2

    JournalItem() = default;
    JournalItem(u8 kind_, u32 checksum_, u16 volumeIndex_, u64 offset_, const u8* page_)
        : kind(kind_), checksum(checksum_), volumeIndex(volumeIndex_), offset(offset_), page(page_) {}
};

struct I_RollbackJournal : public I_Unknown {
    virtual I_Database* get_Database() const = 0;
    virtual smart_ptr<I_File> get_File() const = 0;
    virtual bool get_NeedByteSwap() const = 0;
    virtual const String& get_Name() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual bool get_HasData() const = 0;
    virtual void Reset() = 0;
    virtual u64 get_PageCount() const = 0;
    virtual bool IsPageNeeded(u8 kind, u16 volumeIndex, u64 offset) = 0;
    // volumeFile is not used; the item's journal offset is filled in.
    virtual void RegisterPage(I_File* volumeFile, JournalItem& item) = 0;
    virtual void Flush() = 0;
    // Null at the end; a kind-1 item's image lies in the journal's buffer until the next call.
    virtual std::unique_ptr<JournalItem> NextRestoreItem() = 0;
    virtual void Create() = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual void ThrowOut() = 0;
    virtual bool Diagnose() = 0;

    // The volumes' short form.
    void RegisterPage(const JournalItem& item) {
        JournalItem copy(item);
        RegisterPage(nullptr, copy);
    }
};

}  // namespace brik
