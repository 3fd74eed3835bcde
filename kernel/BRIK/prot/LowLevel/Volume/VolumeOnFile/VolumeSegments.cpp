// Segment management of a volume: allocation, freeing, moves, map growth and compaction.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "Base/Invariant.h"
#include "Codecs/CRC32.h"
#include "Exceptions/Exceptions.h"
#include "Services/Logs/KernelLogs.h"
#include <string>
#include "LowLevel/Volume/VolumeOnFile/File_Embedded_OnFile.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "LowLevel/Volume/VolumeOnFile/prot_SegmentMap/Tree/SegmentMap_RBTree.h"

namespace brik {

namespace {

// One process-wide block of zeros, grown on demand. A smaller block handed out before may
// still be in another volume's write, so growing keeps the old blocks alive.
const char* ZeroBytes(u32 count) {
    static std::vector<std::unique_ptr<char[]>> blocks;
    static size_t largest = 0;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (largest < count) {
        const size_t size = count < 4096 + 1024 ? 4096 + 1024 : (count / 1024) * 1024 + 1024;
        blocks.emplace_back(new char[size]());
        largest = size;
    }
    return blocks.back().get();
}

}  // namespace

void VolumeOnFile::WriteZeros(u64 offset, u64 count) {
    const u32 chunk = std::max<u32>(mHeader.segmentSize, 4096);
    const char* zeros = ZeroBytes(chunk);
    while (count > 0) {
        const u32 n = static_cast<u32>(std::min<u64>(count, chunk));
        mStorageFile->Write(zeros, offset, n);
        offset += n;
        count -= n;
    }
}

// Hands the old image of every 4096-byte page of the segment to the journal.
void VolumeOnFile::OfferSegmentToJournal(u32 segment) {
    if (!mJournal) return;
    const u64 begin = BeginOfSegment(segment);
    const u32 s = mHeader.segmentSize;
    std::vector<u8> bytes(std::max<u32>(s, 4096), 0);
    {
        SharedGuard file(mFileLock);
        const u64 length = mStorageFile->get_Length();
        if (begin < length)
            mStorageFile->Read(reinterpret_cast<char*>(bytes.data()), begin,
                               static_cast<u32>(std::min<u64>(s, length - begin)));
    }
    bool given = false;
    for (u32 p = 0; p < s; p += 4096) {
        if (!mJournal->IsPageNeeded(1, mVolumeIndex, begin + p)) continue;
        mJournal->RegisterPage(JournalItem{1, CRC32(bytes.data() + p, 4096), mVolumeIndex, begin + p, bytes.data() + p});
        given = true;
    }
    if (given) mJournal->Flush();
}

u32 VolumeOnFile::AllocateVolumeSegment(SegmentMap_RBTree& map) {
    const u32 last = map.get_LastAllocated();
    u32 n = map.FindFreeSegment(last ? last + 1 : 0);
    if (n == 0 && last != 0) n = map.FindFreeSegment(0);  // holes below the last allocation
    if (n == 0) {
        GrowSegmentMap(map);
        n = map.FindFreeSegment(0);
    }
    ZINVARIANT(n > mHeader.mapSegments, "2: the map's own segments are never handed out");
    map.put_LastAllocated(n);
    const u32 s = mHeader.segmentSize;
    ExclusiveGuard file(mFileLock);
    const u64 length = mStorageFile->get_Length();
    const u64 end = BeginOfSegment(n) + s;
    if (length < end) {
        if (mJournal && mJournal->IsPageNeeded(2, mVolumeIndex, 0)) {
            mJournal->RegisterPage(JournalItem{2, 0, mVolumeIndex, length, nullptr});
            mJournal->Flush();
        }
        if (gWarningsMode.get() != 0 && length >= kHeaderArea) {
            const u64 g = (length - kHeaderArea) / s;
            if (g + 1 < n) {
                const std::string text = "Volume " + std::to_string(mVolumeIndex) + " last segment is " +
                                         std::to_string(g) + " but SegmentMap suggest " + std::to_string(n) +
                                         " as a new one instead of " + std::to_string(g + 1) +
                                         ". Please clone database.";
                LogWarning("Suspicious new segment number", text.c_str());
            }
        }
        if (mZeroNewSegments && length >= kHeaderArea) WriteZeros(length, end - length);
        else mStorageFile->put_Length(end, true);
    } else if (mZeroNewSegments) {
        WriteZeros(BeginOfSegment(n), s);
    }
    ZINVARIANT(mStorageFile->get_Length() >= end, "3: the volume file holds every segment it hands out");
    return n;
}

void VolumeOnFile::AllocateVolumeSegments(SegmentMap_RBTree& map, File_Embedded_OnFile* file, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const u32 n = AllocateVolumeSegment(map);
        map.AppendSegment(file, n);
        file->get_Record()->segmentCount += 1;
    }
    Flush();
}

void VolumeOnFile::DeallocateSegments(SegmentMap_RBTree& map, File_Embedded_OnFile* file, u32 count) {
    EmbFileRecord* record = file->get_Record();
    count = std::min(count, record->segmentCount);
    const u32 before = record->segmentCount;
    // The old images go first; a journal that fails here has changed nothing yet, and freeing
    // the segments without their images would be a change no rollback can undo.
    if (mHasJournal && mJournal) {
        for (u32 c = 0; c < count; ++c) {
            const u32 d = map.Search(file, before - c, false);
            if (d) OfferSegmentToJournal(d);
        }
    }
    try {
        map.DeallocateSegments(file, count);
        record->segmentCount = before - count;
    } catch (...) {
        if (gWarningsMode.get() != 0) {
            const u64 name = file->get_InternalName();
            const std::string text = "For embedded file with internal name: { " + std::to_string(u32(name)) + "," +
                                     std::to_string(i16(name >> 32)) + "," + std::to_string(u16(name >> 48)) + "}";
            LogWarning("Exception caught during VolumeOnFile::DeallocateSegments()", text.c_str());
        }
        // The count follows the chain: what the map removed before the failure.
        u32 remaining = 0;
        if (record->firstSegment != 0) {
            for (u32 k = 1; k <= before; ++k) {
                file->put_LastLookup(0, 0);
                if (map.Search(file, k, false) == 0) break;
                remaining = k;
            }
        }
        record->segmentCount = remaining;
        file->put_LastLookup(0, 0);
        // The record now matches the chain; the caller still learns that the change failed.
        throw;
    }
    CutFreeTail(map);
    Flush();
}

void VolumeOnFile::GrowSegmentMap(SegmentMap_RBTree& map) {
    const u32 m = mHeader.mapSegments;
    const u32 perSegment = mHeader.segmentSize / 8;
    const u64 n64 = u64(m) * perSegment;
    if (n64 + 1 >= segmap::kNone) throw xVolumeError(ERR_SEGMENT_LIMIT, get_StoragePath().c_str());
    const u32 n = static_cast<u32>(n64);
    {
        ExclusiveGuard file(mFileLock);
        const u64 end = BeginOfSegment(n + 1) + mHeader.segmentSize;
        if (mStorageFile->get_Length() < end) {
            if (mJournal && mJournal->IsPageNeeded(2, mVolumeIndex, 0)) {
                mJournal->RegisterPage(JournalItem{2, 0, mVolumeIndex, mStorageFile->get_Length(), nullptr});
                mJournal->Flush();
            }
            mStorageFile->put_Length(end, true);
        }
    }
    // The segment after the map moves to the new last segment and becomes map space; the map
    // must cover it before the moved entry is written there.
    const bool used = map.ReadEntry(m + 1) != 0;
    if (used) MoveSegmentData(m + 1, n + 1, 1);
    else {
        ExclusiveGuard file(mFileLock);
        WriteZeros(BeginOfSegment(m + 1), mHeader.segmentSize);
    }
    {
        ExclusiveGuard file(mFileLock);
        mHeader.mapSegments = m + 1;
        map.File().Setup(false);
        MarkHeaderDirty();
    }
    // Pages read under the old length start again from the file (outside the file lock: the
    // cache takes its own lock first).
    map.ReleaseCachedPages(true);
    if (used) MoveSegmentLinks(map, m + 1, n + 1);
    mTable->put_LastLookup(0, 0);
    const u32 tableFirst = map.Search(mTable.get(), 1, true);
    ExclusiveGuard file(mFileLock);
    mHeader.tableFirstSegment = tableFirst;
    MarkHeaderDirty();
    WriteHeader(mStorageFile.get(), mJournal);
}

void VolumeOnFile::MoveSegment(SegmentMap_RBTree& map, u32 from, u32 to, u32 mode) {
    MoveSegmentData(from, to, mode);
    MoveSegmentLinks(map, from, to);
}

void VolumeOnFile::MoveSegmentData(u32 from, u32 to, u32 mode) {
    const u32 s = mHeader.segmentSize;
    {
        ExclusiveGuard file(mFileLock);
        std::vector<char> bytes(s, 0);
        mStorageFile->Read(bytes.data(), BeginOfSegment(from), s);
        OfferSegmentToJournal(from);
        mStorageFile->Write(bytes.data(), BeginOfSegment(to), s);
        if (mode == 1 || (mode == 0 && mZeroFreedSegments)) WriteZeros(BeginOfSegment(from), s);
    }
}

void VolumeOnFile::MoveSegmentLinks(SegmentMap_RBTree& map, u32 from, u32 to) {
    const u32 s = mHeader.segmentSize;
    {
        SharedGuard list(mListLock);
        const u32 count = static_cast<u32>((mStorageFile->get_Length() - kHeaderArea) / s);
        map.MoveEntry(mOpenFiles, count, from, to);
        for (File_Embedded_OnFile* f : mOpenFiles) {
            u32 pos = 0, seg = 0;
            f->get_LastLookup(&pos, &seg);
            bool matched = false;
            if (seg == from) {
                f->put_LastLookup(pos, to);
                matched = true;
            }
            if (f->get_Record()->firstSegment == from) {
                f->get_Record()->firstSegment = to;
                matched = true;
            }
            if (matched) break;
        }
    }
    mTable->ReplaceFirstSegment(from, to);
    ExclusiveGuard file(mFileLock);
    mStorageFile->Flush();
}

void VolumeOnFile::CutFreeTail(SegmentMap_RBTree& map) {
    // The entries are read before the file lock is taken: the map cache locks itself first and
    // then the file.
    const u32 s = mHeader.segmentSize;
    u64 length;
    {
        SharedGuard file(mFileLock);
        length = mStorageFile->get_Length();
    }
    if (length <= kHeaderArea) return;
    const u64 c = (length - kHeaderArea) / s;
    const u32 m = mHeader.mapSegments;
    const u64 capacity = u64(m) * s / 8;
    u64 k = 0;
    // Only segments after the map can be free; their entries must lie inside the map.
    for (u64 n = c; n > m; --n) {
        if (n > capacity) break;
        if ((map.ReadEntry(static_cast<u32>(n)) & 0x7FFFFFFFFFFFFFFFull) != 0) break;
        ++k;
    }
    map.put_LastAllocated(0);
    ZINVARIANT(k == 0 || c - k >= m, "2: cutting the free tail never cuts a map segment");
    if (k == 0) return;
    ExclusiveGuard file(mFileLock);
    if (mStorageFile->get_Length() != length) return;  // changed meanwhile: cut another time
    if (mJournal) {
        // A rollback must bring the tail back: the length at the last flush is noted (once
        // per flush) and the cut pages' images are durable before the file shrinks.
        if (mJournal->IsPageNeeded(2, mVolumeIndex, 0))
            mJournal->RegisterPage(JournalItem{2, 0, mVolumeIndex, length, nullptr});
        for (u64 i = 0; i < k; ++i) OfferSegmentToJournal(static_cast<u32>(c - i));
        mJournal->Flush();
    }
    mStorageFile->put_Length(length - k * s, true);
}

void VolumeOnFile::Compact() {
    if (!mOpen) return;
    ExclusiveGuard table(mTableLock);
    SegmentMap_RBTree& map = *mMap;
    const u64 capacity = u64(mHeader.mapSegments) * mHeader.segmentSize / 8;
    u64 c = u64(mHeader.mapSegments) + 1;
    for (;;) {
        while (c <= capacity && segmap::Key(map.ReadEntry(static_cast<u32>(c))) != 0) ++c;
        if (c > capacity) break;
        u64 u = c;
        while (u <= capacity && segmap::Key(map.ReadEntry(static_cast<u32>(u))) == 0) ++u;
        if (u > capacity) break;
        ZINVARIANT(u > c && c > mHeader.mapSegments,
                   "2: compaction moves used segments down into free ones after the map");
        MoveSegment(map, static_cast<u32>(u), static_cast<u32>(c), 2);
        ++c;
    }
    CutFreeTail(map);
    ExclusiveGuard file(mFileLock);
    mStorageFile->Flush();
}

void VolumeOnFile::RegisterPageInJournal(const u8* page, File_Embedded_OnFile* file, u64 position) {
    if (!mHasJournal || !mJournal) return;
    SharedGuard table(mTableLock);
    const u32 s = mHeader.segmentSize;
    // Before the file lock: the map cache locks itself first and then the file.
    const u32 d = mMap->Search(file, static_cast<u32>(position / s + 1), false);
    if (d == 0) return;
    SharedGuard lock(mFileLock);
    const u64 offset = BeginOfSegment(d) + position % s;
    if (!mJournal->IsPageNeeded(1, mVolumeIndex, offset)) return;
    // The old image is the page as it stands in the volume file: nothing reaches a journalled
    // page before its image, so that is its state at the last flush. A cached copy may hold
    // only the embedded file's valid bytes or already carry the change.
    (void)page;
    std::vector<u8> image(4096, 0);
    const u64 length = mStorageFile->get_Length();
    if (offset < length)
        mStorageFile->Read(reinterpret_cast<char*>(image.data()), offset,
                           static_cast<u32>(std::min<u64>(4096, length - offset)));
    mJournal->RegisterPage(JournalItem{1, CRC32(image.data(), 4096), mVolumeIndex, offset, image.data()});
}

}  // namespace brik
