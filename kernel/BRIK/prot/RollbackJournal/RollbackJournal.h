// The rollback journal of a database on disk: a file beside the database that keeps the old
// images of pages and the old lengths of volumes changed since the last flush.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <utility>

#include "Files/I_File.h"
#include "Interfaces/I_RollbackJournal.h"

namespace brik {

struct I_DatabaseStorage;

// Journal file layout.
namespace journal {
inline constexpr u32 kPageSize = 4096;
inline constexpr u32 kItemSize = 24;
inline constexpr u32 kItemsStart = 36;
inline constexpr u32 kItemsPerServicePage = 169;
inline constexpr u64 kFirstServicePage = 4096;
inline constexpr u64 kFirstFreeAfterReset = 8192;
inline constexpr u32 kHeaderChecksumAt = 4088;
inline constexpr u32 kNameAt = 32;
inline constexpr u8 kServiceSign = 115;  // 's'
// Volumes 0-3: the index volume's pages are guarded like the data's.
inline constexpr u32 kMaxJournalledVolume = 3;
}  // namespace journal

// The header page's fields, in the machine's order.
struct JournalHeader {
    u64 usedLength = journal::kPageSize;
    u64 servicePageCount = 0;
    u8 hasData = 0;
    u64 serviceMark = 0;
    u64 checksum = 0;
};

class RollbackJournal : public I_RollbackJournal, public noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(RollbackJournal)
    BRIK_INTERFACE(I_RollbackJournal, iid::I_RollbackJournal)
    BRIK_INTERFACE_TABLE_END()

  public:
    enum State : u32 { kClosed = 0, kOpenedForPlayback = 1, kCreated = 2 };

    // The journal of the storage's database; journalFolder is used when it is an existing folder.
    RollbackJournal(I_Database* database, I_DatabaseStorage* storage, smart_ptr<I_Location> journalFolder);
    ~RollbackJournal() override;

    I_Database* get_Database() const override { return mDatabase.get(); }
    smart_ptr<I_File> get_File() const override { return mFile; }
    bool get_NeedByteSwap() const override { return mNeedByteSwap; }
    const String& get_Name() const override { return mName; }
    bool get_IsReadOnly() const override;
    bool get_HasData() const override { return mHeader.hasData != 0; }
    void Reset() override;
    u64 get_PageCount() const override;
    bool IsPageNeeded(u8 kind, u16 volumeIndex, u64 offset) override;
    using I_RollbackJournal::RegisterPage;
    void RegisterPage(I_File* volumeFile, JournalItem& item) override;
    void Flush() override;
    std::unique_ptr<JournalItem> NextRestoreItem() override;
    void Create() override;
    bool Open() override;
    void Close() override;
    void ThrowOut() override;
    bool Diagnose() override;

    State get_State() const { return mState; }
    // Everything registered so far has been fsynced.
    bool get_IsDurable() const { return !mWrittenSinceFlush; }
    const JournalHeader& get_Header() const { return mHeader; }
    // Whether the header page read by Open passed its checksum (true when it carried none).
    bool get_HeaderChecksumOk() const { return mHeaderChecksumOk; }
    // A journal that may hold old images: at least one whole service page after the header,
    // with the has-data flag set or a header that could not be read.
    bool IsHot() const;
    I_DatabaseStorage* get_Storage() const { return mStorage.get(); }

  private:
    void ResetInMemory();
    void WriteHeaderPage();
    void LoadServicePage(u64 offset);
    void WriteServicePage(u64 offset, const u8* page);
    void SealServicePage(u8* page) const;  // stores the item area's checksum
    // Walk state for playback and diagnosis.
    std::unique_ptr<JournalItem> NextItem(bool diagnose);
    [[noreturn]] void ThrowDamaged(const char* warning, const std::string& detail);
    u64 Swap64(u64 v) const { return mNeedByteSwap ? __builtin_bswap64(v) : v; }
    u32 Swap32(u32 v) const { return mNeedByteSwap ? __builtin_bswap32(v) : v; }
    u16 Swap16(u16 v) const { return mNeedByteSwap ? __builtin_bswap16(v) : v; }

    smart_ptr<I_Database> mDatabase;
    smart_ptr<I_DatabaseStorage> mStorage;
    String mName;
    smart_ptr<I_File> mFile;
    bool mWrittenSinceFlush = false;
    bool mNeedByteSwap = false;
    State mState = kClosed;
    std::unique_ptr<u8[]> mBuffer;
    JournalHeader mHeader;
    bool mHeaderChecksumOk = true;

    // The current service page (journalling and walking).
    std::unique_ptr<u8[]> mServicePage;
    u64 mServiceOffset = 0;  // 0: none
    u32 mServiceUsed = 0;    // bytes of items in it
    u64 mNextFree = journal::kFirstFreeAfterReset;
    std::array<u64, journal::kMaxJournalledVolume + 1> mFirstLength{};
    std::set<std::pair<u16, u64>> mPages;

    // Walk position: offset of the next item inside the current service page.
    u32 mWalkPos = 0;
    bool mWalkStarted = false;
    bool mWalkCurrentIsLast = false;
    bool mWalkPageChecksumOk = true;
    u64 mFileLengthAtOpen = 0;
};

// The journal of a database: named after the storage's description file, in journalFolder
// when that is an existing folder, else beside the database.
smart_ptr<RollbackJournal> CreateRollbackJournal(I_DatabaseStorage* storage, I_Database* database = nullptr,
                                                 smart_ptr<I_Location> journalFolder = nullptr);

// The journal's file name for a database file name.
String MakeJournalName(const String& databaseFileName);

// Plays back a journal left by a crash; answers whether a playback was done. The journal ends
// closed. A journal that holds old images but cannot be read or played back stops the open:
// xOSFileError 0x59509 with the journal's name, and the journal file is left as it is.
bool RestoreFromJournal(RollbackJournal* journal);

// Creates the journal and hands it to volumes 0-3, answering it. A journal that cannot be made
// is reported (warning) and its error passed on: the database must not run unguarded.
smart_ptr<RollbackJournal> StartJournal(smart_ptr<RollbackJournal> journal);

// Ends journalling: everything the volumes hold is made durable first, then the journal is
// closed, taken from the volumes and deleted.
void StopJournal(RollbackJournal* journal);

// The database's open steps on an open storage: play back what a crash left (and reload the
// volumes after a playback), then start journalling. Null for a read-only or in-memory database.
smart_ptr<RollbackJournal> OpenJournalled(I_DatabaseStorage* storage, I_Database* database = nullptr,
                                          smart_ptr<I_Location> journalFolder = nullptr);

// The database's close: flush, close the volumes, then end the journal.
void CloseJournalled(I_DatabaseStorage* storage, RollbackJournal* journal);

// The database's flush: journal images durable, pages written, volume files fsynced, then the
// journal emptied.
void FlushDatabaseStorage(I_DatabaseStorage* storage, I_RollbackJournal* journal);

}  // namespace brik
