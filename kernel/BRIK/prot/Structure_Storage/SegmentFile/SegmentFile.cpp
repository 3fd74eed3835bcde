#include "Structure_Storage/SegmentFile/SegmentFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "FileIterators/I_FileIterator.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Streams/I_Stream.h"

namespace brik {

namespace {

constexpr u32 kMaxSegmentCount = 0xFFFFFFFFu;
// Zero runs are written in chunks of at most this size.
constexpr u32 kZeroChunk = 1u << 20;

// One zero block for the process, grown on demand: 5120 bytes for runs below 4096, else the run
// rounded down to 1024 plus 1024. Blocks handed out earlier stay alive: a writer on another
// thread may still be copying from one.
const char* ZeroBytes(u32 count) {
    static std::vector<std::unique_ptr<char[]>> blocks;
    static u32 size = 0;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (size < count) {
        const u32 wanted = count < 4096 ? 4096 + 1024 : (count / 1024) * 1024 + 1024;
        blocks.emplace_back(new char[wanted]());
        size = wanted;
    }
    return blocks.back().get();
}

void PackWords(const u32* words, u32 n, bool swap, char* out) {
    for (u32 i = 0; i < n; ++i) {
        const u32 w = swap ? __builtin_bswap32(words[i]) : words[i];
        std::memcpy(out + 4 * i, &w, 4);
    }
}

void UnpackWords(const char* in, u32 n, bool swap, u32* words) {
    for (u32 i = 0; i < n; ++i) {
        u32 w;
        std::memcpy(&w, in + 4 * i, 4);
        words[i] = swap ? __builtin_bswap32(w) : w;
    }
}

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

SegmentFile::SegmentFile(smart_ptr<I_File> file, u32 segmentSize, const String& ownerName)
    : LogicalFile_Imp(std::move(file), 1), mConfiguredSegmentSize(segmentSize), mOwnerName(ownerName) {}

SegmentFile::~SegmentFile() = default;

void SegmentFile::Create() {
    // A segment must hold at least one data byte, or no record could ever be written.
    if (mConfiguredSegmentSize <= kSegmentHeaderSize) {
        ThrowInternalError(xInternalError::kDefaultCode, __FILE__, "brik::SegmentFile::Create", __LINE__,
                           "segment size must exceed the 36-byte segment header");
    }
    LogicalFile_Imp::Create();
    mSegmentSize = mConfiguredSegmentSize;
    mDeletedHead = 0;
    std::memset(mReserved, 0, sizeof(mReserved));
    WriteFileHeader();
    mHeaderLoaded = true;
    LogicalFile_Imp::put_Length(kHeaderArea, true);
    mIterator->Flush();
}

bool SegmentFile::get_IsEmpty() const { return mFile->get_Length() < kHeaderArea + 1; }

void SegmentFile::LoadHeader() {
    if (mHeaderLoaded) return;
    char bytes[kFileHeaderSize] = {};
    Read(bytes, 0, kFileHeaderSize);
    u32 words[2];
    UnpackWords(bytes, 2, mNeedByteSwap, words);
    mSegmentSize = words[0];
    mDeletedHead = words[1];
    std::memcpy(mReserved, bytes + 8, sizeof(mReserved));
    mHeaderLoaded = true;
}

void SegmentFile::WriteFileHeader() {
    char bytes[kFileHeaderSize];
    const u32 words[2] = {mSegmentSize, mDeletedHead};
    PackWords(words, 2, mNeedByteSwap, bytes);
    std::memcpy(bytes + 8, mReserved, sizeof(mReserved));
    Write(bytes, 0, kFileHeaderSize);
}

void SegmentFile::SetDeletedHead(u32 head) {
    char bytes[kFileHeaderSize];
    const u32 words[2] = {mSegmentSize, head};
    PackWords(words, 2, mNeedByteSwap, bytes);
    std::memcpy(bytes + 8, mReserved, sizeof(mReserved));
    Write(bytes, 0, kFileHeaderSize);
    mDeletedHead = head;
}

u32 SegmentFile::get_SegmentSize() {
    LoadHeader();
    return mSegmentSize;
}

u32 SegmentFile::get_Capacity() {
    LoadHeader();
    if (mSegmentSize <= kSegmentHeaderSize) {
        const String count(Utf16(std::to_string(mSegmentSize)).c_str());
        ThrowInternalError(ERR_INTERNAL_WRONG_SEGMENT, __FILE__, "brik::SegmentFile::get_Capacity", __LINE__, mOwnerName.c_str(),
                           u"segment size", count.c_str());
    }
    return mSegmentSize - kSegmentHeaderSize;
}

u32 SegmentFile::get_SegmentCount() {
    LoadHeader();
    const u64 length = mFile->get_Length();
    if (mSegmentSize == 0 || length <= kHeaderArea) return 0;
    return static_cast<u32>(std::min<u64>((length - kHeaderArea) / mSegmentSize, kMaxSegmentCount));
}

u32 SegmentFile::get_DeletedHead() {
    LoadHeader();
    return mDeletedHead;
}

u64 SegmentFile::get_SegmentOffset(u32 n) {
    const u32 count = get_SegmentCount();
    if (n == 0 || n > count) {
        const String number(Utf16(std::to_string(n)).c_str());
        const String last(Utf16(std::to_string(count)).c_str());
        ThrowInternalError(ERR_INTERNAL_WRONG_SEGMENT, __FILE__, "brik::SegmentFile::get_SegmentOffset", __LINE__,
                           mOwnerName.c_str(), number.c_str(), last.c_str());
    }
    return kHeaderArea + u64(n - 1) * mSegmentSize;
}

void SegmentFile::ReadSegmentHeader(u32 n, SegmentHeader& header) {
    const u64 offset = get_SegmentOffset(n);
    char bytes[kSegmentHeaderSize];
    Read(bytes, offset, kSegmentHeaderSize);
    u32 words[9];
    UnpackWords(bytes, 9, mNeedByteSwap, words);
    header.next = words[0];
    header.previous = words[1];
    header.first = words[2];
    header.part = words[3];
    header.bytesInSegment = words[4];
    header.recordLength = words[5];
    header.uncompressedLength = words[6];
    header.flags = words[7];
    header.last = words[8];
    header.offset = offset;
    header.number = n;
}

void SegmentFile::WriteSegmentHeader(const SegmentHeader& header) {
    const u32 words[9] = {header.next,           header.previous,           header.first,
                          header.part,           header.bytesInSegment,     header.recordLength,
                          header.uncompressedLength, header.flags,          header.last};
    char bytes[kSegmentHeaderSize];
    PackWords(words, 9, mNeedByteSwap, bytes);
    Write(bytes, header.offset, kSegmentHeaderSize);
}

void SegmentFile::WriteZeros(u64 offset, u32 count) {
    while (count > 0) {
        const u32 n = std::min(count, kZeroChunk);
        Write(ZeroBytes(n), offset, n);
        offset += n;
        count -= n;
    }
}

SegmentHeader SegmentFile::AllocateSegment(u32 first, u32 previous, SegmentHeader* previousHeader) {
    get_Capacity();
    SegmentHeader h;
    bool fromList = false;
    u32 newHead = 0;
    SegmentHeader before;
    if (mDeletedHead != 0) {
        ReadSegmentHeader(mDeletedHead, h);
        fromList = true;
        newHead = h.next;
        SegmentHeader n;
        if (newHead != 0) {
            ReadSegmentHeader(newHead, n);
            before = n;
            n.first = newHead;
            n.previous = 0;
            n.last = h.last;
            WriteSegmentHeader(n);
        }
        try {
            SetDeletedHead(newHead);
        } catch (...) {
            // The list still starts at h: put its second segment back as it was.
            if (newHead != 0) {
                IgnoreErrors("restoring a segment header after a failed list update", [&] {
                    WriteSegmentHeader(before);
                });
            }
            throw;
        }
    } else {
        const u32 count = get_SegmentCount();
        if (count == kMaxSegmentCount) {
            ThrowInternalError(ERR_INTERNAL_WRONG_SEGMENT, __FILE__, "brik::SegmentFile::AllocateSegment", __LINE__,
                               mOwnerName.c_str(), u"no segment number left", nullptr);
        }
        h.number = count + 1;
        h.offset = kHeaderArea + u64(count) * mSegmentSize;
    }
    if (first != 0) {
        SegmentHeader read;
        SegmentHeader* p = previousHeader;
        if (!p) {
            ReadSegmentHeader(previous, read);
            p = &read;
        }
        h.first = first;
        h.part = p->part + 1;
        const u32 oldNext = p->next;
        p->next = h.number;
        try {
            WriteSegmentHeader(*p);
        } catch (...) {
            p->next = oldNext;
            // Nobody will know the segment: put it back at the head of the list.
            if (fromList) {
                try {
                    SetDeletedHead(h.number);
                    if (newHead != 0) WriteSegmentHeader(before);
                } catch (...) {
                    LogIgnored("giving back a segment nobody knows");
                }
            }
            throw;
        }
    } else {
        h.first = h.number;
        h.part = 1;
    }
    h.next = 0;
    h.bytesInSegment = 0;
    h.recordLength = 0;
    h.last = 0;
    h.previous = first != 0 ? previous : 0;
    return h;
}

void SegmentFile::FreeChain(u32 segment, BitSet* set) {
    if (segment == 0) return;
    LoadHeader();
    if (set) {
        // Bounded by the count: a damaged file may link its segments in a cycle.
        const u32 count = get_SegmentCount();
        u32 c = segment;
        for (u32 steps = 0; c != 0 && c <= count && steps < count; ++steps) {
            if (set->Include(c)) break;
            set->Append(c);
            SegmentHeader h;
            ReadSegmentHeader(c, h);
            c = h.next;
        }
    }
    SegmentHeader a;
    ReadSegmentHeader(segment, a);
    u32 last = a.last;
    if (a.previous != 0) {
        SegmentHeader f;
        ReadSegmentHeader(a.first, f);
        last = f.last;
    }
    if (mDeletedHead != 0) {
        SegmentHeader head;
        ReadSegmentHeader(mDeletedHead, head);
        const u32 tail = head.last;
        a.previous = tail;
        a.last = 0;
        // a first, the tail's link last: a failure in between never makes the list name
        // segments that are still in use.
        WriteSegmentHeader(a);
        if (tail == head.number) {
            head.next = segment;
            head.last = last;
            WriteSegmentHeader(head);
        } else {
            head.last = last;
            WriteSegmentHeader(head);
            try {
                SegmentHeader t;
                ReadSegmentHeader(tail, t);
                t.next = segment;
                WriteSegmentHeader(t);
            } catch (...) {
                // The list still ends at the old tail: the head must say so.
                try {
                    head.last = tail;
                    WriteSegmentHeader(head);
                } catch (...) {
                    LogIgnored("restoring a segment list's head");
                }
                throw;
            }
        }
    } else {
        a.last = last;
        a.first = segment;
        a.previous = 0;
        WriteSegmentHeader(a);
        SetDeletedHead(segment);
    }
}

u32 SegmentFile::WriteNewChain(const char* data, u32 length, u32 uncompressedLength, u32 flags,
                               std::vector<u32>& taken) {
    const u32 capacity = get_Capacity();
    SegmentHeader h = AllocateSegment(0, 0, nullptr);
    taken.push_back(h.number);
    const u32 first = h.number;
    h.recordLength = length;
    h.uncompressedLength = uncompressedLength;
    h.flags = flags;
    u32 done = 0;
    for (;;) {
        const u32 n = std::min(capacity, length - done);
        ZINVARIANT(n == capacity || done + n == length, "S1: every segment but the chain's last holds C bytes");
        ZINVARIANT(h.first == first, "S1: every segment names its chain's first segment");
        h.bytesInSegment = n;
        h.next = 0;
        if (h.number == first && done + n == length) h.last = first;
        WriteSegmentHeader(h);
        if (n > 0) Write(data + done, h.offset + kSegmentHeaderSize, n);
        done += n;
        if (done == length) {
            // Also brings a new segment at the file's end to its full size.
            if (capacity > n) WriteZeros(h.offset + kSegmentHeaderSize + n, capacity - n);
            break;
        }
        SegmentHeader previous = h;
        h = AllocateSegment(first, previous.number, &previous);
        taken.push_back(h.number);
    }
    ZINVARIANT(h.part == taken.size(), "S1: part numbers run 1, 2, ... to the chain's segment count");
    if (h.number != first) {
        SegmentHeader f;
        ReadSegmentHeader(first, f);
        f.last = h.number;
        WriteSegmentHeader(f);
    }
    return first;
}

void SegmentFile::ReleaseTaken(const std::vector<u32>& taken) noexcept {
    try {
        const u32 count = get_SegmentCount();
        // A segment begun at the file's end but not finished leaves a torn tail: cut it.
        const u64 length = mFile->get_Length();
        if (mSegmentSize != 0 && length > kHeaderArea && (length - kHeaderArea) % mSegmentSize != 0) {
            LogicalFile_Imp::put_Length(kHeaderArea + u64(count) * mSegmentSize, true);
        }
        std::vector<u32> keep;
        for (u32 n : taken) {
            if (n >= 1 && n <= count) keep.push_back(n);
        }
        if (keep.empty()) return;
        // Relink from what is known rather than from links that may be half written.
        for (size_t i = 0; i < keep.size(); ++i) {
            SegmentHeader h;
            h.number = keep[i];
            h.offset = get_SegmentOffset(keep[i]);
            h.next = i + 1 < keep.size() ? keep[i + 1] : 0;
            h.previous = i > 0 ? keep[i - 1] : 0;
            h.first = keep[0];
            h.part = static_cast<u32>(i + 1);
            h.last = i == 0 ? keep.back() : 0;
            WriteSegmentHeader(h);
        }
        FreeChain(keep[0]);
    } catch (...) {
        // Whatever could not be given back stays unused; the self-check counts it as orphaned.
        LogIgnored("freeing the segments of a failed write");
    }
}

u32 SegmentFile::WriteRecord(const char* data, u32 length, u32 id) {
    LoadHeader();
    if (!data && length > 0) {
        ThrowInternalError(xInternalError::kDefaultCode, __FILE__, "brik::SegmentFile::WriteRecord", __LINE__,
                           "no data to write");
    }
    u32 uncompressedLength = length;
    u32 flags = 0;
    if (id != 0) {
        SegmentHeader old;
        ReadSegmentHeader(id, old);
        if (!IsRecordStart(old)) {
            const String number(Utf16(std::to_string(id)).c_str());
            ThrowInternalError(ERR_INTERNAL_WRONG_SEGMENT, __FILE__, "brik::SegmentFile::WriteRecord", __LINE__,
                               mOwnerName.c_str(), number.c_str(), u"not a record");
        }
        // The owner's words of the value stay as a rewrite in place would leave them.
        uncompressedLength = old.uncompressedLength;
        flags = old.flags;
    }
    std::vector<u32> taken;
    u32 first = 0;
    try {
        first = WriteNewChain(data, length, uncompressedLength, flags, taken);
    } catch (...) {
        ReleaseTaken(taken);
        throw;
    }
    ZINVARIANT(first != 0 && first != id, "S4: a rewrite frees the old chain only after the new one is complete");
    if (id != 0) {
        try {
            FreeChain(id);
        } catch (...) {
            // The new value is stored and the caller will name it; the old chain is no longer
            // anyone's, so at worst its space stays unused until the file is compacted.
            LogIgnored("freeing the old chain of a rewritten record");
        }
    }
    return first;
}

void SegmentFile::ThrowEndOfFile(const char* function, u32 line) const {
    ThrowInternalError(ERR_INTERNAL_EMBFILE_EOF, __FILE__, function, line, mOwnerName.c_str());
}

void SegmentFile::ReadRecord(char* buffer, u32 length, u32 id) {
    if (id == 0) return;
    const u32 capacity = get_Capacity();
    if (!buffer && length > 0) {
        ThrowInternalError(xInternalError::kDefaultCode, __FILE__, "brik::SegmentFile::ReadRecord", __LINE__,
                           "no buffer to read into");
    }
    u32 done = 0;
    u32 c = id;
    // Every round reads at least one byte, so even a cyclic chain ends.
    while (done < length) {
        if (c == 0) ThrowEndOfFile("brik::SegmentFile::ReadRecord", __LINE__);
        SegmentHeader h;
        ReadSegmentHeader(c, h);
        const u32 k = std::min({h.bytesInSegment, capacity, length - done});
        if (k == 0) ThrowEndOfFile("brik::SegmentFile::ReadRecord", __LINE__);
        Read(buffer + done, h.offset + kSegmentHeaderSize, k);
        done += k;
        c = h.next;
    }
}

u32 SegmentFile::FirstOfChain(u32 segment, SegmentHeader& first) {
    ReadSegmentHeader(segment, first);
    if (first.previous != 0) ReadSegmentHeader(first.first, first);
    return first.number;
}

SegmentHeader SegmentFile::Seek(const SegmentCursor& cursor, u32 offset, u32& inside) {
    const u32 capacity = get_Capacity();
    const u32 count = get_SegmentCount();
    SegmentHeader h;
    ReadSegmentHeader(cursor.segment, h);
    auto start = [&](const SegmentHeader& s) { return u64(capacity) * (s.part > 0 ? s.part - 1 : 0); };
    // Behind the cursor: start again from the chain's first segment.
    if (offset < start(h) && h.previous != 0) ReadSegmentHeader(h.first, h);
    // Every segment before the last is full, so the part number places the offset.
    for (u32 steps = 0; h.next != 0 && steps < count; ++steps) {
        const u64 s = start(h);
        if (offset < s || offset - s <= std::min(h.bytesInSegment, capacity)) break;
        ReadSegmentHeader(h.next, h);
    }
    const u64 s = start(h);
    inside = offset < s ? 0 : static_cast<u32>(std::min<u64>(offset - s, 0xFFFFFFFFu));
    return h;
}

void SegmentFile::ReadRecord_SerialAccess(char* buffer, u32 length, u32 offset, SegmentCursor& cursor) {
    const u32 capacity = get_Capacity();
    if (length == 0) return;
    if (!buffer) {
        ThrowInternalError(xInternalError::kDefaultCode, __FILE__, "brik::SegmentFile::ReadRecord_SerialAccess",
                           __LINE__, "no buffer to read into");
    }
    if (cursor.segment == 0) ThrowEndOfFile("brik::SegmentFile::ReadRecord_SerialAccess", __LINE__);
    const u32 count = get_SegmentCount();
    u32 g = 0;
    SegmentHeader h = Seek(cursor, offset, g);
    auto available = [&](const SegmentHeader& s, u32 at) {
        const u32 used = std::min(s.bytesInSegment, capacity);
        return at < used ? std::min(used - at, length) : 0u;
    };
    u32 k = available(h, g);
    for (u32 steps = 0; k == 0 && h.next != 0 && steps < count; ++steps) {
        ReadSegmentHeader(h.next, h);
        g = 0;
        k = available(h, g);
    }
    if (k > 0) Read(buffer, h.offset + kSegmentHeaderSize + g, k);
    u32 done = k;
    while (done < length) {
        if (h.next == 0) ThrowEndOfFile("brik::SegmentFile::ReadRecord_SerialAccess", __LINE__);
        ReadSegmentHeader(h.next, h);
        const u32 n = std::min({h.bytesInSegment, capacity, length - done});
        if (n == 0) ThrowEndOfFile("brik::SegmentFile::ReadRecord_SerialAccess", __LINE__);
        Read(buffer + done, h.offset + kSegmentHeaderSize, n);
        done += n;
    }
    cursor.passed += done;
    cursor.segment = h.number;
}

void SegmentFile::WriteRecord_SerialAccess(const char* data, u32 length, u32 offset, SegmentCursor& cursor) {
    const u32 capacity = get_Capacity();
    if (!data && length > 0) {
        ThrowInternalError(xInternalError::kDefaultCode, __FILE__, "brik::SegmentFile::WriteRecord_SerialAccess",
                           __LINE__, "no data to write");
    }
    SegmentHeader h;
    u32 g = 0;
    u32 first = 0;
    if (cursor.segment == 0) {
        // A new record starts at its beginning: bytes before the offset would be undefined.
        if (offset != 0) ThrowEndOfFile("brik::SegmentFile::WriteRecord_SerialAccess", __LINE__);
        h = AllocateSegment(0, 0, nullptr);
        h.recordLength = length;
        h.uncompressedLength = length;
        h.flags = 0;
        h.last = h.number;
        WriteSegmentHeader(h);
        first = h.number;
        cursor.segment = first;
        cursor.passed = 0;
    } else {
        SegmentHeader f;
        first = FirstOfChain(cursor.segment, f);
        if (offset > f.recordLength) ThrowEndOfFile("brik::SegmentFile::WriteRecord_SerialAccess", __LINE__);
        const u64 end = u64(offset) + length;
        if (end > 0xFFFFFFFFu) ThrowEndOfFile("brik::SegmentFile::WriteRecord_SerialAccess", __LINE__);
        if (end > f.recordLength) {
            f.recordLength = static_cast<u32>(end);
            WriteSegmentHeader(f);
        }
        h = Seek(cursor, offset, g);
        if (g > capacity) ThrowEndOfFile("brik::SegmentFile::WriteRecord_SerialAccess", __LINE__);
    }
    u32 done = 0;
    for (;;) {
        const u32 n = std::min(capacity - g, length - done);
        if (n > 0) {
            h.bytesInSegment = std::max(h.bytesInSegment, g + n);
            WriteSegmentHeader(h);
            Write(data + done, h.offset + kSegmentHeaderSize + g, n);
            done += n;
            cursor.passed += n;
        }
        if (done == length) break;
        if (h.next != 0) {
            ReadSegmentHeader(h.next, h);
        } else {
            SegmentHeader previous = h;
            h = AllocateSegment(first, previous.number, &previous);
        }
        g = 0;
    }
    // The unused rest of the segment is zeroed (a new one at the file's end so reaches its size).
    if (h.bytesInSegment < capacity) {
        WriteZeros(h.offset + kSegmentHeaderSize + h.bytesInSegment, capacity - h.bytesInSegment);
    }
    // Only a write that ends the chain moves its last segment.
    if (h.next == 0) {
        SegmentHeader f;
        ReadSegmentHeader(first, f);
        if (f.last != h.number) {
            f.last = h.number;
            WriteSegmentHeader(f);
        }
    }
    cursor.segment = h.number;
}

bool SegmentFile::IsRecordStart(const SegmentHeader& header) {
    // Freed segments are the deleted head or have a previous one; so do a chain's later segments.
    return header.previous == 0 && header.number != get_DeletedHead();
}

void SegmentFile::DeleteRecord(u32 id) {
    const u32 count = get_SegmentCount();
    if (id < 1 || id > count) return;
    // Freeing a chain twice would link the deleted list into a loop: a second delete does nothing.
    SegmentHeader h;
    ReadSegmentHeader(id, h);
    if (IsRecordStart(h)) FreeChain(id);
}

void SegmentFile::MakeEmpty() {
    LoadHeader();
    if (mDeletedHead != 0) SetDeletedHead(0);
    LogicalFile_Imp::put_Length(kHeaderArea, true);
}

bool SegmentFile::IsInDeletedList(u32 segment, u32 count) {
    u32 c = segment;
    for (u32 steps = 0; steps < count; ++steps) {
        if (c == 0 || c > count) return false;
        SegmentHeader h;
        ReadSegmentHeader(c, h);
        if (h.previous == 0) return h.first == mDeletedHead;
        c = h.previous;
    }
    return false;
}

void SegmentFile::CutDeletedTail() {
    const u32 count = get_SegmentCount();
    u32 kept = count;
    while (kept > 0 && mDeletedHead != 0 && IsInDeletedList(kept, count)) {
        SegmentHeader s;
        ReadSegmentHeader(kept, s);
        if (s.next != 0) {
            SegmentHeader n;
            ReadSegmentHeader(s.next, n);
            n.previous = s.previous;
            n.first = s.next;
            n.last = s.last;
            WriteSegmentHeader(n);
        }
        if (s.number != mDeletedHead) {
            SegmentHeader head;
            ReadSegmentHeader(mDeletedHead, head);
            if (head.last == s.number) {
                head.last = s.previous;
                WriteSegmentHeader(head);
            }
        }
        if (s.previous != 0) {
            SegmentHeader p;
            ReadSegmentHeader(s.previous, p);
            p.next = s.next;
            WriteSegmentHeader(p);
        } else {
            SetDeletedHead(s.next);
        }
        --kept;
    }
    if (kept < count) LogicalFile_Imp::put_Length(kHeaderArea + u64(kept) * mSegmentSize, true);
}

u32 SegmentFile::get_RecordLength(u32 id) {
    SegmentHeader h;
    ReadSegmentHeader(id, h);
    return h.recordLength;
}

u32 SegmentFile::get_FirstSegment(u32 segment) {
    SegmentHeader h;
    ReadSegmentHeader(segment, h);
    return h.previous == 0 ? segment : h.first;
}

u32 SegmentFile::get_UncompressedLength(u32 segment) {
    SegmentHeader f;
    FirstOfChain(segment, f);
    return f.uncompressedLength;
}

void SegmentFile::put_UncompressedLength(u32 segment, u32 length) {
    SegmentHeader f;
    FirstOfChain(segment, f);
    f.uncompressedLength = length;
    WriteSegmentHeader(f);
}

bool SegmentFile::get_IsCompressed(u32 segment) {
    SegmentHeader f;
    FirstOfChain(segment, f);
    return (f.flags >> 16) != 0;
}

void SegmentFile::put_IsCompressed(u32 segment, bool compressed) {
    SegmentHeader f;
    FirstOfChain(segment, f);
    f.flags = compressed ? kCompressedFlag : 0;
    WriteSegmentHeader(f);
}

SegmentHeader SegmentFile::FindSegmentAt(u32 segment, u32 position) {
    const u32 count = get_SegmentCount();
    SegmentHeader h;
    ReadSegmentHeader(segment, h);
    for (u32 steps = 0; h.bytesInSegment < position && h.next != 0 && steps < count; ++steps) {
        position -= h.bytesInSegment;
        ReadSegmentHeader(h.next, h);
    }
    return h;
}

smart_ptr<BitSet> SegmentFile::CollectRecordSegments(const BitSet& records) {
    const u32 count = get_SegmentCount();
    const u32 maximum = records.get_MaxValue();
    smart_ptr<BitSet> result(new BitSet(maximum));
    for (u32 id = 1; id <= maximum && id <= count; ++id) {
        if (!records.Include(id)) continue;
        SegmentHeader h;
        ReadSegmentHeader(id, h);
        u32 c = h.next;
        for (u32 steps = 0; c != 0 && c <= count && steps < count; ++steps) {
            if (c <= maximum) {
                if (result->Include(c)) break;
                result->Append(c);
            }
            ReadSegmentHeader(c, h);
            c = h.next;
        }
    }
    return result;
}

smart_ptr<BitSet> SegmentFile::get_DeletedSegments() {
    const u32 count = get_SegmentCount();
    smart_ptr<BitSet> result(new BitSet(count));
    u32 c = mDeletedHead;
    while (c != 0 && c <= count && !result->Include(c)) {
        result->Append(c);
        SegmentHeader h;
        ReadSegmentHeader(c, h);
        c = h.next;
    }
    return result;
}

// ------------------------------------------------------------------------------------------
// Self-check

class SegmentFile::Checker {
  public:
    Checker(SegmentFile& file, I_OStream* stream, u32 level, const SegmentRecordFinder* owner)
        : mFile(file), mStream(level >= 4 ? stream : nullptr), mOwner(owner) {}

    bool Run(const BitSet& records) {
        bool ok = true;
        mLength = mFile.mFile->get_Length();
        const u32 size = mFile.mSegmentSize;
        if (size == 0 || mLength < kHeaderArea || (mLength - kHeaderArea) % size != 0 ||
            size <= kSegmentHeaderSize) {
            Put("\t\t\t\tLength of the segment file is not aligned to the segment size.\n");
            // Without a usable segment size no segment can be placed.
            if (size <= kSegmentHeaderSize) return false;
            ok = false;
        }
        mCount = mFile.get_SegmentCount();
        mCapacity = size - kSegmentHeaderSize;
        mSeen = smart_ptr<BitSet>(new BitSet(mCount));
        const u32 maximum = records.get_MaxValue();
        for (u32 b = 1; b <= maximum; ++b) {
            if (!records.Include(b)) continue;
            if (!CheckChain(b)) ok = false;
            if (b <= mCount && !CheckLast(b)) ok = false;
        }
        if (!CheckDeletedList()) ok = false;
        const u32 seen = mSeen->get_Count();
        if (seen < mCount) {
            Put("\t\t\t\t WARNING: " + std::to_string(mCount - seen) +
                " potentionally orphan segment(s) found (neither deleted nor binded to"
                " any record - probably it is just dirty data). Compact or clone is recommended.\n");
        }
        return ok;
    }

  private:
    void Put(const std::string& text) {
        if (mStream) mStream->put(text.c_str(), static_cast<i32>(text.size()));
    }

    void PutError(const xException& e) {
        if (!mStream) return;
        String text = const_cast<xException&>(e).get_ErrorString();
        mStream->put(text.c_str(), static_cast<i32>(text.length()));
    }

    std::string RecordText(u32 b) const {
        if (!mStream || !mOwner || b == 0) return std::string();
        const REC_ID r = mOwner->FindRecordNaming(b);
        return r == 0 ? std::string() : "RecID: " + std::to_string(r) + ".";
    }

    // Reads a header, reporting a failure instead of passing it on.
    bool Read(u32 n, SegmentHeader& h) {
        try {
            mFile.ReadSegmentHeader(n, h);
            return true;
        } catch (const xException& e) {
            PutError(e);
        } catch (...) {
            Put("Segment file - unknown error.\n");
        }
        return false;
    }

    bool CheckBounds(u32 c, const std::string& prefixStart, const char* label) {
        auto prefix = [&] { return "\t\t\t\t\t" + prefixStart + label + " segment: " + std::to_string(c); };
        if (c == 0 || c > mCount) {
            Put(prefix() + " is not found. Last segment in file is " + std::to_string(mCount) + "\n");
            return false;
        }
        const u64 offset = kHeaderArea + u64(c - 1) * mFile.mSegmentSize;
        if (offset >= mLength) {
            Put(prefix() + " has beginning after EOF file length is " + std::to_string(mLength) +
                " but segment beginning is " + std::to_string(offset) + "\n");
            return false;
        }
        const u64 lastByte = offset + mFile.mSegmentSize - 1;
        if (lastByte >= mLength) {
            Put(prefix() + " has end after EOF file length is " + std::to_string(mLength) +
                " but segment end is " + std::to_string(lastByte) + "\n");
            return false;
        }
        return true;
    }

    bool CheckChain(u32 b) {
        const std::string record = RecordText(b);
        std::string chain = "SegmentChain: ";
        u32 c = b;
        u32 part = 1;
        u32 previous = 0;
        while (c != 0) {
            if (!CheckBounds(c, record, " Data")) return false;
            SegmentHeader h;
            if (!Read(c, h)) return false;
            if (mStream) chain += std::to_string(c) + "(" + std::to_string(h.part) + ")" + (h.next ? "," : ".");
            bool failed = false;
            auto fail = [&](const std::string& words) {
                failed = true;
                Put("\t\t\t\t\t" + chain + " " + record + " Data segment: " + std::to_string(c) + words);
            };
            if (mSeen->Include(c)) {
                fail(" already belongs to ANOTHER record.Probably developer forgot to call SetBlank() before AddRecord().\n");
            } else {
                mSeen->Append(c);
            }
            if (h.bytesInSegment > mCapacity) {
                fail(" has wrong mBytesInSegment must be <= " + std::to_string(mCapacity) + " in fact " +
                     std::to_string(h.bytesInSegment) + "\n");
            }
            if (h.part != part) {
                fail(" has wrong mPartNumber must be " + std::to_string(part) + " in fact " + std::to_string(h.part) + "\n");
            }
            if (h.first != b) {
                fail(" has wrong mFirstSegment must be " + std::to_string(b) + " in fact " + std::to_string(h.first) + "\n");
            }
            if (h.previous != previous) {
                fail(" has wrong mPrevSegment must be " + std::to_string(previous) + " in fact " +
                     std::to_string(h.previous) + "\n");
            }
            if (failed) return false;
            previous = c;
            c = h.next;
            ++part;
        }
        return true;
    }

    bool CheckLast(u32 b) {
        SegmentHeader f;
        if (!Read(b, f)) return false;
        const std::string head = "\t\t\t\t\t" + RecordText(b) + " Data first segment: " + std::to_string(b);
        const u32 l = f.last;
        if (l == 0) {
            Put(head + " has zero last segment index.\n");
            return false;
        }
        if (l > mCount) {
            Put(head + " last segment index " + std::to_string(l) + " is bigger than file's last segment index.\n");
            return false;
        }
        SegmentHeader t;
        if (!Read(l, t)) return false;
        if (t.first == b && t.next != 0) {
            Put(head + ". Its last segment " + std::to_string(l) + " actually not last, but points to next " +
                std::to_string(t.next) + ".\n");
            return false;
        }
        if (t.first != b) {
            Put(head + ". Its last segment " + std::to_string(l) + " points to " + std::to_string(t.first) + ".\n");
            return false;
        }
        return true;
    }

    bool CheckDeletedList() {
        const u32 h = mFile.mDeletedHead;
        if (h == 0) return true;
        if (!CheckBounds(h, std::string(), "Deleted")) return false;
        bool ok = true;
        const std::string number = std::to_string(h);
        if (mSeen->Include(h)) {
            Put("\t\t\t\t\tDeleted segment " + number + " already belongs to ANOTHER record.\n");
            ok = false;
        } else {
            mSeen->Append(h);
        }
        SegmentHeader head;
        if (!Read(h, head)) return false;
        if (head.previous != 0) {
            Put("\t\t\t\t\tHead of deleted Segments " + number + " has prev. ref " + std::to_string(head.previous) + ".\n");
            ok = false;
        }
        if (head.first != h) {
            Put("\t\t\t\t\tHead of deleted Segments " + number + " has first ref " + std::to_string(head.first) +
                " instead of " + number + ".\n");
            ok = false;
        }
        if (head.last == 0) {
            Put("\t\t\t\t\tHead of deleted Segments " + number + " has zero last ref .\n");
            ok = false;
        }
        // A list that ends before its named tail would hand freed chains to a wrong segment.
        if (head.next == 0 && head.last != 0 && head.last != h) {
            Put("\t\t\t\t\tDeleted last segment " + number + "but must be " + std::to_string(head.last) + ".\n");
            ok = false;
        }
        u32 expectedPrevious = h;
        u32 d = head.next;
        while (d != 0) {
            if (!CheckBounds(d, std::string(), "Deleted")) return false;
            if (mSeen->Include(d)) {
                Put("\t\t\t\t\tDeleted segment " + std::to_string(d) + " already belongs to ANOTHER record.\n");
                return false;
            }
            mSeen->Append(d);
            SegmentHeader s;
            if (!Read(d, s)) return false;
            if (s.previous != expectedPrevious) {
                Put("\t\t\t\t\tDeleted segment " + std::to_string(d) + " has wrong mPrevSegment must be " +
                    std::to_string(expectedPrevious) + " in fact " + std::to_string(s.previous) + "\n");
                ok = false;
            }
            if (s.next == 0 && d != head.last) {
                Put("\t\t\t\t\tDeleted last segment " + std::to_string(d) + "but must be " + std::to_string(head.last) +
                    ".\n");
                ok = false;
            }
            expectedPrevious = d;
            d = s.next;
        }
        return ok;
    }

    SegmentFile& mFile;
    I_OStream* mStream;
    const SegmentRecordFinder* mOwner;
    u64 mLength = 0;
    u32 mCount = 0;
    u32 mCapacity = 0;
    smart_ptr<BitSet> mSeen;
};

bool SegmentFile::Diagnose(I_OStream* stream, u32 level, const BitSet& records, const SegmentRecordFinder* owner) {
    DiagnoseSection section(stream, static_cast<i32>(level), 4, String(u"SegmentFile:"));
    bool ok = false;
    try {
        LoadHeader();
        Checker checker(*this, stream, level, owner);
        ok = checker.Run(records);
    } catch (const xException& e) {
        if (stream && level >= 4) {
            String text = const_cast<xException&>(e).get_ErrorString();
            stream->put(text.c_str(), static_cast<i32>(text.length()));
        }
    } catch (...) {
        if (stream && level >= 4) stream->put("Segment file - unknown error.\n", -1);
    }
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

}  // namespace brik
