// One bit per record in a logical file, after a header of fixed size.
#pragma once

#include "LogicalFile/LogicalFile.h"
#include "Sets/BitSet.h"

namespace brik {

// Bit n (from 1) is bit (n - 1) mod 8, from the least significant, of byte (n - 1) / 8 of the
// bit area, which starts at the header size. Bit 0 names no bit; searches answer 0 for none.
// A cursor on one bit keeps its byte cached; bytes past the end of the bit area read as 0.
class FileOfBits : public LogicalFile_Imp {
  public:
    FileOfBits(smart_ptr<I_File> file, u16 headerSize);
    ~FileOfBits() override;

    u16 get_HeaderSize() const { return mHeaderSize; }
    // Bytes of the bit area (0 when the file is no longer than its header).
    u64 get_BitAreaLength() const;

    // Moves the cursor to bit n; n = 0 drops the cursor and answers false.
    bool SetPosition(u32 n);
    // Caches byte index of the bit area unless it is cached already.
    void LoadByte(u32 index);
    // Cursor on bit 1.
    void Rewind();

    bool get_Bit(u32 n);
    // Grows the bit area with zero bytes when bit n lies past it.
    void put_Bit(u32 n, bool value);
    // Sets the length to hold exactly n bits (whole bytes); new bytes are all value, except that
    // with value true a last partial byte gets only its low n mod 8 bits.
    void put_BitCount(u32 n, bool value);

    // The next set bit after the cursor (from bit 1 without a cursor), cursor on it; 0 for none.
    u32 FindNext();
    // The nearest set bit before the cursor, cursor on it; 0 for none and the cursor stays.
    u32 FindPrev();
    // The highest set bit, cursor on it; 0 for none (cursor on the last bit) or an empty area.
    u32 FindLast();
    // Rewinds, then the first clear bit of the bit area, cursor on it; 0 when all are set.
    u32 FindFirstClear();
    // The bit area as a set of 8 x area-length bits; null for an empty area.
    smart_ptr<BitSet> ToBitSet();

    // The cached byte follows a change of length.
    void put_Length(u64 length, bool physically = true) override;

    // The cursor's bit number, 0 without a cursor.
    u32 get_Position() const;

  private:
    u64 ByteOffset(u64 index) const { return u64(mHeaderSize) + index; }
    // Byte index of the bit area; 0 past the end.
    u8 ReadAreaByte(u64 index);
    // Reads up to count bytes of the bit area from index into buffer; zeros past the end.
    void ReadAreaBytes(u64 index, u8* buffer, u32 count);
    void CacheByte(u32 index, u8 value, u8 bit);
    // SetPosition with the byte read again from the file.
    void SetFreshPosition(u32 n);
    void ReloadCachedByte();
    // Highest set bit at or below the 0-based bit lastBit, cursor on it; 0 for none (cursor kept).
    u32 SearchDown(u64 lastBit);
    u64 SearchableBytes() const;

    u16 mHeaderSize;
    u8 mCachedByte = 0;
    i32 mCachedIndex = -1;
    u8 mBitIndex = 0;
};

}  // namespace brik
