#include "Indexes/SortMaps/SM_Imp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_IndexIterator.h"
#include "Sets/ArraySet.h"
#include "System/SystemUtils.h"

namespace brik {

namespace {

// Larger key files are read and written in slices: one call takes a u32 byte count.
constexpr u64 kMaxWrite = 1u << 30;

}  // namespace

void ThrowNotCreated() { throw xInternalError(ERR_INTERNAL_ERROR, "Sort map used before it was created"); }

// ---------------------------------------------------------------- SM_Imp

void SM_Imp::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular sort-map");
}

void SM_Imp::CheckRecID(REC_ID recID) const {
    if (recID == 0 || recID > mCount) throw xInternalError(ERR_INTERNAL_ERROR, "Record id outside the sort map");
}

smart_ptr<ArraySet> SM_Imp::MakeRankOrderSet() {
    // Room for every record: with distinct keys 1..count the last rank is count.
    std::vector<REC_ID> byRank(mCount, 0);
    for (REC_ID r = 1; r <= mCount && r != 0; ++r) {
        const u32 key = GetKey(r);
        if (key != 0 && key <= mCount) byRank[key - 1] = r;
    }
    smart_ptr<ArraySet> set(new ArraySet(mCount));
    for (REC_ID r : byRank)
        if (r != 0) set->Append(r);
    return set;
}

bool SM_Imp::CopyKey(REC_ID toRecID, bool skip, REC_ID fromRecID) {
    if (skip || fromRecID == 0) return false;
    PutKey(toRecID, GetKey(fromRecID));
    return true;
}

// ---------------------------------------------------------------- SM_OnFile

SM_OnFile::SM_OnFile(smart_ptr<I_File> file, u32 count, u32 itemSize) : SM_Imp(count, itemSize) {
    if (file) mFile = smart_ptr<LogicalFile_Imp>(MakeLogicalFileOnRAM(std::move(file)));
}

SM_OnFile::~SM_OnFile() {
    IgnoreErrors("closing a sort map's file", [&] { if (mFile && mFile->get_IsOpen()) mFile->Close(); });
}

LogicalFile_Imp& SM_OnFile::File() const {
    if (!mFile) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Sort-map without a file");
    return *mFile;
}

bool SM_OnFile::get_Exists() const { return mFile && mFile->get_Exists(); }
bool SM_OnFile::get_IsOpen() const { return mFile && mFile->get_IsOpen(); }

bool SM_OnFile::get_IsReadOnly() const {
    if (!mFile) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-initted sort-map");
    return mFile->get_IsReadOnly();
}

u64 SM_OnFile::get_Size() const { return mFile ? mFile->get_Size() : 0; }

void SM_OnFile::Create() {
    LogicalFile_Imp& file = File();
    file.Create();
    const u64 bytes = static_cast<u64>(mCount) * mItemSize;
    file.put_Length(bytes);
    file.FillBy(0, bytes, 0);
}

void SM_OnFile::Open() {
    LogicalFile_Imp& file = File();
    file.Open();
    mCount = static_cast<u32>(file.get_Length() / mItemSize);
}

void SM_OnFile::Close() { File().Close(); }
void SM_OnFile::Flush() { File().Flush(); }
void SM_OnFile::ThrowOut() { File().ThrowOut(); }

u32 SM_OnFile::GetKey(REC_ID recID) {
    CheckRecID(recID);
    LogicalFile_Imp& file = File();
    const u64 at = static_cast<u64>(recID - 1) * mItemSize;
    switch (mItemSize) {
        case 1: return file.Read_uchar(at);
        case 2: return file.Read_ushort(at);
        default: return file.Read_ulong(at);
    }
}

void SM_OnFile::PutKey(REC_ID recID, u32 key) {
    CheckRecID(recID);
    LogicalFile_Imp& file = File();
    const u64 at = static_cast<u64>(recID - 1) * mItemSize;
    switch (mItemSize) {
        case 1: file.Write_uchar(at, static_cast<u8>(key)); break;
        case 2: file.Write_ushort(at, static_cast<u16>(key)); break;
        default: file.Write_ulong(at, key); break;
    }
}

bool SM_OnFile::CanLoadToRam(u32 count) {
    if (!mFile || !mFile->get_IsOpen()) return false;
    return mFile->get_Length() <= getTotalSystemMemory() / 10 && count > mCount / 4;
}

namespace {

void SwapItems(u8* data, u64 bytes, u32 itemSize) {
    if (itemSize < 2) return;
    for (u64 at = 0; at + itemSize <= bytes; at += itemSize) std::reverse(data + at, data + at + itemSize);
}

}  // namespace

LoadFileToRamBufferResult SM_OnFile::LoadToRam() {
    LoadFileToRamBufferResult result;
    result.isUnsigned = true;
    result.itemSize = mItemSize;
    LogicalFile_Imp& file = File();
    const u64 bytes = std::min<u64>(file.get_Length(), static_cast<u64>(mCount) * mItemSize);
    std::unique_ptr<u8[]> data(new u8[bytes ? bytes : 1]);
    for (u64 at = 0; at < bytes;) {
        const u32 span = static_cast<u32>(std::min<u64>(bytes - at, kMaxWrite));
        const u32 got = file.Read(reinterpret_cast<char*>(data.get() + at), at, span);
        if (got != span) throw xInternalError(ERR_INTERNAL_ERROR, "Sort-map file shorter than its keys");
        at += span;
    }
    // Keys are kept in the file's byte order.
    if (file.get_NeedByteSwap()) SwapItems(data.get(), bytes, mItemSize);
    result.data = std::move(data);
    result.size = bytes;
    return result;
}

bool SM_OnFile::CanFillInRam(u32 count) { return static_cast<u64>(count) * 4 <= getTotalSystemMemory() / 10; }

void SM_OnFile::WriteAllKeys(const u32* keys, u32 count) {
    LogicalFile_Imp& file = File();
    if (count > mCount) count = mCount;
    const u64 bytes = static_cast<u64>(count) * mItemSize;
    std::unique_ptr<u8[]> data(new u8[bytes ? bytes : 1]);
    for (u32 i = 0; i < count; ++i) {
        switch (mItemSize) {
            case 1: data[i] = static_cast<u8>(keys[i]); break;
            case 2: {
                const u16 v = static_cast<u16>(keys[i]);
                std::memcpy(data.get() + 2ull * i, &v, 2);
                break;
            }
            default: std::memcpy(data.get() + 4ull * i, &keys[i], 4); break;
        }
    }
    if (file.get_NeedByteSwap()) SwapItems(data.get(), bytes, mItemSize);
    for (u64 at = 0; at < bytes;) {
        const u32 span = static_cast<u32>(std::min<u64>(bytes - at, kMaxWrite));
        file.Write(reinterpret_cast<const char*>(data.get() + at), at, span);
        at += span;
    }
}

// ---------------------------------------------------------------- searches

u32 FindFirstNotBelow(u32 a, const u32* items, u32 n) {
    u32 low = 0;
    u32 high = n;
    while (low < high) {
        const u32 mid = low + (high - low) / 2;
        if (items[mid] < a)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

u32 FindFirstNotAbove(u32 a, const u32* items, u32 n) {
    u32 low = 0;
    u32 high = n;
    while (low < high) {
        const u32 mid = low + (high - low) / 2;
        if (items[mid] > a)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// ---------------------------------------------------------------- fill from an index

void FillSortMapFromIndex(I_Index* index, I_SM* map) {
    if (!index || !map) return;
    const u32 n = map->get_Count();
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    std::vector<u32> keys;
    const bool inRam = map->CanFillInRam(n);
    if (inRam) keys.assign(n, 0);
    u32 ordinal = 0;
    bool valueStarts = true;
    for (REC_ID r = it->First(); r != 0; r = it->Next(&valueStarts)) {
        if (valueStarts || ordinal == 0) ++ordinal;
        valueStarts = false;
        if (r > n) continue;  // a record beyond the map has no key to receive
        if (inRam)
            keys[r - 1] = ordinal;
        else
            map->PutKey(r, ordinal);
    }
    if (inRam) map->WriteAllKeys(keys.data(), n);
}

}  // namespace brik
