// Values of any length kept as chains of fixed-size segments, with one list of freed segments.
#pragma once

#include <vector>

#include "LogicalFile/LogicalFile.h"
#include "Sets/BitSet.h"
#include "Strings/String.h"

namespace brik {

struct I_OStream;

// One segment's nine header words, with where the segment lies.
struct SegmentHeader {
    u32 next = 0;
    u32 previous = 0;
    u32 first = 0;
    u32 part = 0;
    u32 bytesInSegment = 0;
    u32 recordLength = 0;       // first segment only
    u32 uncompressedLength = 0; // first segment only; the owner's length of the value
    u32 flags = 0;              // first segment only; bits 16-31 the compressed flag
    u32 last = 0;               // first segment: the chain's last; deleted head: the list's tail
    u64 offset = 0;
    u32 number = 0;
};

// Where a stream reader or writer stands in a record: the current segment and the bytes passed.
struct SegmentCursor {
    u32 segment = 0;
    u32 passed = 0;
};

// What the self-check asks the file's owner: the table record whose reference names a record id
// (a chain's first segment), 0 when none does.
struct SegmentRecordFinder {
    virtual ~SegmentRecordFinder() = default;
    virtual REC_ID FindRecordNaming(u32 recordId) const = 0;
};

class SegmentFile : public LogicalFile_Imp {
  public:
    static constexpr u32 kHeaderArea = 1024;
    static constexpr u32 kFileHeaderSize = 32;
    static constexpr u32 kSegmentHeaderSize = 36;
    static constexpr u32 kCompressedFlag = 0x10000;

    // segmentSize: header included, written into a new file by Create; ownerName names the file
    // in error texts.
    SegmentFile(smart_ptr<I_File> file, u32 segmentSize, const String& ownerName);
    ~SegmentFile() override;

    // A new file of exactly the 1024-byte header area.
    void Create() override;
    bool get_IsEmpty() const override;

    // Reads the file header once; every operation below calls it first.
    void LoadHeader();
    void WriteFileHeader();

    u32 get_SegmentSize();
    // Data bytes per segment (segment size - 36).
    u32 get_Capacity();
    u32 get_SegmentCount();
    u32 get_DeletedHead();
    const String& get_OwnerName() const { return mOwnerName; }

    u64 get_SegmentOffset(u32 n);
    void ReadSegmentHeader(u32 n, SegmentHeader& header);
    void WriteSegmentHeader(const SegmentHeader& header);

    // A segment from the deleted list or past the file's end; with first it follows previous in
    // that chain (previous's next is set and written). The new header is not written.
    SegmentHeader AllocateSegment(u32 first, u32 previous, SegmentHeader* previousHeader);
    // Appends the chain from segment to the deleted list; set, when given, gets its segments.
    void FreeChain(u32 segment, BitSet* set = nullptr);

    // Stores length bytes as a record and answers its id. A rewrite (id not 0) writes a new
    // chain and frees the old one only after that, so a failed rewrite leaves the old value
    // as it was; the caller keeps the answered id.
    u32 WriteRecord(const char* data, u32 length, u32 id);
    void ReadRecord(char* buffer, u32 length, u32 id);
    void WriteRecord_SerialAccess(const char* data, u32 length, u32 offset, SegmentCursor& cursor);
    void ReadRecord_SerialAccess(char* buffer, u32 length, u32 offset, SegmentCursor& cursor);
    // Frees the record's chain; ids that name no stored record are left alone.
    void DeleteRecord(u32 id);
    // Back to the bare header area; every record is gone.
    void MakeEmpty();
    // Gives deleted segments at the file's end back to the file system.
    void CutDeletedTail();

    u32 get_RecordLength(u32 id);
    u32 get_FirstSegment(u32 segment);
    u32 get_UncompressedLength(u32 segment);
    void put_UncompressedLength(u32 segment, u32 length);
    bool get_IsCompressed(u32 segment);
    void put_IsCompressed(u32 segment, bool compressed);
    // The segment of the chain from segment that holds byte position (counted from segment).
    SegmentHeader FindSegmentAt(u32 segment, u32 position);
    // Every segment after the first of each record's chain, in a set as large as records.
    smart_ptr<BitSet> CollectRecordSegments(const BitSet& records);
    // Every segment of the deleted list, in a set of count bits.
    smart_ptr<BitSet> get_DeletedSegments();

    // Self-check of the file against the records in use (their first segments). owner, when
    // given, names the table records in the report. Never throws.
    bool Diagnose(I_OStream* stream, u32 level, const BitSet& records, const SegmentRecordFinder* owner);

  private:
    class Checker;

    // Writes the file header with a new deleted head; memory follows only once it is written.
    void SetDeletedHead(u32 head);
    u32 FirstOfChain(u32 segment, SegmentHeader& first);
    // Whether the segment begins a stored record (neither a later part nor a freed segment).
    bool IsRecordStart(const SegmentHeader& header);
    bool IsInDeletedList(u32 segment, u32 count);
    void WriteZeros(u64 offset, u32 count);
    // Writes a whole new chain; segments taken are listed as they come.
    u32 WriteNewChain(const char* data, u32 length, u32 uncompressedLength, u32 flags,
                      std::vector<u32>& taken);
    // Best effort after a failed write: relinks and frees what was taken, trims a torn tail.
    void ReleaseTaken(const std::vector<u32>& taken) noexcept;
    // Positions a stream access: the segment holding offset and the position inside it.
    SegmentHeader Seek(const SegmentCursor& cursor, u32 offset, u32& inside);
    [[noreturn]] void ThrowEndOfFile(const char* function, u32 line) const;

    bool mHeaderLoaded = false;
    u32 mSegmentSize = 0;
    u32 mDeletedHead = 0;
    char mReserved[24] = {};
    u32 mConfiguredSegmentSize;
    String mOwnerName;
};

}  // namespace brik
