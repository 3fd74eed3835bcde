#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "Cache/File_Aspect_Cached.h"
#include "Codecs/CRC32.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Services/Logs/KernelLogs.h"
#include "LowLevel/Volume/StorageErrorState.h"
#include "LowLevel/Volume/VolumeOnFile/File_Embedded_OnFile.h"
#include "LowLevel/Volume/VolumeOnFile/prot_SegmentMap/Tree/SegmentMap_RBTree.h"

namespace brik {

VolumeOnFile::VolumeOnFile(u16 volumeIndex, smart_ptr<I_File> storageFile, Cache* dataCache,
                           Cache* tableCache, Cache* mapCache)
    : mVolumeIndex(volumeIndex),
      mDataCache(dataCache),
      mTableCache(tableCache),
      mMapCache(mapCache),
      mStorageFile(std::move(storageFile)) {
    mOpenFiles.reserve(100);
    mTable = smart_ptr<FilesTableEmb>(new FilesTableEmb(this));
    mMap = std::make_unique<SegmentMap_RBTree>(this);
    mOpenFiles.push_back(mTable.get());
    // With a data cache the table's pages go through the table cache.
    if (mDataCache && mTableCache) {
        new File_Aspect_Cached(static_cast<I_File*>(mTable.get()), mTableCache);
        mTable->UseCache();
    }
    // The map's pages go through the map cache (volumes in memory are given none).
    if (mMapCache) mMap->UseCache(mMapCache);
}

VolumeOnFile::~VolumeOnFile() {
    if (mOpen) {
        IgnoreErrors("closing a volume in its destructor", [&] { Close(); });
    }
    ExclusiveGuard list(mListLock);
    for (File_Embedded_OnFile* f : mOpenFiles) f->DetachVolume();
    mOpenFiles.clear();
}

const String& VolumeOnFile::get_StoragePath() const {
    static thread_local String path;
    smart_ptr<I_Location> location = mStorageFile->get_Location();
    path = location ? location->get_Path() : String(u"Unknown");
    return path;
}

void VolumeOnFile::RefreshState() {
    mOpen = mStorageFile->get_IsOpen();
    mReadOnly = mStorageFile->get_IsReadOnly();
}

bool VolumeOnFile::get_Exists() const {
    // The file's own calls take the engine lock: it comes before the volume's.
    GlobalEngineLocker engine;
    SharedGuard lock(const_cast<RecursiveRWLock&>(mFileLock));
    return mStorageFile->get_Exists();
}

void VolumeOnFile::put_IsReadOnly(bool readOnly) {
    // The file's own calls take the engine lock: it comes before the volume's.
    GlobalEngineLocker engine;
    ExclusiveGuard lock(mFileLock);
    mStorageFile->put_IsReadOnly(readOnly);
    mReadOnly = mStorageFile->get_IsReadOnly();
}

u64 VolumeOnFile::get_Size() const {
    // The file's own calls take the engine lock: it comes before the volume's.
    GlobalEngineLocker engine;
    SharedGuard lock(const_cast<RecursiveRWLock&>(mFileLock));
    return mStorageFile->get_Size();
}

smart_ptr<I_Location> VolumeOnFile::get_Location() const {
    SharedGuard lock(const_cast<RecursiveRWLock&>(mFileLock));
    return mStorageFile->get_Location();
}

void VolumeOnFile::put_Location(smart_ptr<I_Location> location) {
    ExclusiveGuard lock(mFileLock);
    mStorageFile->put_Location(std::move(location));
}

void VolumeOnFile::put_SegmentSize(u32 size) {
    ExclusiveGuard lock(mFileLock);
    mHeader.segmentSize = size;
    MarkHeaderDirty();
}

void VolumeOnFile::put_IsForeignByteOrder(bool foreign) {
    ExclusiveGuard lock(mFileLock);
    mHeader.mark = foreign ? 0xFFFF : 0x0000;
    MarkHeaderDirty();
}

void VolumeOnFile::put_CustomHeader(I_VolumeHeaderCustom* header) {
    mCustomHeader = header;
    MarkHeaderDirty();
}

u64 VolumeOnFile::BeginOfSegment(u32 n) const {
    const u64 s = mHeader.segmentSize;
    if (n == 0 || (s != 0 && u64(n - 1) > (~u64(0) - kHeaderArea) / s))
        ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "brik::VolumeOnFile::BeginOfSegment", __LINE__,
                           std::to_string(n).c_str());
    return kHeaderArea + u64(n - 1) * s;
}

void VolumeOnFile::Create() {
    GlobalEngineLocker engine;
    ExclusiveGuard table(mTableLock);
    {
        ExclusiveGuard file(mFileLock);
        if (mHeader.segmentSize == 0 || mHeader.segmentSize % 8 != 0)
            throw xVolumeError(ERR_VOLUME_ERROR, "segment size must be a positive multiple of 8");
        mStorageFile->Create();
        RefreshState();
        if (mHeader.mark != 0xFFFF) mHeader.mark = 0;
        mHeader.reserved = 0;
        mHeader.mapSegments = 1;
        mHeader.fileCount = 1;
        mHeader.tableFirstSegment = 2;
        mNeedByteSwap = mHeader.mark == 0xFFFF;
        mMap->put_LastAllocated(0);
        mStorageFile->put_Length(kHeaderArea + 2 * u64(mHeader.segmentSize), true);
        MarkHeaderDirty();
        WriteHeader(mStorageFile.get(), mJournal);
    }
    mMap->File().Setup(true);
    mMap->WriteEntry(2, segmap::kSingleEntry);
    mTable->InitNew();
}

void VolumeOnFile::Open() {
    GlobalEngineLocker engine;
    ExclusiveGuard table(mTableLock);
    {
        ExclusiveGuard file(mFileLock);
        if (mStorageFile->get_IsOpen()) {
            smart_ptr<I_Location> location = mStorageFile->get_Location();
            throw xOSFileError(ERR_OS_FILE_OPEN, location ? location->get_Path().c_str() : u"");
        }
        mStorageFile->Open();
        RefreshState();
        try {
            ReadHeader(mStorageFile.get());
        } catch (...) {
            mOpen = mStorageFile->get_IsOpen();
            throw;
        }
    }
    mMap->put_LastAllocated(0);
    mMap->File().Setup(false);
    mTable->LoadExisting();
    if (gWarningsMode.get() != 0 && mHeader.segmentSize % 4096 != 0) {
        const std::string text = "Volume " + std::to_string(mVolumeIndex) + " segment size " +
                                 std::to_string(mHeader.segmentSize) + ". Please clone database.";
        LogWarning("Incorrect volume segment size", text.c_str());
    }
}

void VolumeOnFile::Close() {
    GlobalEngineLocker engine;
    ExclusiveGuard table(mTableLock);
    ExclusiveGuard list(mListLock);
    {
        ExclusiveGuard file(mFileLock);
        if (!mStorageFile->get_IsOpen()) {
            smart_ptr<I_Location> location = mStorageFile->get_Location();
            throw xOSFileError(ERR_OS_FILE_NOT_OPEN, location ? location->get_Path().c_str() : u"");
        }
    }
    // Copy: closing a file may not change the list, but be safe against it.
    std::vector<File_Embedded_OnFile*> files(mOpenFiles.begin(), mOpenFiles.end());
    if (IsFailed()) {
        CloseDiscarding(files);
        return;
    }
    for (File_Embedded_OnFile* f : files) {
        if (f != mTable.get()) static_cast<I_File*>(f)->Close();
    }
    // The map's pages are written before the file goes (its journal is made durable first).
    mMap->ReleaseCachedPages(true);
    mMap->File().MarkClosed();
    static_cast<I_File*>(mTable.get())->Close();
    ExclusiveGuard file(mFileLock);
    WriteHeader(mStorageFile.get(), mJournal);
    try {
        // Everything written must be on disk before the journal that guards it can go.
        if (!mStorageFile->get_IsReadOnly()) mStorageFile->Flush();
        mStorageFile->Close();
    } catch (...) {
        mOpen = mStorageFile->get_IsOpen();
        throw;
    }
    mOpen = mStorageFile->get_IsOpen();
}

bool VolumeOnFile::IsFailed() const {
    std::shared_ptr<StorageErrorState> state = ErrorStateOf(mStorageFile.get());
    return state && state->get_Failed();
}

void VolumeOnFile::CloseDiscarding(const std::vector<File_Embedded_OnFile*>& files) {
    // The storage stopped after a lost write: what the caches hold is dropped unwritten (the
    // journal brings back the flushed state at the next open) and every file is closed, so the
    // volume file can be opened again.
    auto quietly = [](auto&& step) { IgnoreErrors("closing a volume after a lost write", step); };
    for (File_Embedded_OnFile* f : files) {
        quietly([&] {
            File_Aspect_Cached* aspect = File_Aspect_Cached::Of(static_cast<I_File*>(f));
            if (aspect && aspect->get_Cache())
                aspect->get_Cache()->FreePagesOf(smart_ptr<File_Aspect_Cached>(aspect), false);
        });
    }
    quietly([&] { mMap->ReleaseCachedPages(false); });
    for (File_Embedded_OnFile* f : files) {
        if (f != mTable.get()) quietly([&] { static_cast<I_File*>(f)->Close(); });
    }
    quietly([&] { mMap->File().MarkClosed(); });
    quietly([&] { static_cast<I_File*>(mTable.get())->Close(); });
    ExclusiveGuard file(mFileLock);
    mHeaderDirty.store(false);
    try {
        mStorageFile->Close();
    } catch (...) {
        mOpen = mStorageFile->get_IsOpen();
        throw;
    }
    mOpen = mStorageFile->get_IsOpen();
}

void VolumeOnFile::Flush() {
    // Old images durable first, then the pages, then the volume file itself: only then may the
    // journal be reset.
    FlushJournal();
    ExclusiveGuard table(mTableLock);
    std::vector<File_Embedded_OnFile*> files;
    {
        SharedGuard list(mListLock);
        files.assign(mOpenFiles.begin(), mOpenFiles.end());
    }
    for (File_Embedded_OnFile* f : files) {
        if (f == mTable.get()) continue;
        File_Aspect_Cached* aspect = File_Aspect_Cached::Of(static_cast<I_File*>(f));
        if (aspect && aspect->get_Cache() && aspect->HasDirtyPages()) aspect->get_Cache()->Flush(aspect, false);
    }
    mTable->Flush();
    mMap->Iterator().Flush();
    ExclusiveGuard file(mFileLock);
    WriteHeader(mStorageFile.get(), mJournal);
    // The state kept by the volume: asking the file would take the engine lock under the volume's.
    if (mOpen && !mStorageFile->get_IsReadOnly()) mStorageFile->Flush();
}

void VolumeOnFile::ThrowOut() {
    GlobalEngineLocker engine;  // the file's ThrowOut takes it: it comes before the volume's locks
    ExclusiveGuard file(mFileLock);
    if (!mStorageFile->get_IsOpen()) mStorageFile->ThrowOut();
}

void VolumeOnFile::ReadHeader(I_File* storageFile) {
    VolumeHeader h;
    if (storageFile->get_Length() < sizeof h)
        throw xVolumeError(ERR_VOLUME_ERROR, "volume file is shorter than its header");
    storageFile->Read(reinterpret_cast<char*>(&h), 0, sizeof h);
    mNeedByteSwap = h.mark == 0xFFFF;
    if (mNeedByteSwap) {
        h.segmentSize = __builtin_bswap32(h.segmentSize);
        h.mapSegments = __builtin_bswap32(h.mapSegments);
        h.fileCount = __builtin_bswap32(h.fileCount);
        h.tableFirstSegment = __builtin_bswap32(h.tableFirstSegment);
    }
    // A header that cannot describe a volume must not be used to address segments.
    if (h.segmentSize == 0 || h.segmentSize % 8 != 0 || h.mapSegments == 0 || h.tableFirstSegment == 0)
        throw xVolumeError(ERR_VOLUME_ERROR, "volume header is damaged");
    mHeader = h;
    if (mCustomHeader) mCustomHeader->LoadFrom(storageFile, mNeedByteSwap);
    mHeaderDirty.store(false);
}

void VolumeOnFile::WriteHeader(I_File* storageFile, I_RollbackJournal* journal) {
    if (mHeaderDirty.exchange(false)) {
        if (storageFile->get_IsReadOnly()) return;
        if (journal && journal->IsPageNeeded(1, mVolumeIndex, 0)) {
            std::vector<u8> page(4096, 0);
            storageFile->Read(reinterpret_cast<char*>(page.data()), 0,
                              static_cast<u32>(std::min<u64>(4096, storageFile->get_Length())));
            journal->RegisterPage(JournalItem{1, CRC32(page.data(), 4096), mVolumeIndex, 0, page.data()});
            journal->Flush();
        }
        VolumeHeader h = mHeader;
        if (mNeedByteSwap) {
            h.segmentSize = __builtin_bswap32(h.segmentSize);
            h.mapSegments = __builtin_bswap32(h.mapSegments);
            h.fileCount = __builtin_bswap32(h.fileCount);
            h.tableFirstSegment = __builtin_bswap32(h.tableFirstSegment);
        }
        storageFile->Write(reinterpret_cast<const char*>(&h), 0, sizeof h);
    }
    if (mCustomHeader && mCustomHeader->get_IsDirty() && !storageFile->get_IsReadOnly()) {
        // The owner's header lies on page 0 too: a playback must bring it back with the pages it
        // describes (a structure key or format version written alone would not match them).
        if (journal && journal->IsPageNeeded(1, mVolumeIndex, 0)) {
            std::vector<u8> page(4096, 0);
            storageFile->Read(reinterpret_cast<char*>(page.data()), 0,
                              static_cast<u32>(std::min<u64>(4096, storageFile->get_Length())));
            journal->RegisterPage(JournalItem{1, CRC32(page.data(), 4096), mVolumeIndex, 0, page.data()});
            journal->Flush();
        }
        mCustomHeader->SaveTo(storageFile, mNeedByteSwap);
    }
}

void VolumeOnFile::FlushHeader() {
    ExclusiveGuard file(mFileLock);
    WriteHeader(mStorageFile.get(), mJournal);
}

smart_ptr<I_File> VolumeOnFile::CreateEmbeddedFile(u64 name) {
    auto* file = new File_Embedded_OnFile(this, name, File_Embedded_OnFile::kUnknownIndex);
    smart_ptr<I_File> result(static_cast<I_File*>(file));
    if (mDataCache) new File_Aspect_Cached(result.get(), mDataCache);
    ExclusiveGuard list(mListLock);
    mOpenFiles.push_back(file);
    return result;
}

void VolumeOnFile::RemoveOpenFile(File_Embedded_OnFile* file) {
    ExclusiveGuard list(mListLock);
    auto it = std::find(mOpenFiles.begin(), mOpenFiles.end(), file);
    if (it != mOpenFiles.end()) mOpenFiles.erase(it);
}

bool VolumeOnFile::GetExternalInfo(String* text, u32* a, u32* b) {
    if (!mOpen) return false;
    if (text) *text = String();
    if (a) *a = 0;
    if (b) *b = 0;
    return true;
}

void VolumeOnFile::Reload() {
    {
        SharedGuard file(mFileLock);
        ReadHeader(mStorageFile.get());
    }
    ExclusiveGuard table(mTableLock);
    mTable->ClearIndex();
    // The file was rewritten underneath: cached table pages are stale.
    mTable->Iterator()->ReleasePage();
    if (File_Aspect_Cached* aspect = File_Aspect_Cached::Of(static_cast<I_File*>(mTable.get())))
        aspect->get_Cache()->FreePagesOf(smart_ptr<File_Aspect_Cached>(aspect), false);
    mMap->ReleaseCachedPages(false);
    mMap->File().Setup(false);
    mTable->LoadExisting();
}

void VolumeOnFile::FlushJournal() {
    SharedGuard file(mFileLock);
    if (mJournal) mJournal->Flush();
}

void VolumeOnFile::put_Journal(I_RollbackJournal* journal) {
    ExclusiveGuard file(mFileLock);
    mJournal = journal;
    mHasJournal = journal != nullptr;
}

bool VolumeOnFile::Diagnose(I_OStream* stream, u32 level) {
    String title(u"VolumeOnFile: ");
    title += get_StoragePath();
    DiagnoseSection section(stream, static_cast<i32>(level), static_cast<i32>(level), title);
    GlobalEngineLocker engine;  // opening the temporary files below takes it
    ExclusiveGuard table(mTableLock);
    // Exclusive: the temporary files below leave the list when they go.
    ExclusiveGuard list(mListLock);
    bool ok = true;
    std::unordered_set<u64> names;
    for (File_Embedded_OnFile* f : mOpenFiles) {
        if (!f->get_IsOpen()) continue;
        names.insert(f->get_InternalName());
        if (!mMap->Diagnose(f, stream, level)) {
            ok = false;
            if (!stream) break;
        }
    }
    // Files nobody holds open are checked through temporary objects.
    if ((stream || ok) && mTable->get_RecordCount() > names.size()) {
        for (u32 i = 1; i < mTable->get_RecordCount() && (ok || stream); ++i) {
            EmbFileRecord r;
            mTable->ReadFileRecord(i, &r);
            if (r.name == 0 || names.count(r.name)) continue;
            smart_ptr<File_Embedded_OnFile> temp(new File_Embedded_OnFile(this, r.name, i));
            static_cast<I_File*>(temp.get())->Open();
            if (!mMap->Diagnose(temp.get(), stream, level)) ok = false;
            static_cast<I_File*>(temp.get())->Close();
        }
    }
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

}  // namespace brik
