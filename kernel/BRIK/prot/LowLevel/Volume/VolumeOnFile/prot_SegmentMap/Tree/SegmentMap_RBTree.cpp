#include "LowLevel/Volume/VolumeOnFile/prot_SegmentMap/Tree/SegmentMap_RBTree.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Invariant.h"
#include "Cache/File_Aspect_Cached.h"
#include "Codecs/CRC32.h"
#include "Exceptions/Exceptions.h"
#include "FileIterators/FileIterators.h"
#include "LowLevel/Volume/VolumeOnFile/File_Embedded_OnFile.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Services/Statistics/Statistics.h"
#include "Strings/String.h"

namespace brik {

using namespace segmap;

u64 segmap::Make(u32 key, u32 left, u32 right, bool red) {
    return (u64(red) << 63) | (u64(key & 0x1FFFFF) << 42) | (u64(left & 0x1FFFFF) << 21) |
           u64(right & 0x1FFFFF);
}

namespace {

[[noreturn]] void ThrowCorrupted(const char* function, const char* text) {
    ThrowInternalError(ERR_INTERNAL_SEGMENTMAP_CORRUPTED, __FILE__, function, __LINE__, text);
}

void CheckChildNumber(u32 n) {
    if (n > kNone) throw xOSFileError(ERR_OS_FILE_EOF, "embedded file");
}

}  // namespace

// ---------------------------------------------------------------- SegmentMapFile

SegmentMapFile::SegmentMapFile(VolumeOnFile* volume) : mVolume(volume) {}

bool SegmentMapFile::get_IsReadOnly() const { return mVolume->get_IsReadOnly(); }

void SegmentMapFile::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for segment-map");
}

const String& SegmentMapFile::get_Name() const {
    static const String name(u"SegmentMapFile");
    return name;
}

void SegmentMapFile::Setup(bool created) {
    mNeedByteSwap = mVolume->get_NeedByteSwap();
    mSegmentSize = mVolume->get_SegmentSize();
    (void)created;
    mOpen = true;
    // Always the whole map: a cached page past the length would read as zeros.
    SetLength(DoGetLengthOfClosed());
}

u64 SegmentMapFile::DoGetLengthOfClosed() const {
    return u64(mVolume->Header().mapSegments) * mVolume->get_SegmentSize();
}

u32 SegmentMapFile::Clip(u64 position, u32 count) const {
    const u64 end = DoGetLengthOfClosed();
    if (position >= end) return 0;
    return static_cast<u32>(std::min<u64>(count, end - position));
}

u32 SegmentMapFile::DoRead(char* buffer, u64 position, u32 count) {
    SharedGuard lock(mVolume->FileLock());
    const u32 n = Clip(position, count);
    if (n == 0) return 0;
    return mVolume->get_StorageFile()->Read(buffer, VolumeOnFile::kHeaderArea + position, n);
}

u32 SegmentMapFile::DoWrite(const char* buffer, u64 position, u32 count) {
    ExclusiveGuard lock(mVolume->FileLock());
    const u32 n = Clip(position, count);
    if (n == 0) return 0;
    const u64 at = VolumeOnFile::kHeaderArea + position;
    // Cached pages were handed to the journal when they became dirty, and the journal made
    // durable before they are written; the buffered form journals here.
    File_Aspect_Cached* aspect = File_Aspect_Cached::Of(this);
    I_RollbackJournal* journal = aspect && aspect->get_Cache() ? nullptr : mVolume->get_Journal();
    if (journal) {
        // Offer the old image of every page the write touches.
        bool given = false;
        for (u64 page = at - at % 4096; page < at + n; page += 4096) {
            if (!journal->IsPageNeeded(1, mVolume->get_VolumeIndex(), page)) continue;
            std::vector<u8> bytes(4096, 0);
            mVolume->get_StorageFile()->Read(reinterpret_cast<char*>(bytes.data()), page, 4096);
            JournalItem item{1, CRC32(bytes.data(), 4096), mVolume->get_VolumeIndex(), page, bytes.data()};
            journal->RegisterPage(item);
            given = true;
        }
        if (given) journal->Flush();
    }
    return mVolume->get_StorageFile()->Write(buffer, at, n);
}

void SegmentMapFile::Flush() {
    // Writes the cached pages; the volume syncs its file once everything is written.
    File_Aspect_Cached* aspect = File_Aspect_Cached::Of(this);
    if (aspect && aspect->get_Cache() && aspect->HasDirtyPages()) aspect->get_Cache()->Flush(aspect, false);
}

void SegmentMapFile::RegisterOldPage(u64 offset) {
    I_RollbackJournal* journal = mVolume->get_Journal();
    if (!journal) return;
    const u64 at = VolumeOnFile::kHeaderArea + offset - offset % 4096;
    SharedGuard lock(mVolume->FileLock());
    if (!journal->IsPageNeeded(1, mVolume->get_VolumeIndex(), at)) return;
    // Nothing reaches a journalled page before its image: the disk holds the last flushed state.
    std::vector<u8> image(4096, 0);
    I_File* storage = mVolume->get_StorageFile();
    const u64 length = storage->get_Length();
    if (at < length)
        storage->Read(reinterpret_cast<char*>(image.data()), at, static_cast<u32>(std::min<u64>(4096, length - at)));
    journal->RegisterPage(JournalItem{1, CRC32(image.data(), 4096), mVolume->get_VolumeIndex(), at, image.data()});
}

void SegmentMapFile::FlushJournal() { mVolume->FlushJournal(); }

bool SegmentMapFile::LockPageWrites(bool flush) {
    if (!flush) return mPageWrites.LockShared();
    mPageWrites.LockExclusive();
    return true;
}

void SegmentMapFile::UnlockPageWrites(bool flush, bool taken) {
    if (flush) {
        mPageWrites.UnlockExclusive();
    } else {
        mPageWrites.UnlockShared(taken);
    }
}

// ---------------------------------------------------------------- work on one tree

// Entries loaded for one operation; changed ones are written back by Commit.
class SegmentMap_RBTree::Work {
  public:
    explicit Work(SegmentMap_RBTree& tree) : mTree(tree) {}
    ~Work() {
        for (size_t i = 0; i < mEntries.size(); ++i) gKernelStatistics.Decrement(kstat::kSegmentMapNodes);
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    u64& E(u32 s) {
        auto it = mEntries.find(s);
        if (it == mEntries.end()) {
            it = mEntries.emplace(s, mTree.ReadEntry(s)).first;
            gKernelStatistics.Increment(kstat::kSegmentMapNodes);
        }
        return it->second;
    }
    // A child that reads as a free entry means the chain is broken.
    u32 Child(u32 s, bool left) {
        if (s == kNone) return kNone;
        const u64 e = E(s);
        const u32 c = left ? Left(e) : Right(e);
        if (c == 0 || (c != kNone && E(c) == 0))
            ThrowCorrupted(left ? "brik::RBTree_Node::get_Left" : "brik::RBTree_Node::get_Right",
                           "Embedded file's tree corrupted: 0 node found");
        return c;
    }
    u32 L(u32 s) { return Child(s, true); }
    u32 R(u32 s) { return Child(s, false); }
    u32 K(u32 s) { return Key(E(s)); }
    bool IsRed(u32 s) { return s != kNone && Red(E(s)); }
    void Set(u32 s, u64 e) {
        E(s) = e;
        mDirty.insert(s);
    }
    void SetChild(u32 s, bool left, u32 c) {
        CheckChildNumber(c);
        const u64 e = E(s);
        Set(s, left ? Make(Key(e), c, Right(e), Red(e)) : Make(Key(e), Left(e), c, Red(e)));
    }
    void SetRed(u32 s, bool red) {
        if (s == kNone) return;
        const u64 e = E(s);
        if (Red(e) != red) Set(s, Make(Key(e), Left(e), Right(e), red));
    }
    // Lifts h's child on side `left` above h (right rotation when left); answers the new top.
    u32 Rot(u32 h, bool left) {
        const u32 x = Child(h, left);
        SetChild(h, left, Child(x, !left));
        SetChild(x, !left, h);
        return x;
    }

    // Puts top where path[i] hung: under path[i - 1], or as the root.
    void Relink(const std::vector<u32>& path, size_t i, u32 top, u32& root) {
        if (i == 0) root = top;
        else SetChild(path[i - 1], L(path[i - 1]) == path[i], top);
    }

    // Top-down insertion with colour flips; sw says whether h is its parent's right child.
    u32 Insert(u32 h, u32 key, u32 seg, bool sw) {
        if (h == kNone) {
            Set(seg, Make(key, kNone, kNone, true));
            return seg;
        }
        if (IsRed(L(h)) && IsRed(R(h))) {
            SetRed(h, true);
            SetRed(L(h), false);
            SetRed(R(h), false);
        }
        const bool left = key < K(h);
        SetChild(h, left, Insert(Child(h, left), key, seg, !left));
        if (IsRed(h) && IsRed(Child(h, left)) && sw == left) h = Rot(h, left);
        if (IsRed(Child(h, left)) && IsRed(Child(Child(h, left), left))) {
            h = Rot(h, left);
            SetRed(h, false);
            SetRed(Child(h, !left), true);
        }
        return h;
    }

    // Removes the node with the largest key; answers the new root (kNone when empty) and the
    // freed segment.
    u32 RemoveMax(u32 root, u32 expectedKey, u32* freed) {
        std::vector<u32> path{root};
        while (R(path.back()) != kNone) path.push_back(R(path.back()));
        const u32 m = path.back();
        if (K(m) != expectedKey)
            ThrowCorrupted("brik::SegmentMap_RBTree::DeallocateSegments", "key not found");
        *freed = m;
        const u32 child = L(m);
        const bool wasRed = IsRed(m);
        Relink(path, path.size() - 1, child, root);
        Set(m, 0);
        if (child != kNone) {
            SetRed(child, false);
        } else if (!wasRed && path.size() > 1) {
            path.pop_back();
            Fixup(path, root, false);
        }
        if (root != kNone) SetRed(root, false);
        return root;
    }

    void Commit() {
        for (u32 s : mDirty) mTree.WriteEntry(s, mEntries[s]);
        mDirty.clear();
    }

  private:
    // Restores the black height after a black leaf left the side xLeft of path.back().
    void Fixup(std::vector<u32>& path, u32& root, bool xLeft) {
        u32 x = kNone;
        size_t pi = path.size() - 1;
        for (;;) {
            if (x != kNone && IsRed(x)) break;
            const u32 p = path[pi];
            const bool wl = !xLeft;  // side of p holding the sibling
            u32 w = Child(p, wl);
            if (IsRed(w)) {
                SetRed(w, false);
                SetRed(p, true);
                Relink(path, pi, w, root);
                Rot(p, wl);
                path.insert(path.begin() + static_cast<long>(pi), w);
                ++pi;
                w = Child(p, wl);
            }
            if (!IsRed(L(w)) && !IsRed(R(w))) {
                SetRed(w, true);
                x = p;
                if (pi == 0) break;
                --pi;
                xLeft = L(path[pi]) == x;
                continue;
            }
            if (!IsRed(Child(w, wl))) {
                SetRed(Child(w, !wl), false);
                SetRed(w, true);
                SetChild(p, wl, Rot(w, !wl));
                w = Child(p, wl);
            }
            SetRed(w, IsRed(p));
            SetRed(p, false);
            SetRed(Child(w, wl), false);
            Relink(path, pi, w, root);
            Rot(p, wl);
            x = kNone;
            break;
        }
        if (x != kNone) SetRed(x, false);
    }

    SegmentMap_RBTree& mTree;
    std::map<u32, u64> mEntries;
    std::set<u32> mDirty;
};

// ---------------------------------------------------------------- SegmentMap_RBTree

SegmentMap_RBTree::SegmentMap_RBTree(VolumeOnFile* volume)
    : mVolume(volume), mFile(new SegmentMapFile(volume)) {
    mIterator = MakeFileIterator(smart_ptr<I_File>(mFile.get()), 1);
}

SegmentMap_RBTree::~SegmentMap_RBTree() = default;

void SegmentMap_RBTree::UseCache(Cache* cache) {
    if (!cache || get_Cache()) return;
    new File_Aspect_Cached(static_cast<I_File*>(mFile.get()), cache);
    // The iterator is chosen by how the file is held: made again now that it is cached.
    mIterator = MakeFileIterator(smart_ptr<I_File>(mFile.get()), 1);
}

Cache* SegmentMap_RBTree::get_Cache() const {
    File_Aspect_Cached* aspect = File_Aspect_Cached::Of(mFile.get());
    return aspect ? aspect->get_Cache() : nullptr;
}

void SegmentMap_RBTree::ReleaseCachedPages(bool write) {
    File_Aspect_Cached* aspect = File_Aspect_Cached::Of(mFile.get());
    if (aspect && aspect->get_Cache()) {
        mIterator->ReleasePage();
        aspect->get_Cache()->FreePagesOf(smart_ptr<File_Aspect_Cached>(aspect), write);
    } else if (write) {
        mIterator->Flush();
    } else {
        // Empties the iterator's buffer without writing it.
        mIterator->put_Length(0);
    }
}

u64 SegmentMap_RBTree::ReadEntry(u32 segment) {
    std::lock_guard<std::recursive_mutex> guard(mEntryLock);
    if (segment == 0 || segment == kNone)
        ThrowCorrupted("brik::SegmentMap_RBTree::ReadEntry", "segment number out of range");
    // The cached and buffered iterators answer zeros past the end: the bound is checked here.
    if (u64(segment) * 8 > mFile->get_MapLength())
        ThrowCorrupted("brik::SegmentMap_RBTree::ReadEntry", "entry beyond the map");
    u64 e = 0;
    mIterator->put_Position(u64(segment - 1) * 8);
    if (mIterator->Read(reinterpret_cast<char*>(&e), 8) != 8)
        ThrowCorrupted("brik::SegmentMap_RBTree::ReadEntry", "entry beyond the map");
    return mVolume->get_NeedByteSwap() ? __builtin_bswap64(e) : e;
}

void SegmentMap_RBTree::WriteEntry(u32 segment, u64 entry) {
    std::lock_guard<std::recursive_mutex> guard(mEntryLock);
    if (segment == 0 || u64(segment) * 8 > mFile->get_MapLength())
        ThrowCorrupted("brik::SegmentMap_RBTree::WriteEntry", "entry beyond the map");
    if (mVolume->get_NeedByteSwap()) entry = __builtin_bswap64(entry);
    mIterator->put_Position(u64(segment - 1) * 8);
    if (mIterator->Write(reinterpret_cast<const char*>(&entry), 8) != 8)
        ThrowCorrupted("brik::SegmentMap_RBTree::WriteEntry", "entry beyond the map");
}

u32 SegmentMap_RBTree::Search(File_Embedded_OnFile* file, u32 position, bool mustExist) {
    std::lock_guard<std::recursive_mutex> guard(mEntryLock);
    EmbFileRecord* record = file->get_Record();
    if (record->segmentCount == 1 && position == 1) return record->firstSegment;
    u32 lastPos = 0, lastSeg = 0;
    file->get_LastLookup(&lastPos, &lastSeg);
    if (lastPos == position && lastSeg != 0) return lastSeg;
    if (record->firstSegment != 0 && position != 0) {
        Work w(*this);
        u32 n = record->firstSegment;
        if (w.E(n) == 0) ThrowCorrupted("brik::SegmentMap_RBTree::Search", "root entry is free");
        while (n != kNone) {
            const u32 k = w.K(n);
            if (k == position) {
                file->put_LastLookup(position, n);
                return n;
            }
            n = position < k ? w.L(n) : w.R(n);
        }
    }
    if (mustExist) {
        std::string text = std::to_string(position);
        ThrowInternalError(ERR_INTERNAL_SEGMENTMAP_CORRUPTED, __FILE__,
                           "brik::SegmentMap_RBTree::Search", __LINE__, text.c_str());
    }
    return 0;
}

void SegmentMap_RBTree::AppendSegment(File_Embedded_OnFile* file, u32 segment) {
    ZINVARIANT(segment > mVolume->Header().mapSegments, "2: a chain never takes one of the map's own segments");
    EmbFileRecord* record = file->get_Record();
    const u32 key = record->segmentCount + 1;
    if (record->firstSegment == 0) {
        // A file without chain: its first segment; the record's count is the caller's.
        WriteEntry(segment, kSingleEntry);
        record->firstSegment = segment;
        return;
    }
    if (key > kMaxSegments) throw xVolumeError(ERR_SEGMENT_LIMIT, mVolume->get_StoragePath().c_str());
    Work w(*this);
    w.SetRed(record->firstSegment, false);  // a loaded root counts as black
    u32 root = w.Insert(record->firstSegment, key, segment, false);
    w.SetRed(root, false);
    w.Commit();
    record->firstSegment = root;
}

void SegmentMap_RBTree::DeallocateSegments(File_Embedded_OnFile* file, u32 count) {
    EmbFileRecord* record = file->get_Record();
    u32 lastPos = 0, lastSeg = 0;
    file->get_LastLookup(&lastPos, &lastSeg);
    Work w(*this);
    u32 root = record->firstSegment;
    u32 removed = 0;
    try {
        for (; removed < count && root != 0 && root != kNone; ++removed) {
            u32 freed = 0;
            root = w.RemoveMax(root, record->segmentCount - removed, &freed);
            if (freed == lastSeg) file->put_LastLookup(0, 0);
        }
    } catch (...) {
        // Keep what was done consistent: the caller's count follows the entries written.
        w.Commit();
        record->firstSegment = (root == kNone) ? 0 : root;
        throw;
    }
    w.Commit();
    record->firstSegment = (root == kNone) ? 0 : root;
}

void SegmentMap_RBTree::MoveEntry(const std::vector<File_Embedded_OnFile*>& files, u32 segmentCount,
                                  u32 from, u32 to) {
    ZINVARIANT(to > mVolume->Header().mapSegments, "2: a chain never takes one of the map's own segments");
    const u64 moved = ReadEntry(from);
    bool linked = false;
    for (File_Embedded_OnFile* f : files) {
        if (f->get_Record()->firstSegment == from) linked = true;  // roots follow through records
    }
    if (!linked) {
        // Find the parent that names `from` among the used entries after the map.
        const u32 first = mVolume->Header().mapSegments + 1;
        const u64 capacity = u64(mVolume->Header().mapSegments) * mVolume->get_SegmentSize() / 8;
        const u64 last = std::min<u64>(segmentCount, capacity);
        for (u32 s = first; s <= last && s < kNone; ++s) {
            if (s == from) continue;
            const u64 e = ReadEntry(s);
            if (e == 0) continue;
            if (Left(e) == from) {
                WriteEntry(s, Make(Key(e), to, Right(e), Red(e)));
                break;
            }
            if (Right(e) == from) {
                WriteEntry(s, Make(Key(e), Left(e), to, Red(e)));
                break;
            }
        }
    }
    CheckChildNumber(to);
    WriteEntry(to, moved);
    WriteEntry(from, 0);
}

u32 SegmentMap_RBTree::FindFreeSegment(u32 start) {
    const u32 m = mVolume->Header().mapSegments;
    const u64 capacity = u64(m) * mVolume->get_SegmentSize() / 8;
    // The map's own segments are never handed out.
    u64 s = start ? start : m + 1;
    if (s <= m) s = m + 1;
    for (; s <= capacity && s < kNone; ++s) {
        if (Key(ReadEntry(static_cast<u32>(s))) == 0) return static_cast<u32>(s);
    }
    return 0;
}

void SegmentMap_RBTree::CheckTree(u32 root, u32 count) {
    Work w(*this);
    u32 seen = 0;
    // Answers the black height of the subtree; keys must lie in (lo, hi).
    auto check = [&](auto&& self, u32 n, u32 lo, u32 hi, bool parentRed) -> int {
        if (n == kNone) return 1;
        if (w.E(n) == 0) ThrowCorrupted("brik::SegmentMap_RBTree::Diagnose", "free entry in a tree");
        const u32 k = w.K(n);
        if (k <= lo || k >= hi) throw RBError();
        const bool red = w.IsRed(n);
        if (red && parentRed) throw RBError();
        ++seen;
        const int l = self(self, w.L(n), lo, k, red);
        const int r = self(self, w.R(n), k, hi, red);
        if (l != r) throw RBBalanceError();
        return l + (red ? 0 : 1);
    };
    check(check, root, 0, count + 1, false);
    if (seen != count) throw RBError();
}

bool SegmentMap_RBTree::Diagnose(File_Embedded_OnFile* file, I_OStream* stream, u32 level) {
    DiagnoseSection section(stream, static_cast<i32>(level), static_cast<i32>(level), String());
    const EmbFileRecord* record = file->get_Record();
    if (record->firstSegment == 0 || record->segmentCount == 0) {
        section.put_Verdict(1);
        return true;
    }
    auto say = [&](const String& text) {
        if (stream) stream->put(text.c_str(), -1);
    };
    String head(u"File {");
    head += file->get_Name();
    head += u"}: ";
    try {
        CheckTree(record->firstSegment, record->segmentCount);
        section.put_Verdict(1);
        return true;
    } catch (const RBError&) {
        say(String(head) += u"the tree corrupted: definition violated.\n");
    } catch (const RBBalanceError&) {
        say(String(head) += u"the tree corrupted: balance violated.\n");
    } catch (xException& x) {
        say(x.get_ErrorString() += u"\n");
    } catch (...) {
        say(String(u"Tree of Segment Map - unknown error.\n"));
    }
    section.put_Verdict(0);
    return false;
}

}  // namespace brik
