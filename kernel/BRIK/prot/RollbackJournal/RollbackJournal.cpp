#include "RollbackJournal/RollbackJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Base/Invariant.h"
#include "Codecs/CRC32.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/Location.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/SharedEnums.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik {

using namespace journal;

namespace {

constexpr char kSign[7] = {'j', 'o', 'u', 'r', 'n', 'a', 'l'};

void Warn(const char* message, const String& detail) {
    if (gWarningsMode.get() != 0) LogWarning(message, detail.c_str());
}

String Concat(const String& a, const char* b) {
    String s(a);
    s.append(String(b));
    return s;
}

// "<name>. Error: <code>, <text>" or "<name>." for a foreign exception.
String ErrorDetail(const String& name, const xException* x, const char* separator) {
    if (!x) return Concat(name, ".");
    xException copy(*x);
    String s = Concat(name, ". Error: ");
    s.append(String(std::to_string(copy.get_ErrorCode()).c_str()));
    s.append(String(separator));
    s.append(copy.get_ErrorString());
    return s;
}

template <class T>
T Load(const u8* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Store(u8* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// A service page's checksum covers its item area.
u32 ServiceItemsChecksum(const u8* page) { return CRC32(page + kItemsStart, kPageSize - kItemsStart); }

VolumeOnFile* AsVolumeOnFile(I_Volume* volume) { return dynamic_cast<VolumeOnFile*>(volume); }

// The folder entry of a journal must be durable before the journal is relied upon.
void SyncFolderOf(const smart_ptr<I_File>& file) {
    smart_ptr<I_Location> location = file->get_Location();
    if (!location) return;
    smart_ptr<I_Location> parent = location->get_ParentDirectory();
    if (!parent || parent->get_IsUndefined()) return;
    const std::string path = internal::PathToNative(parent->get_Path());
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Every journalled volume slot gets the journal (or none).
void AttachJournal(I_DatabaseStorage* storage, I_RollbackJournal* journal) {
    for (u16 slot = 0; slot <= kMaxJournalledVolume; ++slot)
        if (smart_ptr<I_Volume> v = storage->get_Volume(slot)) v->put_Journal(journal);
}

}  // namespace

// ---------------------------------------------------------------- names

String MakeJournalName(const String& databaseFileName) {
    const String base = ExtractBaseFromFileName(databaseFileName);
    const String ext = ExtractExtFromFileName(databaseFileName);
    String name(base);
    name.append(String(u"."));
    if (!ext.isEmpty()) {
        name.append(ext);
        name.append(String(u"_"));
    }
    name.append(String(u"journal"));
    return name;
}

// ---------------------------------------------------------------- construction

RollbackJournal::RollbackJournal(I_Database* database, I_DatabaseStorage* storage,
                                 smart_ptr<I_Location> journalFolder)
    : mDatabase(database), mStorage(storage), mBuffer(new u8[kPageSize]()), mServicePage(new u8[kPageSize]()) {
    smart_ptr<I_Location> dbLocation = storage ? storage->get_Location() : smart_ptr<I_Location>();
    auto* disk = QueryInterfaceAs<I_Disk_Location>(dbLocation.get(), iid::I_Disk_Location);
    if (!disk || disk->get_IsUndefined() || disk->get_FileName().isEmpty())
        throw xDBError(ERR_DB_LOCATION);
    mName = MakeJournalName(disk->get_FileName());
    smart_ptr<I_Location> folder;
    if (auto* f = QueryInterfaceAs<I_Disk_Location>(journalFolder.get(), iid::I_Disk_Location)) {
        if (!f->get_IsUndefined() && f->get_Exists() && f->get_IsDirectory()) folder = journalFolder;
    }
    if (!folder) folder = dbLocation->get_ParentDirectory();
    mFile = smart_ptr<I_File>(CreateFile(folder->get_ChildLocation(mName)));
    // The journal's failures stop the storage like the volumes' own.
    if (std::shared_ptr<StorageErrorState> state = ErrorStateOf(storage))
        mFile = smart_ptr<I_File>(new GuardedFile(mFile, std::move(state)));
    if (smart_ptr<I_Volume> v0 = storage->get_Volume(0)) mNeedByteSwap = v0->get_NeedByteSwap();
}

RollbackJournal::~RollbackJournal() {
    if (mState != kClosed) {
        ResetInMemory();
        IgnoreErrors("closing the journal in its destructor", [&] { mFile->Close(); });
        mState = kClosed;
    }
}

smart_ptr<RollbackJournal> CreateRollbackJournal(I_DatabaseStorage* storage, I_Database* database,
                                                 smart_ptr<I_Location> journalFolder) {
    return smart_ptr<RollbackJournal>(new RollbackJournal(database, storage, std::move(journalFolder)));
}

// ---------------------------------------------------------------- state

bool RollbackJournal::get_IsReadOnly() const { return mFile->get_IsReadOnly(); }

u64 RollbackJournal::get_PageCount() const {
    const u64 length = mFile->get_Length();
    return length / kPageSize == 0 ? 0 : length / kPageSize - 1;
}

void RollbackJournal::ResetInMemory() {
    mHeader = JournalHeader();
    mHeaderChecksumOk = true;
    mServiceOffset = 0;
    mServiceUsed = 0;
    std::memset(mServicePage.get(), 0, kPageSize);
    mNextFree = kFirstFreeAfterReset;
    mFirstLength = {0, 0, 0};
    mPages.clear();
    mWalkPos = 0;
    mWalkStarted = false;
    mWalkCurrentIsLast = false;
    mWalkPageChecksumOk = true;
}

bool RollbackJournal::IsHot() const {
    // Items live in a service page at 4096 and count only once that page is on disk whole: a
    // shorter file is a journal whose first flush never completed.
    if (mFileLengthAtOpen < kFirstServicePage + kPageSize) return false;
    // An unreadable header counts as holding data: nothing tells otherwise.
    return mState == kClosed || mHeader.hasData != 0;
}

// ---------------------------------------------------------------- writing

// The header page goes out in one write with its checksum computed over the bytes written.
void RollbackJournal::WriteHeaderPage() {
    u8* page = mBuffer.get();
    std::memset(page, 0, kPageSize);
    std::memcpy(page, kSign, sizeof kSign);
    Store<u64>(page + 7, Swap64(mHeader.usedLength));
    Store<u64>(page + 15, Swap64(mHeader.servicePageCount));
    page[23] = mHeader.hasData;
    Store<u64>(page + 24, Swap64(mHeader.serviceMark));
    const u32 maxUnits = (kHeaderChecksumAt - kNameAt) / 2;
    const u32 units = std::min<u32>(static_cast<u32>(mName.length()), maxUnits);
    for (u32 i = 0; i < units; ++i) Store<u16>(page + kNameAt + 2 * i, Swap16(static_cast<u16>(mName.c_str()[i])));
    mHeader.checksum = CRC32(page, kHeaderChecksumAt);
    Store<u64>(page + kHeaderChecksumAt, Swap64(mHeader.checksum));
    mFile->Write(reinterpret_cast<const char*>(page), 0, kPageSize);
}

void RollbackJournal::SealServicePage(u8* page) const {
    Store<u32>(page + 32, Swap32(ServiceItemsChecksum(page)));
}

void RollbackJournal::WriteServicePage(u64 offset, const u8* page) {
    mFile->Write(reinterpret_cast<const char*>(page), offset, kPageSize);
}

bool RollbackJournal::IsPageNeeded(u8 kind, u16 volumeIndex, u64 offset) {
    if (volumeIndex > kMaxJournalledVolume) return false;
    if (kind == JournalItem::kVolumeLength) return mFirstLength[volumeIndex] == 0;
    if (kind != JournalItem::kDataPage) return false;
    const u64 first = mFirstLength[volumeIndex];
    if (first != 0 && offset >= first) return false;
    return mPages.count({volumeIndex, offset}) == 0;
}

void RollbackJournal::RegisterPage(I_File*, JournalItem& item) {
    // Dropping a registration would let the page change with no way back.
    if (mState != kCreated || !mFile->get_IsOpen()) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mName.c_str());
    // An item the walk would not accept would end every playback right there.
    const bool sound = (item.kind == JournalItem::kDataPage && item.page && item.offset % kPageSize == 0) ||
                       (item.kind == JournalItem::kVolumeLength && !item.page);
    if (!sound) BRIK_THROW_INTERNAL(ERR_INTERNAL_ERROR, "brik::RollbackJournal::RegisterPage: malformed item");
    item.journal = this;
    if (item.page) {
        ZINVARIANT(mNextFree >= kFirstFreeAfterReset && mNextFree % kPageSize == 0,
                   "J2: images lie on whole pages after the header and the first service page");
        mFile->Write(reinterpret_cast<const char*>(item.page), mNextFree, kPageSize);
        item.journalOffset = mNextFree;
        mHeader.hasData = 1;
        mHeader.usedLength += kPageSize;
        mNextFree += kPageSize;
    } else {
        item.journalOffset = 0;
    }

    u8* current = mServicePage.get();
    if (mServiceOffset == 0) {
        std::memset(current, 0, kPageSize);
        current[0] = kServiceSign;
        SealServicePage(current);
        WriteServicePage(kFirstServicePage, current);
        mServiceOffset = kFirstServicePage;
        mServiceUsed = 0;
        mHeader.servicePageCount = 1;
        mHeader.serviceMark = kFirstServicePage;
        mHeader.usedLength += kPageSize;
        mHeader.hasData = 1;
    } else if (kPageSize - (kItemsStart + mServiceUsed) < kItemSize) {
        std::vector<u8> fresh(kPageSize, 0);
        fresh[0] = kServiceSign;
        Store<u64>(fresh.data() + 9, Swap64(mServiceOffset));
        SealServicePage(fresh.data());
        const u64 at = mNextFree;
        WriteServicePage(at, fresh.data());
        mNextFree += kPageSize;
        // The new page is durable before anything links to it.
        mFile->Flush();
        Store<u64>(current + 1, Swap64(at));
        WriteServicePage(mServiceOffset, current);
        std::memcpy(current, fresh.data(), kPageSize);
        mServiceOffset = at;
        mServiceUsed = 0;
        mHeader.servicePageCount += 1;
        mHeader.serviceMark = mNextFree;
        mHeader.usedLength += kPageSize;
        mHeader.hasData = 1;
    }

    ZINVARIANT(kItemsStart + mServiceUsed + kItemSize <= kPageSize, "J1: an item never crosses its service page");
    u8* p = current + kItemsStart + mServiceUsed;
    p[0] = 0;
    p[1] = item.kind;
    Store<u32>(p + 2, Swap32(item.checksum));
    Store<u16>(p + 6, Swap16(item.volumeIndex));
    Store<u64>(p + 8, Swap64(item.offset));
    Store<u64>(p + 16, Swap64(item.journalOffset));
    mServiceUsed += kItemSize;
    SealServicePage(current);
    WriteServicePage(mServiceOffset, current);

    WriteHeaderPage();
    // Equal but after a failed fsync of a new service page, which moved the end alone.
    ZINVARIANT(mHeader.usedLength <= mNextFree && mServiceUsed % kItemSize == 0,
               "J2: the used length never runs past what was written, and items fill whole slots");

    if (item.volumeIndex <= kMaxJournalledVolume) {
        if (item.kind == JournalItem::kDataPage) mPages.insert({item.volumeIndex, item.offset});
        else if (item.kind == JournalItem::kVolumeLength) mFirstLength[item.volumeIndex] = item.offset;
    }
    mWrittenSinceFlush = true;
}

void RollbackJournal::Flush() {
    if (!mWrittenSinceFlush) return;
    mFile->Flush();
    mWrittenSinceFlush = false;
}

void RollbackJournal::Reset() {
    if (mState != kCreated) return;
    [[maybe_unused]] std::shared_ptr<StorageErrorState> state = ErrorStateOf(mStorage.get());
    ZINVARIANT(!state || !state->get_Failed(), "J5: a journal is emptied only after its storage's flush succeeded");
    mServiceOffset = 0;
    mServiceUsed = 0;
    mPages.clear();
    mFirstLength = {0, 0, 0};
    mNextFree = kFirstFreeAfterReset;
    mHeader.usedLength = kPageSize;
    mHeader.servicePageCount = 0;
    mHeader.hasData = 0;
    mHeader.serviceMark = 0;
    WriteHeaderPage();
    mFile->put_Length(kPageSize, true);
    mFile->Flush();
    mWrittenSinceFlush = false;
}

void RollbackJournal::Create() {
    if (mState != kClosed) return;
    if (!mFile->get_IsOpen()) {
        try {
            mFile->Open();
        } catch (const xException&) {
            mFile->Create();
        }
    }
    if (mFile->get_IsReadOnly()) {
        mFile->Close();
        throw xDBError(ERR_DATABASE_JOURNAL_NOT_EXCLUSIVE_ACCESS, mName.c_str());
    }
    try {
        ResetInMemory();
        mHeader.hasData = 1;
        WriteHeaderPage();
        // Pages of an older journal must not survive behind the new header.
        mFile->put_Length(kPageSize, true);
        mFile->Flush();
        SyncFolderOf(mFile);
    } catch (...) {
        IgnoreErrors("closing a journal that could not be started", [&] { mFile->Close(); });
        throw;
    }
    mWrittenSinceFlush = false;
    mFileLengthAtOpen = kPageSize;
    mState = kCreated;
}

// ---------------------------------------------------------------- reading

bool RollbackJournal::Open() {
    if (mState != kClosed) return false;
    ResetInMemory();
    mFileLengthAtOpen = 0;
    try {
        if (!mFile->get_IsOpen()) mFile->Open();
        mFileLengthAtOpen = mFile->get_Length();
        if (mFile->get_IsReadOnly()) {
            mFile->Close();
            return false;
        }
        u8* page = mBuffer.get();
        std::memset(page, 0, kPageSize);
        const u32 got = mFileLengthAtOpen == 0
                            ? 0
                            : mFile->Read(reinterpret_cast<char*>(page), 0,
                                          static_cast<u32>(std::min<u64>(kPageSize, mFileLengthAtOpen)));
        bool valid = got >= 32 && std::memcmp(page, kSign, sizeof kSign) == 0;
        if (valid) {
            mHeader.usedLength = Swap64(Load<u64>(page + 7));
            mHeader.servicePageCount = Swap64(Load<u64>(page + 15));
            mHeader.hasData = page[23];
            mHeader.serviceMark = Swap64(Load<u64>(page + 24));
            mHeader.checksum = got >= kPageSize ? Swap64(Load<u64>(page + kHeaderChecksumAt)) : 0;
            if (mHeader.checksum != 0 && mHeader.checksum != CRC32(page, kHeaderChecksumAt)) {
                // The fields and the checksum lie in different sectors, so a crash while the
                // header was rewritten leaves this; the items carry checksums of their own and
                // decide. Fields that cannot be a header mean damage.
                mHeaderChecksumOk = false;
                valid = mHeader.usedLength >= kPageSize && mHeader.usedLength % kPageSize == 0 &&
                        mHeader.hasData <= 1;
                Warn("Header of the rollback journal is invalid. ", mName);
            }
        } else {
            Warn("Header of the rollback journal is invalid. ", mName);
        }
        if (!valid) {
            mHeader = JournalHeader();
            mFile->Close();
            return false;
        }
    } catch (...) {
        mHeader = JournalHeader();
        IgnoreErrors("closing a journal that could not be read", [&] { mFile->Close(); });
        return false;
    }
    mState = kOpenedForPlayback;
    return true;
}

void RollbackJournal::ThrowDamaged(const char* warning, const std::string& detail) {
    String text(mName);
    text.append(String(detail.c_str()));
    Warn(warning, text);
    throw xOSFileError(ERR_OS_FILE_NOT_ZELORA_DATABASE, mName.c_str());
}

void RollbackJournal::LoadServicePage(u64 offset) {
    const u64 length = mFile->get_Length();
    if (offset > length || length - offset < kPageSize) {
        ThrowDamaged("ServicePage of the rollback journal is invalid. ",
                     ". Service-page's offset is - " + std::to_string(offset) + ". Service-page's size is - " +
                         std::to_string(kPageSize) + ". Journal file length is - " + std::to_string(length));
    }
    mFile->Read(reinterpret_cast<char*>(mServicePage.get()), offset, kPageSize);
    mServiceOffset = offset;
    mWalkPos = kItemsStart;
    const u64 next = Swap64(Load<u64>(mServicePage.get() + 1));
    mWalkCurrentIsLast = next == 0 || next >= mHeader.usedLength;
    mWalkPageChecksumOk = Swap32(Load<u32>(mServicePage.get() + 32)) == ServiceItemsChecksum(mServicePage.get());
}

std::unique_ptr<JournalItem> RollbackJournal::NextItem(bool diagnose) {
    if (mState != kOpenedForPlayback || mHeader.hasData == 0) return nullptr;
    auto pageChecks = [&] {
        if (mServicePage[0] != kServiceSign) {
            const std::string detail = std::string(". Service-page's sign is wrong - ") + char(mServicePage[0]) + ".";
            if (!mWalkCurrentIsLast) ThrowDamaged("ServicePage of the rollback journal is invalid. ", detail);
            // A last page that never reached the disk: a crash came before the journal's
            // flush, so nothing was changed under its items.
            if (diagnose) Warn("ServicePage of the rollback journal is invalid. ", Concat(mName, detail.c_str()));
            return false;
        }
        // The last page may have been cut short by a crash while an item was added; its items
        // are then taken one by one, each under its own checks.
        if (!mWalkPageChecksumOk && !mWalkCurrentIsLast) {
            ThrowDamaged("ServicePage checksum failed. ", "");
        }
        if (!mWalkPageChecksumOk && diagnose) Warn("ServicePage checksum failed. ", mName);
        return true;
    };
    if (!mWalkStarted) {
        mWalkStarted = true;
        LoadServicePage(kFirstServicePage);
        if (!pageChecks()) return nullptr;
    }
    if (mWalkPos + kItemSize > kPageSize) {
        const u64 next = Swap64(Load<u64>(mServicePage.get() + 1));
        if (next == 0 || next >= mHeader.usedLength) return nullptr;
        LoadServicePage(next);
        if (!pageChecks()) return nullptr;
    }
    const u8* p = mServicePage.get() + mWalkPos;
    mWalkPos += kItemSize;
    auto item = std::make_unique<JournalItem>();
    item->reserved = p[0];
    item->kind = p[1];
    item->checksum = Swap32(Load<u32>(p + 2));
    item->volumeIndex = Swap16(Load<u16>(p + 6));
    item->offset = Swap64(Load<u64>(p + 8));
    item->journalOffset = Swap64(Load<u64>(p + 16));
    item->journal = this;

    const bool last = mWalkCurrentIsLast;
    if (item->kind == 0) {
        if (diagnose && !last) ThrowDamaged("Unknown kind of page in the rollback journal. ", "");
        return nullptr;
    }
    bool volumeExists = false;
    if (item->volumeIndex <= kMaxJournalledVolume && mStorage) {
        // A shared slot answers another volume: the item must name the volume itself.
        smart_ptr<I_Volume> v = mStorage->get_Volume(item->volumeIndex);
        volumeExists = v && v->get_VolumeIndex() == item->volumeIndex;
    }
    const u64 fileLength = mFile->get_Length();
    if (item->kind == JournalItem::kDataPage) {
        const bool accepted = volumeExists && item->offset % kPageSize == 0 && item->journalOffset != 0 &&
                              item->journalOffset % kPageSize == 0 && item->journalOffset < fileLength &&
                              item->checksum != 0;
        if (!accepted || item->journalOffset >= mHeader.usedLength) return nullptr;
        if (fileLength - item->journalOffset < kPageSize) return nullptr;
        mFile->Read(reinterpret_cast<char*>(mBuffer.get()), item->journalOffset, kPageSize);
        if (CRC32(mBuffer.get(), kPageSize) != item->checksum) {
            // An image written after the last flush of the journal: nothing depends on it yet.
            if (!last) ThrowDamaged("DataPage of the rollback journal is invalid (CRC check failed). ", "");
            return nullptr;
        }
        item->page = mBuffer.get();
        return item;
    }
    if (item->kind == JournalItem::kVolumeLength) {
        if (item->checksum != 0 && diagnose && !last)
            ThrowDamaged("SizePage of the rollback journal is invalid (CRC check failed). ", "");
        // A volume never shrinks below its header area; a shorter length is a torn item.
        if (!volumeExists || item->journalOffset != 0 || item->checksum != 0 ||
            item->offset < VolumeOnFile::kHeaderArea)
            return nullptr;
        return item;
    }
    if (diagnose && !last) ThrowDamaged("Unknown kind of page in the rollback journal. ", "");
    return nullptr;
}

std::unique_ptr<JournalItem> RollbackJournal::NextRestoreItem() { return NextItem(false); }

bool RollbackJournal::Diagnose() {
    if (mState != kOpenedForPlayback || mHeader.hasData == 0) return true;
    bool ok = true;
    try {
        while (NextItem(true)) {
        }
    } catch (const xException& x) {
        Warn("Rollback journal diagnose is FAILED. ", ErrorDetail(mName, &x, ", "));
        ok = false;
    } catch (...) {
        Warn("Rollback journal diagnose is FAILED. ", ErrorDetail(mName, nullptr, ", "));
        ok = false;
    }
    mWalkStarted = false;
    mWalkPos = 0;
    mServiceOffset = 0;
    return ok;
}

void RollbackJournal::Close() {
    mState = kClosed;
    ResetInMemory();
    mWrittenSinceFlush = false;
    mFile->Close();
}

void RollbackJournal::ThrowOut() {
    if (mState != kClosed) Close();
    mFile->Close();
    if (mFile->get_Exists()) mFile->ThrowOut();
}

// ---------------------------------------------------------------- the database's steps

namespace {

void ThrowNotPlayable(RollbackJournal* journal) {
    throw xOSFileError(ERR_OS_FILE_NOT_ZELORA_DATABASE, journal->get_Name().c_str());
}

}  // namespace

bool RestoreFromJournal(RollbackJournal* journal) {
    if (!journal->get_File()->get_Exists()) return false;
    if (!journal->Open()) {
        // A journal that may hold old pages and cannot be read must not be passed over.
        if (journal->IsHot()) ThrowNotPlayable(journal);
        return false;
    }
    if (!journal->get_HasData()) {
        journal->Close();
        return false;
    }
    if (!journal->Diagnose()) {
        Warn("Rollback journal is damaged (restore is unavailable). ", journal->get_Name());
        const bool hot = journal->IsHot();
        journal->Close();
        if (hot) ThrowNotPlayable(journal);
        return false;
    }
    I_DatabaseStorage* storage = journal->get_Storage();
    std::vector<VolumeOnFile*> touched;
    try {
        std::unique_ptr<JournalItem> item = journal->NextRestoreItem();
        if (!item) {
            journal->Close();
            return false;
        }
        Warn("Rollback from journal is started. ", journal->get_Name());
        for (; item; item = journal->NextRestoreItem()) {
            smart_ptr<I_Volume> volume = storage->get_Volume(item->volumeIndex);
            VolumeOnFile* v = AsVolumeOnFile(volume.get());
            if (!v) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "RestoreFromJournal: volume without an operating-system file");
            ExclusiveGuard lock(v->FileLock());
            I_File* file = v->get_StorageFile();
            if (item->kind == JournalItem::kDataPage)
                file->Write(reinterpret_cast<const char*>(item->page), item->offset, kPageSize);
            else
                file->put_Length(item->offset, true);
            if (std::find(touched.begin(), touched.end(), v) == touched.end()) touched.push_back(v);
        }
        // The restored state is durable before the journal can be emptied or replaced.
        for (VolumeOnFile* v : touched) {
            ExclusiveGuard lock(v->FileLock());
            v->get_StorageFile()->Flush();
        }
        Warn("Rollback from journal is finished. ", journal->get_Name());
    } catch (const xException& x) {
        Warn("Rollback from journal is FAILED. ", ErrorDetail(journal->get_Name(), &x, ", "));
        journal->Close();
        ThrowNotPlayable(journal);
    } catch (...) {
        Warn("Rollback from journal is FAILED. ", ErrorDetail(journal->get_Name(), nullptr, ", "));
        journal->Close();
        ThrowNotPlayable(journal);
    }
    journal->Close();
    return true;
}

smart_ptr<RollbackJournal> StartJournal(smart_ptr<RollbackJournal> journal) {
    I_DatabaseStorage* storage = journal->get_Storage();
    auto detach = [&] { AttachJournal(storage, nullptr); };
    // A database that changes its files without a journal cannot survive a crash, so a journal
    // that cannot be made stops the caller instead of being dropped.
    try {
        journal->Create();
        AttachJournal(storage, journal.get());
    } catch (const xException& x) {
        Warn("Unable to create rollback journal ", ErrorDetail(journal->get_Name(), &x, " "));
        detach();
        throw;
    } catch (...) {
        Warn("Unable to create rollback journal ", ErrorDetail(journal->get_Name(), nullptr, " "));
        detach();
        throw;
    }
    return journal;
}

namespace {

// The storage stopped after a lost write: the journal is closed with its file kept, so the next
// open plays it back, and the volumes let go of it.
[[noreturn]] void StopFailedJournal(I_DatabaseStorage* storage, RollbackJournal* journal,
                                    const StorageErrorState& state) {
    if (storage) AttachJournal(storage, nullptr);
    IgnoreErrors("closing the journal after a lost write", [&] { journal->Close(); });
    state.Throw();
}

}  // namespace

void StopJournal(RollbackJournal* journal) {
    I_DatabaseStorage* storage = journal->get_Storage();
    std::shared_ptr<StorageErrorState> state = ErrorStateOf(storage);
    if (state && state->get_Failed()) StopFailedJournal(storage, journal, *state);
    // The volumes' pages are durable before the journal that guards them goes.
    try {
        if (storage && storage->get_IsOpen() && !storage->get_IsReadOnly())
            FlushDatabaseStorage(storage, journal);
        else
            journal->Reset();
    } catch (...) {
        if (state && state->get_Failed()) StopFailedJournal(storage, journal, *state);
        throw;
    }
    if (storage) AttachJournal(storage, nullptr);
    journal->Close();
    journal->ThrowOut();
}

smart_ptr<RollbackJournal> OpenJournalled(I_DatabaseStorage* storage, I_Database* database,
                                          smart_ptr<I_Location> journalFolder) {
    // Databases in memory and read-only databases have no journal.
    if (storage->get_StorageType() == kStorage_RAM || storage->get_IsReadOnly()) return smart_ptr<RollbackJournal>();
    smart_ptr<RollbackJournal> journal = CreateRollbackJournal(storage, database, journalFolder);
    if (RestoreFromJournal(journal.get())) {
        I_Volume* seen[kSlotTemporary] = {};
        for (u16 slot = 0; slot < kSlotTemporary; ++slot) {
            smart_ptr<I_Volume> v = storage->get_Volume(slot);
            if (!v || std::find(seen, seen + slot, v.get()) != seen + slot) continue;
            seen[slot] = v.get();
            v->Reload();
        }
    }
    return StartJournal(journal);
}

void CloseJournalled(I_DatabaseStorage* storage, RollbackJournal* journal) {
    std::shared_ptr<StorageErrorState> state = ErrorStateOf(storage);
    try {
        if (journal && storage->get_IsOpen() && !storage->get_IsReadOnly()) FlushDatabaseStorage(storage, journal);
    } catch (...) {
        if (!state || !state->get_Failed()) throw;
    }
    if (state && state->get_Failed()) {
        // Nothing more is written: the files are closed as they are and the journal stays for
        // the next open to play back.
        if (journal) AttachJournal(storage, nullptr);
        IgnoreErrors("closing a storage after a lost write", [&] { storage->Close(); });
        if (journal) StopFailedJournal(storage, journal, *state);
        state->Throw();
    }
    storage->Close();
    if (journal) StopJournal(journal);
}

void FlushDatabaseStorage(I_DatabaseStorage* storage, I_RollbackJournal* journal) {
    std::shared_ptr<StorageErrorState> state = ErrorStateOf(storage);
    if (state) state->Check();
    if (journal) journal->Flush();
    [[maybe_unused]] auto* own = dynamic_cast<RollbackJournal*>(journal);
    ZINVARIANT(!own || own->get_IsDurable(), "J3: the journal is durable before the storage's pages are written");
    storage->Flush();
    SyncStorageFiles(storage);
    ZINVARIANT(!state || !state->get_Failed(), "J5: the storage's flush succeeded before the journal is emptied");
    if (journal) journal->Reset();
}

}  // namespace brik
