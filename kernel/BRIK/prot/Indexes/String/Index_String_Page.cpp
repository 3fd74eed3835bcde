#include "Indexes/String/Index_String_Page.h"

#include <algorithm>
#include <cstring>

#include "Base/Invariant.h"
#include "Codecs/VarInt.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/Core/Index_Imp.h"
#include "Indexes/String/Index_String.h"
#include "Indexes/Pages/PageBytes.h"
#include "Streams/I_Stream.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

using page_bytes::Get16;
using page_bytes::Get32;
using page_bytes::Put16;
using page_bytes::Put32;



}  // namespace

u32 ReadStringEntryLength(const u8* p, bool varLength, u32* length) {
    if (varLength && p[0] >= 0x80) return GetVarInt32_(p, length);
    *length = p[0];
    return 1;
}

Index_String_Page::Index_String_Page(Index_Imp* index)
    : Index_NotUnique_Page(index), mVarLength(index->get_ValueTemplate()->get_Category() == vcBinary),
      mString(dynamic_cast<Index_String*>(index)) {
    // The largest index form of a value: a length byte and 255 bytes.
    mValueSize = static_cast<u16>(Value_string::kMaxIndexBytes);
    mEntrySize = static_cast<u16>(mValueSize + 4);
    mOffsets.reserve(kOffsetCapacity + 1);
}

u32 Index_String_Page::ValueBytesAt(const u8* p) const {
    u32 length = 0;
    const u32 prefix = ReadStringEntryLength(p, mVarLength, &length);
    return prefix + length;
}

void Index_String_Page::RebuildOffsets() const {
    mOffsets.clear();
    mOffsets.push_back(0);
    mOffsetsValid = true;
    if (!mBody) return;
    const u32 n = Get16(mBody);
    const u32 limit = mPageSize - kHeaderSize;
    if (n > kOffsetCapacity) {
        mOffsetsValid = false;
        mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
    }
    u32 off = 0;
    for (u32 i = 0; i < n; ++i) {
        // The length prefix itself must lie on the page (a varint takes at most 5 bytes).
        if (off + 5 > limit) {
            mOffsetsValid = false;
            mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
        }
        const u64 next = u64{off} + ValueBytesAt(mBody + kHeaderSize + off) + 4;
        if (next > limit) {
            mOffsetsValid = false;
            mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
        }
        off = static_cast<u32>(next);
        mOffsets.push_back(off);
    }
}

u8* Index_String_Page::Entry(u32 i) const {
    if (!mOffsetsValid) RebuildOffsets();
    ZINVARIANT(i < mOffsets.size(), "1: string page entry within the offset array");
    return mBody + kHeaderSize + mOffsets[i];
}

u16 Index_String_Page::EntriesSize() const {
    if (!mBody) return 0;
    if (!mOffsetsValid) RebuildOffsets();
    return static_cast<u16>(mOffsets.back());
}

u32 Index_String_Page::IndexSizeOf(const IndexLocator& locator) const {
    const I_Value* v = locator.IndexValue ? locator.IndexValue.get() : locator.Value;
    return v->get_ByteLengthForIndex();
}

u32 Index_String_Page::NewEntryBytes(const IndexLocator& locator) const { return IndexSizeOf(locator) + 4; }

void Index_String_Page::put_ValuesCount(u16 count) {
    Index_NotUnique_Page::put_ValuesCount(count);
    mOffsetsValid = false;
}

void Index_String_Page::AttachData(u8* data, bool reparse) {
    Index_NotUnique_Page::AttachData(data, reparse);
    mOffsetsValid = false;
}

void Index_String_Page::EnsureIndexValue(IndexLocator& locator) const {
    if (!locator.ForInsert || locator.IndexValue || !locator.Value) return;
    if (mString && mString->get_Converter()) locator.IndexValue = mString->MakeIndexValue(locator.Value);
}

int Index_String_Page::CompareEntry(const IndexLocator& locator, u32 i, u32 prefixLength) const {
    if (!mString || !mString->get_Converter())
        return Index_NotUnique_Page::CompareEntry(locator, i, prefixLength);
    return mIndex->get_ValueTemplate()->CompareToIndexValue(locator.Value, Entry(i), prefixLength, Swap());
}

u16 Index_String_Page::InsertSize(IndexLocator& locator) {
    EnsureIndexValue(locator);
    if (mFound || IsBigPage()) return 4;
    return static_cast<u16>(IndexSizeOf(locator) + 8);
}

bool Index_String_Page::LocateInPage(IndexLocator& locator) {
    EnsureIndexValue(locator);
    if (locator.PrefixLength != 0 && locator.PrefixUpper && mBody && !IsBigPage()) return LocateUpper(locator);
    return Index_NotUnique_Page::LocateInPage(locator);
}

bool Index_String_Page::LocateUpper(IndexLocator& locator) {
    mCurrent = 0;
    mFound = false;
    const u32 n = get_ValuesCount();
    if (n == 0) return false;
    u32 lo = 0;
    u32 hi = n;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        if (CompareEntry(locator, mid, locator.PrefixLength) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    mCurrent = static_cast<u16>(lo);
    if (lo < n) mFound = CompareEntry(locator, lo, locator.PrefixLength) == 0;
    return mFound;
}

bool Index_String_Page::DiagnoseSelf(I_OStream* stream, u32 level) {
    bool entriesBad = false;
    try {
        RebuildOffsets();
        entriesBad = u32{EntriesSize()} + kHeaderSize + 4u * get_RecIDsCount() > mPageSize;
    } catch (xException&) {
        entriesBad = true;
    }
    if (entriesBad) {
        if (stream && level > 2) stream->put("Entries run past the page. ", -1);
        return false;
    }
    return Index_NotUnique_Page::DiagnoseSelf(stream, level);
}

// ---------------------------------------------------------------- byte swapper

Index_String_Page_ByteSwapper::Index_String_Page_ByteSwapper(const I_Value* key, u32 pageSize)
    : Index_NotUnique_Page_ByteSwapper(key, pageSize), mVarLength(key->get_Category() == vcBinary),
      mPageSize(pageSize) {}

void Index_String_Page_ByteSwapper::SwapPage(u8* data, bool toNative) const {
    u16 vc = Get16(data);
    u16 rc = Get16(data + 2);
    if (toNative) {
        vc = __builtin_bswap16(vc);
        rc = __builtin_bswap16(rc);
    }
    Put16(data, __builtin_bswap16(Get16(data)));
    Put16(data + 2, __builtin_bswap16(Get16(data + 2)));
    // A damaged entry must not lead the conversion outside the page.
    const u32 limit = mPageSize - Index_String_Page::kHeaderSize;
    u32 off = 0;
    for (u32 i = 0; i < vc && off + 5 <= limit; ++i) {
        u8* p = data + Index_String_Page::kHeaderSize + off;
        u32 length = 0;
        const u32 prefix = ReadStringEntryLength(p, mVarLength, &length);
        const u64 countAt = u64{off} + prefix + length;
        if (countAt + 4 > limit) break;
        u8* count = data + Index_String_Page::kHeaderSize + countAt;
        Put32(count, __builtin_bswap32(Get32(count)));
        off = static_cast<u32>(countAt + 4);
    }
    const u32 ids = std::min<u32>(rc, limit / 4);
    for (u32 k = 0; k < ids; ++k) {
        u8* id = data + mPageSize - 4 - 4 * k;
        Put32(id, __builtin_bswap32(Get32(id)));
    }
}

void Index_String_Page_ByteSwapper::SwapFromNative(const LockedPage& page) {
    if (page.bytes) SwapPage(reinterpret_cast<u8*>(page.bytes), false);
}

void Index_String_Page_ByteSwapper::SwapToNative(const LockedPage& page, Cache*) {
    if (page.bytes) SwapPage(reinterpret_cast<u8*>(page.bytes), true);
}

}  // namespace brik
