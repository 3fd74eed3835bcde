#include "FileOfBits/FileOfBits.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

constexpr u32 kScanChunk = 4096;
// Bit numbers are u32: the searches stop before the byte whose last bit would be 2^32.
constexpr u64 kMaxAreaBytes = (u64(1) << 29) - 1;

inline u8 Mask(u32 bit) { return static_cast<u8>(1u << bit); }

// Lowest set bit at or above from, highest at or below to; 8 for none.
inline u32 LowestSetFrom(u8 v, u32 from) {
    const u32 m = static_cast<u32>(v) & (0xFFu << from);
    return m ? static_cast<u32>(__builtin_ctz(m)) : 8;
}
inline u32 HighestSetTo(u8 v, u32 to) {
    const u32 m = static_cast<u32>(v) & (0xFFu >> (7 - to));
    return m ? 31u - static_cast<u32>(__builtin_clz(m)) : 8;
}

}  // namespace

FileOfBits::FileOfBits(smart_ptr<I_File> file, u16 headerSize)
    : LogicalFile_Imp(std::move(file), 1), mHeaderSize(headerSize) {}

FileOfBits::~FileOfBits() = default;

u64 FileOfBits::get_BitAreaLength() const {
    const u64 length = get_Length();
    return length > mHeaderSize ? length - mHeaderSize : 0;
}

u32 FileOfBits::get_Position() const {
    return mCachedIndex < 0 ? 0 : static_cast<u32>(mCachedIndex) * 8 + mBitIndex + 1;
}

// ---------------------------------------------------------------- bytes

void FileOfBits::ReadAreaBytes(u64 index, u8* buffer, u32 count) {
    std::memset(buffer, 0, count);
    const u64 area = get_BitAreaLength();
    if (index >= area) return;
    const u32 n = static_cast<u32>(std::min<u64>(count, area - index));
    Read(reinterpret_cast<char*>(buffer), ByteOffset(index), n);
}

u8 FileOfBits::ReadAreaByte(u64 index) {
    u8 v = 0;
    ReadAreaBytes(index, &v, 1);
    return v;
}

void FileOfBits::CacheByte(u32 index, u8 value, u8 bit) {
    mCachedIndex = static_cast<i32>(index);
    mCachedByte = value;
    mBitIndex = bit;
}

void FileOfBits::LoadByte(u32 index) {
    if (mCachedIndex >= 0 && static_cast<u32>(mCachedIndex) == index) return;
    mCachedByte = ReadAreaByte(index);
    mCachedIndex = static_cast<i32>(index);
}

void FileOfBits::ReloadCachedByte() {
    if (mCachedIndex >= 0) mCachedByte = ReadAreaByte(static_cast<u32>(mCachedIndex));
}

// ---------------------------------------------------------------- cursor

bool FileOfBits::SetPosition(u32 n) {
    if (n == 0) {
        // Without a byte index the cached byte would pass for that byte's contents later.
        mCachedByte = 0;
        mCachedIndex = -1;
        mBitIndex = 0;
        return false;
    }
    LoadByte((n - 1) / 8);
    mBitIndex = static_cast<u8>((n - 1) % 8);
    return true;
}

void FileOfBits::SetFreshPosition(u32 n) {
    // The logical file's own writes may have changed the byte since it was cached; writing the
    // cached copy back would undo them.
    mCachedIndex = -1;
    SetPosition(n);
}

void FileOfBits::Rewind() {
    if (mCachedIndex != 0) {
        mCachedIndex = -1;
        LoadByte(0);
    }
    mBitIndex = 0;
}

bool FileOfBits::get_Bit(u32 n) {
    if (n == 0 || u64(n - 1) / 8 >= get_BitAreaLength()) return false;
    SetFreshPosition(n);
    return (mCachedByte & Mask(mBitIndex)) != 0;
}

void FileOfBits::put_Bit(u32 n, bool value) {
    if (n == 0) return;
    const u32 index = (n - 1) / 8;
    const u64 wanted = ByteOffset(u64(index) + 1);
    const u64 length = get_Length();
    if (length < wanted) FillBy(length, wanted - length, 0);
    SetFreshPosition(n);
    const u8 mask = Mask(mBitIndex);
    mCachedByte = value ? static_cast<u8>(mCachedByte | mask) : static_cast<u8>(mCachedByte & ~mask);
    Write_uchar(ByteOffset(index), mCachedByte);
}

void FileOfBits::put_BitCount(u32 n, bool value) {
    const u64 wanted = n == 0 ? mHeaderSize : ByteOffset(u64((n - 1) / 8) + 1);
    const u64 length = get_Length();
    if (wanted == length) return;
    if (wanted < length) {
        put_Length(wanted, true);
        return;
    }
    if (!value) {
        FillBy(length, wanted - length, 0);
    } else if (n % 8 != 0) {
        FillBy(length, wanted - length - 1, 1);
        Write_char(wanted - 1, static_cast<i8>((1u << (n % 8)) - 1));
    } else {
        FillBy(length, wanted - length, 1);
    }
    ReloadCachedByte();
}

void FileOfBits::put_Length(u64 length, bool physically) {
    LogicalFile_Imp::put_Length(length, physically);
    ReloadCachedByte();
}

// ---------------------------------------------------------------- searches

u32 FileOfBits::FindNext() {
    const u64 area = SearchableBytes();
    const u64 start = get_Position();  // 0-based index of the first bit to look at
    if (start / 8 >= area) return 0;
    std::vector<u8> chunk(kScanChunk);
    u32 from = static_cast<u32>(start % 8);
    for (u64 base = start / 8; base < area; base += kScanChunk) {
        const u32 n = static_cast<u32>(std::min<u64>(kScanChunk, area - base));
        ReadAreaBytes(base, chunk.data(), n);
        for (u32 i = 0; i < n; ++i, from = 0) {
            const u32 bit = LowestSetFrom(chunk[i], from);
            if (bit < 8) {
                const u64 index = base + i;
                CacheByte(static_cast<u32>(index), chunk[i], static_cast<u8>(bit));
                return static_cast<u32>(index * 8 + bit + 1);
            }
        }
    }
    return 0;
}

u32 FileOfBits::SearchDown(u64 lastBit) {
    std::vector<u8> chunk(kScanChunk);
    u64 end = lastBit / 8 + 1;  // bytes [0, end) are searched, downward
    u32 to = static_cast<u32>(lastBit % 8);
    while (end > 0) {
        const u64 base = end > kScanChunk ? end - kScanChunk : 0;
        const u32 n = static_cast<u32>(end - base);
        ReadAreaBytes(base, chunk.data(), n);
        for (u32 i = n; i-- > 0; to = 7) {
            const u32 bit = HighestSetTo(chunk[i], to);
            if (bit < 8) {
                const u64 index = base + i;
                CacheByte(static_cast<u32>(index), chunk[i], static_cast<u8>(bit));
                return static_cast<u32>(index * 8 + bit + 1);
            }
        }
        end = base;
    }
    return 0;
}

u32 FileOfBits::FindPrev() {
    const u32 position = get_Position();
    if (position <= 1) return 0;
    return SearchDown(u64(position) - 2);
}

u32 FileOfBits::FindLast() {
    const u64 area = SearchableBytes();
    if (area == 0) return 0;
    LoadByte(static_cast<u32>(area - 1));
    const u32 found = SearchDown(area * 8 - 1);
    if (found == 0) SetPosition(static_cast<u32>(area * 8));
    return found;
}

u32 FileOfBits::FindFirstClear() {
    Rewind();
    const u64 area = SearchableBytes();
    std::vector<u8> chunk(kScanChunk);
    for (u64 base = 0; base < area; base += kScanChunk) {
        const u32 n = static_cast<u32>(std::min<u64>(kScanChunk, area - base));
        ReadAreaBytes(base, chunk.data(), n);
        for (u32 i = 0; i < n; ++i) {
            if (chunk[i] == 0xFF) continue;
            const u32 bit = LowestSetFrom(static_cast<u8>(~chunk[i]), 0);
            const u64 index = base + i;
            CacheByte(static_cast<u32>(index), chunk[i], static_cast<u8>(bit));
            return static_cast<u32>(index * 8 + bit + 1);
        }
    }
    return 0;
}

smart_ptr<BitSet> FileOfBits::ToBitSet() {
    const u64 area = SearchableBytes();
    if (area == 0) return nullptr;
    smart_ptr<BitSet> set(new BitSet(static_cast<u32>(area * 8)));
    const u32 n = static_cast<u32>(std::min<u64>(set->get_BytesInArray(), area));
    ReadAreaBytes(0, set->get_ArrayPtr(), n);
    set->RefreshCount_1();
    return set;
}

u64 FileOfBits::SearchableBytes() const { return std::min<u64>(get_BitAreaLength(), kMaxAreaBytes); }

}  // namespace brik
