#include "LowLevel/Volume/VolumeOnFile/File_Embedded_OnFile.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Invariant.h"
#include "Cache/File_Aspect_Cached.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "FileIterators/FileIterator_Cached.h"
#include "FileIterators/FileIterators.h"
#include "Locks/GlobalEngineLocker.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "LowLevel/Volume/VolumeOnFile/prot_SegmentMap/Tree/SegmentMap_RBTree.h"

namespace brik {

File_Embedded_OnFile::File_Embedded_OnFile(VolumeOnFile* volume, u64 name, u32 recordIndex)
    : mVolume(volume), mRecordIndex(recordIndex) {
    SetName(name);
    if (mVolume) mNeedByteSwap = mVolume->get_NeedByteSwap();
}

namespace {

File_Aspect_Cached* CachedAspectOf(File_Embedded_OnFile* file) {
    return File_Aspect_Cached::Of(static_cast<I_File*>(file));
}

// The file's pages leave the cache; dirty ones are written first unless writeBack is false.
void ReleaseCachedPages(File_Embedded_OnFile* file, bool writeBack) {
    File_Aspect_Cached* aspect = CachedAspectOf(file);
    if (!aspect || !aspect->get_Cache()) return;
    if (aspect->HasCachedPages() || aspect->HasDirtyPages())
        aspect->get_Cache()->FreePagesOf(smart_ptr<File_Aspect_Cached>(aspect), writeBack);
}

constexpr u16 kTemporaryVolume = 4;

}  // namespace

File_Embedded_OnFile::~File_Embedded_OnFile() {
    // Changes still in the cache reach the volume while the file can write them.
    if (mOpen && mVolume) {
        IgnoreErrors("writing a file's cached pages back as it goes", [&] { ReleaseCachedPages(this, true); });
    }
    if (mVolume && !IsTable()) mVolume->RemoveOpenFile(this);
}

void File_Embedded_OnFile::SetName(u64 name) {
    mName = name;
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIX64, name);
    mNameText = String(text);
}

const String& File_Embedded_OnFile::get_Path() const {
    mPath = String(u"Volume: ");
    if (mVolume) mPath += mVolume->get_StoragePath();
    mPath += u": Embedded File: ";
    mPath += mNameText;
    return mPath;
}

void File_Embedded_OnFile::get_LastLookup(u32* position, u32* segment) const {
    if (position) *position = mLastPosition;
    if (segment) *segment = mLastSegment;
}

void File_Embedded_OnFile::put_LastLookup(u32 position, u32 segment) {
    mLastPosition = position;
    mLastSegment = segment;
}

I_Encryptor* File_Embedded_OnFile::get_Encryptor(u32 kind) const {
    return kind < 2 ? mEncryptors[kind].get() : nullptr;
}

void File_Embedded_OnFile::put_Encryptor(I_Encryptor* encryptor, u32 kind) {
    if (!mHasPrevious) {
        mPreviousEncryptors[0] = mEncryptors[0];
        mPreviousEncryptors[1] = mEncryptors[1];
        mPreviousEncryptionRequired = mEncryptionRequired;
        mHasPrevious = true;
    }
    if (kind < 2) mEncryptors[kind] = encryptor;
    mPagesRewritten = false;
}

void File_Embedded_OnFile::put_PagesRewritten(bool value) {
    mPagesRewritten = value;
    if (!value) return;
    mHasPrevious = false;
    mPreviousEncryptors[0] = mPreviousEncryptors[1] = nullptr;
}

void File_Embedded_OnFile::RewriteAllPages() {
    File_Aspect_Cached* aspect = CachedAspectOf(this);
    if (mPagesRewritten || !aspect || !aspect->get_Cache()) return;
    Cache* cache = aspect->get_Cache();
    const u64 length = get_Length();
    // Pages not yet in the cache are still stored under the previous key: they load with it.
    smart_ptr<I_Encryptor> now[2] = {mEncryptors[0], mEncryptors[1]};
    const bool nowRequired = mEncryptionRequired;
    {
        if (mHasPrevious) {
            mEncryptors[0] = mPreviousEncryptors[0];
            mEncryptors[1] = mPreviousEncryptors[1];
            mEncryptionRequired = mPreviousEncryptionRequired;
        }
        struct Restore {
            File_Embedded_OnFile* self;
            smart_ptr<I_Encryptor>* now;
            bool required;
            ~Restore() {
                self->mEncryptors[0] = now[0];
                self->mEncryptors[1] = now[1];
                self->mEncryptionRequired = required;
            }
        } restore{this, now, nowRequired};
        for (u64 offset = 0; offset < length; offset += Cache::kPageSize) {
            PageHeader_Ptr page = cache->GetPage(aspect, offset, kAccessRead);
            // Dirty first: the journal must get the page as it stands on disk, under the old key.
            cache->SetPageDirty(page);
            page->SetCiphers(now[0], now[1]);
            page->encryptionRequired = nowRequired ? 1 : 0;
        }
    }
    mHasPrevious = false;
    mPreviousEncryptors[0] = mPreviousEncryptors[1] = nullptr;
    mPagesRewritten = true;
    cache->Flush(aspect, false);
}

bool File_Embedded_OnFile::ReadSlack(char* buffer, u64 position, u32 count) {
    if (!mVolume || !mOpen || count == 0 || count > 7 || position == 0) return false;
    SharedGuard table(mVolume->TableLock());
    const u32 s = mVolume->get_SegmentSize();
    // Only inside the segment that holds the file's last byte.
    if (s == 0 || (position - 1) / s != (position + count - 1) / s || (position - 1) / s + 1 > mRecord.segmentCount)
        return false;
    Transfer(buffer, position, count, false);
    return true;
}

bool File_Embedded_OnFile::WriteSlack(const char* buffer, u64 position, u32 count) {
    if (!mVolume || !mOpen || count == 0 || count > 7 || position == 0) return false;
    ExclusiveGuard table(mVolume->TableLock());
    const u32 s = mVolume->get_SegmentSize();
    if (s == 0 || (position - 1) / s != (position + count - 1) / s || (position - 1) / s + 1 > mRecord.segmentCount)
        return false;
    Transfer(const_cast<char*>(buffer), position, count, true);
    return true;
}

static std::string Decimal(u64 v) { return std::to_string(v); }

bool File_Embedded_OnFile::get_Exists() const {
    if (mRecordIndex != kUnknownIndex) return true;
    if (!mVolume) return false;
    try {
        SharedGuard table(mVolume->TableLock());
        u32 index = kUnknownIndex;
        mVolume->Table().FindByName(mName, &index);
        return index != kUnknownIndex;
    } catch (...) {
        return false;
    }
}

bool File_Embedded_OnFile::get_IsReadOnly() const {
    if (!mVolume)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited embedded-file");
    return mVolume->get_IsReadOnly();
}

void File_Embedded_OnFile::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular embedded-file");
}

static void RequireVolume(VolumeOnFile* volume) {
    if (!volume) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "embedded file without volume");
}

u32 File_Embedded_OnFile::EnsureSpace(u64 offset, u32 count) {
    if (mRecord.length >= offset + count) return 0;
    RequireVolume(mVolume);
    const u32 s = mVolume->get_SegmentSize();
    const u64 d = (offset + count - 1) / s + 1;
    if (d > segmap::kMaxSegments) throw xVolumeError(ERR_SEGMENT_LIMIT, mVolume->get_StoragePath().c_str());
    if (d <= mRecord.segmentCount) return 0;
    const u32 missing = static_cast<u32>(d - mRecord.segmentCount);
    ExclusiveGuard table(mVolume->TableLock());
    mVolume->AllocateVolumeSegments(mVolume->Map(), this, missing);
    ZINVARIANT(mRecord.segmentCount == d, "1: a file's record counts the segments its chain holds");
    return missing;
}

void File_Embedded_OnFile::WriteOwnRecord(bool flush) {
    mVolume->Table().WriteFileRecord(mRecordIndex, mRecord, flush);
}

void File_Embedded_OnFile::DoCreate() {
    RequireVolume(mVolume);
    mRecord = EmbFileRecord{0, 1, 0, mName};
    ExclusiveGuard table(mVolume->TableLock());
    const u32 segment = mVolume->AllocateVolumeSegment(mVolume->Map());
    mRecordIndex = mVolume->Table().FindFreeRecord();
    {
        ExclusiveGuard file(mVolume->FileLock());
        mVolume->Header().fileCount += 1;
        mVolume->MarkHeaderDirty();
        mVolume->WriteHeader(mVolume->get_StorageFile(), mVolume->get_Journal());
    }
    mVolume->Map().AppendSegment(this, segment);
    mLastPosition = mLastSegment = 0;
    WriteOwnRecord(true);
    SetLength(0);
    mOpen = true;
    mNeedByteSwap = mVolume->get_NeedByteSwap();
}

void File_Embedded_OnFile::DoOpen() {
    if (mOpen) return;
    RequireVolume(mVolume);
    mOpen = true;
    mNeedByteSwap = mVolume->get_NeedByteSwap();
    if (mRecord.name != 0) return;
    // Exclusive: reading the record may make the table cache write a dirty table page, which
    // takes this lock exclusively, and a shared holder cannot take it so.
    ExclusiveGuard table(mVolume->TableLock());
    if (mRecordIndex == kUnknownIndex) {
        mRecord = mVolume->Table().FindByName(mName, &mRecordIndex);
    } else {
        mVolume->Table().ReadFileRecord(mRecordIndex, &mRecord);
    }
    if (mRecordIndex == kUnknownIndex && !mVolume->get_AllowMissingFiles()) {
        mRecord = EmbFileRecord{};
        mOpen = false;
        const String& volumePath = mVolume->get_StoragePath();
        throw xInternalError(ERR_INTERNAL_EMBFILE_NOT_FOUND, volumePath.c_str(), mNameText.c_str());
    }
    // More segments than the map has entries for is a damaged record: freeing or growing from its
    // count would walk billions of chain positions.
    const u64 s = mVolume->get_SegmentSize();
    const u64 capacity = u64(mVolume->Header().mapSegments) * s / 8;
    const u64 needed = mRecord.length == 0 || s == 0 ? 1 : (mRecord.length - 1) / s + 1;
    if (mRecordIndex != kUnknownIndex && (mRecord.segmentCount > capacity || needed > capacity)) {
        mRecord = EmbFileRecord{};
        mRecordIndex = kUnknownIndex;
        mOpen = false;
        throw xVolumeError(ERR_VOLUME_ERROR, "embedded file record is damaged");
    }
}

void File_Embedded_OnFile::DoClose() {
    // The temporary volume's pages are simply dropped.
    if (mOpen && mVolume) ReleaseCachedPages(this, mVolume->get_VolumeIndex() != kTemporaryVolume);
    mOpen = false;
}

u64 File_Embedded_OnFile::DoGetLengthOfClosed() const {
    if (!mVolume) return 0;
    SharedGuard table(mVolume->TableLock());
    u32 index = kUnknownIndex;
    EmbFileRecord r = mVolume->Table().FindByName(mName, &index);
    return index == kUnknownIndex ? 0 : r.length;
}

void File_Embedded_OnFile::DoPutLength(u64 length) {
    if (length == mRecord.length) return;
    RequireVolume(mVolume);
    // Cached pages past a shorter end must never be written back over it.
    if (length < mRecord.length) {
        if (File_Aspect_Cached* aspect = CachedAspectOf(this); aspect && aspect->HasCachedPages())
            aspect->get_Cache()->FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached>(aspect), length);
    }
    const u32 s = mVolume->get_SegmentSize();
    const u64 b64 = length == 0 ? 1 : (length - 1) / s + 1;
    if (b64 > segmap::kMaxSegments) throw xVolumeError(ERR_SEGMENT_LIMIT, mVolume->get_StoragePath().c_str());
    const u32 b = static_cast<u32>(b64);
    ExclusiveGuard table(mVolume->TableLock());
    if (b < mRecord.segmentCount) mVolume->DeallocateSegments(mVolume->Map(), this, mRecord.segmentCount - b);
    else if (b > mRecord.segmentCount)
        mVolume->AllocateVolumeSegments(mVolume->Map(), this, b - mRecord.segmentCount);
    ZINVARIANT(mRecord.segmentCount == b,
               "1: after a length change a file holds the segments its length needs, at least one");
    mRecord.length = length;
    WriteOwnRecord(false);
}

void File_Embedded_OnFile::Transfer(char* buffer, u64 position, u32 count, bool write) {
    const u32 s = mVolume->get_SegmentSize();
    I_File* storage = mVolume->get_StorageFile();
    u32 done = 0;
    while (done < count) {
        const u64 p = position + done;
        const u32 inSegment = static_cast<u32>(p % s);
        const u32 piece = std::min<u32>(count - done, s - inSegment);
        const u32 segment = mVolume->Map().Search(this, static_cast<u32>(p / s + 1), true);
        const u64 at = mVolume->BeginOfSegment(segment) + inSegment;
        if (write) {
            ExclusiveGuard file(mVolume->FileLock());
            storage->Write(buffer + done, at, piece);
        } else {
            SharedGuard file(mVolume->FileLock());
            const u32 got = storage->Read(buffer + done, at, piece);
            if (got > piece) throw xOSFileError(ERR_OS_FILE_EOF, get_Path().c_str());
        }
        done += piece;
    }
}

namespace {

// Runs part(file offset, bytes done, bytes taken) over the pieces of a range, one per page.
template <class Part>
void ForEachCachedPart(u64 position, u32 count, Part part) {
    for (u32 done = 0; done < count;) {
        const u64 at = position + done;
        const u32 take = std::min(count - done, Cache::kPageSize - static_cast<u32>(at % Cache::kPageSize));
        part(at, done, take);
        done += take;
    }
}

}  // namespace

void File_Embedded_OnFile::CheckReadable(u64 position, u32 count) const {
    if (position + count > mRecord.length)
        ThrowInternalError(ERR_INTERNAL_EMBFILE_EOF, __FILE__, "brik::File_Embedded_OnFile::DoRead", __LINE__,
                           Decimal(mName).c_str());
    if (!mOpen || !mVolume) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mVolume ? get_Path().c_str() : u"Unknown");
}

u32 File_Embedded_OnFile::DoRead(char* buffer, u64 position, u32 count) {
    File_Aspect_Cached* aspect = CachedAspectOf(this);
    if (!aspect || !aspect->get_Cache()) return ReadStored(buffer, position, count);
    CheckReadable(position, count);
    // Through the cache, as writes go: the bytes as changed and deciphered, not as last stored.
    Cache* cache = aspect->get_Cache();
    ForEachCachedPart(position, count, [&](u64 at, u32 done, u32 take) { cache->Read(aspect, at, buffer + done, take); });
    return count;
}

// The stored bytes, as they stand in the volume file (the cache's own loads read the same way).
u32 File_Embedded_OnFile::ReadStored(char* buffer, u64 position, u32 count) {
    CheckReadable(position, count);
    if (count == 0) return 0;
    SharedGuard table(mVolume->TableLock());
    Transfer(buffer, position, count, false);
    return count;
}

u32 File_Embedded_OnFile::DoWrite(const char* buffer, u64 position, u32 count) {
    if (!mOpen || !mVolume) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mVolume ? get_Path().c_str() : u"Unknown");
    if (count == 0) return 0;
    if (File_Aspect_Cached* aspect = CachedAspectOf(this); aspect && aspect->get_Cache()) {
        // Through the cache, so that its journal hand-over and encryption apply; the pages are
        // written at once, as an uncached write would be. Every page is changed (its old image
        // journalled) before any is written, so the journal is made durable once.
        Cache* cache = aspect->get_Cache();
        ForEachCachedPart(position, count, [&](u64 at, u32 done, u32 take) {
            cache->WriteBytes(cache->GetPage(aspect, at, kAccessWrite), static_cast<u32>(at % Cache::kPageSize),
                              buffer + done, take);
        });
        ForEachCachedPart(position, count, [&](u64 at, u32, u32) {
            cache->WriteThrough(cache->GetPage(aspect, at, kAccessRead));
        });
        return count;
    }
    // Without a page cache nothing else hands the journal the old images: do it here, and make
    // them durable, before the first byte of those pages changes.
    if (mVolume->get_Journal()) {
        for (u64 page = position / 4096 * 4096; page < position + count; page += 4096)
            mVolume->RegisterPageInJournal(nullptr, this, page);
        mVolume->FlushJournal();
    }
    return WriteStored(buffer, position, count);
}

u32 File_Embedded_OnFile::WriteStored(const char* buffer, u64 position, u32 count) {
    if (!mOpen || !mVolume) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mVolume ? get_Path().c_str() : u"Unknown");
    if (count == 0) return 0;
    const u32 allocated = EnsureSpace(position, count);
    ExclusiveGuard table(mVolume->TableLock());
    Transfer(const_cast<char*>(buffer), position, count, true);
    if (allocated > 0) {
        // New segments must not show stale bytes after the written range.
        const u32 s = mVolume->get_SegmentSize();
        const u64 end = position + count;
        const u32 rest = static_cast<u32>((s - end % s) % s);
        if (rest > 0) {
            std::vector<char> zeros(rest, 0);
            Transfer(zeros.data(), end, rest, true);
        }
    }
    if (position + count > mRecord.length) {
        mRecord.length = position + count;
        WriteOwnRecord(true);
    } else if (!IsTable()) {
        WriteOwnRecord(false);
    }
    return count;
}

I_Volume* File_Embedded_OnFile::get_Volume() const { return mVolume; }

void File_Embedded_OnFile::HandOverOldImage(u64 offset) {
    if (mVolume) mVolume->RegisterPageInJournal(nullptr, this, offset);
}

void File_Embedded_OnFile::MakeJournalDurable() {
    if (mVolume) mVolume->FlushJournal();
}

bool File_Embedded_OnFile::LockPageWrites(bool) {
    if (!mVolume) return false;
    mVolume->TableLock().LockExclusive();
    return true;
}

void File_Embedded_OnFile::UnlockPageWrites(bool, bool taken) {
    if (taken) mVolume->TableLock().UnlockExclusive();
}

void File_Embedded_OnFile::DoThrowOut() {
    RequireVolume(mVolume);
    // The file goes: its cached changes are dropped, never written into freed segments.
    ReleaseCachedPages(this, false);
    if (!mOpen) {
        DoOpen();
        SetLength(mRecord.length);
    }
    if (mRecordIndex == kUnknownIndex) {
        mOpen = false;
        return;
    }
    ExclusiveGuard table(mVolume->TableLock());
    {
        ExclusiveGuard file(mVolume->FileLock());
        mVolume->Header().fileCount -= 1;
        mVolume->MarkHeaderDirty();
        mVolume->WriteHeader(mVolume->get_StorageFile(), mVolume->get_Journal());
    }
    FilesTableEmb& t = mVolume->Table();
    t.ReadFileRecord(mRecordIndex, &mRecord);
    t.RemoveFromIndex(mName);
    if (mRecordIndex + 1 == t.get_RecordCount()) {
        t.CutBefore(mRecordIndex);
    } else {
        const EmbFileRecord zero{};
        t.WriteFileRecord(mRecordIndex, zero, true);
    }
    mVolume->DeallocateSegments(mVolume->Map(), this, mRecord.segmentCount);
    mRecord.length = 0;
    mRecord.name = 0;
    mLastPosition = mLastSegment = 0;
    mOpen = false;
    mRecordIndex = kUnknownIndex;
}

bool File_Embedded_OnFile::Rename(u64 newName) {
    if (!get_Exists() || !mVolume) return false;
    // The engine lock before the volume's: opening the file below takes it.
    GlobalEngineLocker engine;
    ExclusiveGuard table(mVolume->TableLock());
    u32 other = kUnknownIndex;
    mVolume->Table().FindByName(newName, &other);
    if (other != kUnknownIndex) return false;
    const bool wasOpen = mOpen;
    try {
        if (!mOpen) Open();
        const u64 old = mName;
        SetName(newName);
        mVolume->Table().RemoveFromIndex(old);
        mRecord.name = newName;
        WriteOwnRecord(true);
        if (!wasOpen) Close();
        return true;
    } catch (...) {
        if (!wasOpen) {
            IgnoreErrors("closing a file after a failed rename", [&] { Close(); });
        }
        return false;
    }
}

// ---------------------------------------------------------------- table of embedded files

FilesTableEmb::FilesTableEmb(VolumeOnFile* volume) : File_Embedded_OnFile(volume, kTableName, 0) {
    // The volume owns the table; its iterator only borrows it.
    mIterator = smart_ptr<I_FileIterator>(new FileIterator_imp(static_cast<I_File*>(this), FileIterator_imp::Borrow{}));
}

FilesTableEmb::~FilesTableEmb() = default;

void FilesTableEmb::SwapRecord(EmbFileRecord& r) {
    r.firstSegment = __builtin_bswap32(r.firstSegment);
    r.segmentCount = __builtin_bswap32(r.segmentCount);
    r.length = __builtin_bswap64(r.length);
    if (r.name != 0) {
        u8 b[8];
        std::memcpy(b, &r.name, 8);
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
        std::swap(b[4], b[5]);
        std::swap(b[6], b[7]);
        std::memcpy(&r.name, b, 8);
    }
}

void FilesTableEmb::Flush() {
    if (mCached) mIterator->Flush();
}

void FilesTableEmb::InitNew() {
    mOpen = true;
    mRecordIndex = 0;
    mNeedByteSwap = mVolume->get_NeedByteSwap();
    mLastPosition = mLastSegment = 0;
    SetLength(0);
    mIndex.clear();
    mRecord = EmbFileRecord{2, 1, 24, kTableName};
    WriteFileRecord(0, mRecord, true);
    SetLength(24);
    LoadIndex();
}

void FilesTableEmb::LoadExisting() {
    mRecordIndex = 0;
    mOpen = true;
    mNeedByteSwap = mVolume->get_NeedByteSwap();
    mLastPosition = mLastSegment = 0;
    EmbFileRecord r;
    {
        SharedGuard file(mVolume->FileLock());
        const u64 at = mVolume->BeginOfSegment(mVolume->Header().tableFirstSegment);
        I_File* storage = mVolume->get_StorageFile();
        if (storage->get_Length() < at + 24) throw xVolumeError(ERR_VOLUME_ERROR, "table of embedded files is missing");
        storage->Read(reinterpret_cast<char*>(&r), at, 24);
    }
    if (mNeedByteSwap) SwapRecord(r);
    // The header names the segment holding the table's first bytes; the record's first segment is
    // the root of the table's chain in the segment map, which moves as the chain grows: the two
    // differ in a table of many segments.
    if (r.name != kTableName || r.firstSegment == 0 || r.length % 24 != 0 || r.segmentCount == 0)
        throw xVolumeError(ERR_VOLUME_ERROR, "table of embedded files is damaged");
    mRecord = r;
    SetLength(r.length);
    LoadIndex();
}

void FilesTableEmb::UseCache() {
    mIterator = smart_ptr<I_FileIterator>(
        new FileIterator_Cached_Kind1(static_cast<I_File*>(this), FileIterator_Cached_Kind1::Borrow{}));
    mCached = true;
}

void FilesTableEmb::DoClose() {
    mIterator->ReleasePage();
    if (mOpen && mVolume) ReleaseCachedPages(this, mVolume->get_VolumeIndex() != kTemporaryVolume);
    mOpen = false;
    mIndex.clear();
}

EmbFileRecord FilesTableEmb::FindByName(u64 name, u32* index) const {
    auto it = mIndex.find(name);
    if (it == mIndex.end() || name == 0) {
        if (index) *index = kUnknownIndex;
        return EmbFileRecord{};
    }
    if (index) *index = it->second.index;
    return it->second.record;
}

void FilesTableEmb::ReadFileRecord(u32 index, EmbFileRecord* record) {
    if (index == kUnknownIndex) return;
    EmbFileRecord r;
    mIterator->put_Position(u64(index) * 24);
    mIterator->Read(reinterpret_cast<char*>(&r), 24);
    if (mNeedByteSwap) SwapRecord(r);
    *record = r;
}

void FilesTableEmb::WriteFileRecord(u32 index, const EmbFileRecord& record, bool flush) {
    EmbFileRecord r = record;
    if (mVolume->get_NeedByteSwap()) SwapRecord(r);
    if (index == 0) mRecord = record;
    mIterator->put_Position(u64(index) * 24);
    mIterator->Write(reinterpret_cast<const char*>(&r), 24);
    if (flush && mCached) mIterator->Flush();
    if (record.name != 0) mIndex[record.name] = Entry{index, record};
}

bool FilesTableEmb::ReplaceFirstSegment(u32 from, u32 to) {
    bool matched = false;
    const u32 files = mVolume->Header().fileCount;
    u32 named = 0;
    for (u32 i = 0; i < get_RecordCount() && named < files; ++i) {
        EmbFileRecord r;
        ReadFileRecord(i, &r);
        if (r.name == 0) continue;
        ++named;
        if (r.firstSegment == from) {
            r.firstSegment = to;
            WriteFileRecord(i, r, true);
            matched = true;
            break;
        }
    }
    if (from == mVolume->Header().tableFirstSegment) {
        ExclusiveGuard file(mVolume->FileLock());
        mVolume->Header().tableFirstSegment = to;
        mVolume->MarkHeaderDirty();
    }
    return matched;
}

void FilesTableEmb::LoadIndex() {
    mIndex.clear();
    const u64 length = mRecord.length;
    std::vector<EmbFileRecord> all(length / 24);
    if (!all.empty()) {
        mIterator->put_Position(0);
        mIterator->Read(reinterpret_cast<char*>(all.data()), static_cast<u32>(all.size() * 24));
    }
    for (u32 i = 0; i < all.size(); ++i) {
        EmbFileRecord r = all[i];
        if (mNeedByteSwap) SwapRecord(r);
        if (r.name != 0) mIndex[r.name] = Entry{i, r};
    }
}

u32 FilesTableEmb::FindFreeRecord() {
    const u32 count = get_RecordCount();
    for (u32 i = 1; i < count; ++i) {
        EmbFileRecord r;
        ReadFileRecord(i, &r);
        if (r.name == 0) return i;
    }
    return count;
}

void FilesTableEmb::CutBefore(u32 index) {
    mIterator->put_Length(u64(index) * 24);
    put_Length(u64(index) * 24);
}

}  // namespace brik
