#include "Indexes/SortMaps/SM_OnFieldFile.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "LogicalFile/LogicalFile.h"
#include "Interfaces/I_FieldEx.h"
#include "Interfaces/I_FldStorage.h"
#include "System/SystemUtils.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr u64 kMaxRead = 1u << 30;

I_FldStorage* StorageOf(I_FieldEx* field) {
    return field ? field->get_FldStorage() : nullptr;
}

void SwapFieldItems(u8* data, u64 bytes, u32 width) {
    if (width < 2) return;
    for (u64 at = 0; at + width <= bytes; at += width) std::reverse(data + at, data + at + width);
}

}  // namespace

u32 FieldFileWidth(u32 valueType) {
    switch (valueType) {
        case kTypeByte: return 1;
        case kTypeShort:
        case kTypeUShort: return 2;
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeDate:
        case kTypeTime:
        case kTypeRecID:
        case kTypeObjectPtr: return 4;
        default: return 0;
    }
}

bool FieldFileIsUnsigned(u32 valueType) {
    switch (valueType) {
        case kTypeByte:
        case kTypeUShort:
        case kTypeUMedium:
        case kTypeULong:
        case kTypeULLong:
        case kTypeTime: return true;
        default: return false;
    }
}

SM_OnFieldFile::SM_OnFieldFile(I_FieldEx* field, u32 count) : SM_Imp(count, 4), mField(field) {
    smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
    if (value) {
        mScratch = value->Clone(false);
        mIsUnsigned = FieldFileIsUnsigned(value->get_Type());
        const u32 width = FieldFileWidth(value->get_Type());
        if (width) mItemSize = width;
    }
    mBoundToField = 1;
}

bool SM_OnFieldFile::get_Exists() const {
    I_FldStorage* storage = StorageOf(mField);
    return storage && storage->get_Exists();
}

bool SM_OnFieldFile::get_IsOpen() const {
    I_FldStorage* storage = StorageOf(mField);
    return storage && storage->get_IsOpen();
}

bool SM_OnFieldFile::get_IsReadOnly() const {
    I_FldStorage* storage = StorageOf(mField);
    if (!storage) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-initted sort-map");
    return storage->get_IsReadOnly();
}


u32 SM_OnFieldFile::GetKey(REC_ID recID) {
    CheckRecID(recID);
    if (!mField || !mScratch) ThrowNotCreated();
    mField->ReadValue(recID, mScratch.get());
    if (mScratch->get_IsNull()) return 0;
    if (mIsUnsigned) return mScratch->get_ULong();
    return static_cast<u32>(static_cast<i64>(mScratch->get_Long()) + 0x80000000ll);
}

bool SM_OnFieldFile::CanLoadToRam(u32 count) {
    if (!mField || !mScratch || mField->get_Nullable()) return false;
    I_FldStorage* storage = StorageOf(mField);
    if (!storage || !storage->get_Exists()) return false;
    const u32 width = FieldFileWidth(mScratch->get_Type());
    // A widened slot (an encrypted field) holds no plain values.
    if (width == 0 || storage->get_SlotSize() != width) return false;
    LogicalFile_Imp* file = storage->get_ValueFile();
    if (!file || !file->get_IsOpen() || mField->get_IsEncrypted()) return false;
    const u64 e = file->get_Length();
    return e <= getTotalSystemMemory() / 20 && count > e / width / 4;
}

LoadFileToRamBufferResult SM_OnFieldFile::LoadToRam() {
    LoadFileToRamBufferResult result;
    result.isUnsigned = mIsUnsigned;
    result.itemSize = mScratch ? std::max<u32>(FieldFileWidth(mScratch->get_Type()), 1u) : 4;
    I_FldStorage* storage = StorageOf(mField);
    LogicalFile_Imp* file = storage ? storage->get_ValueFile() : nullptr;
    if (!file) return result;
    try {
        const u64 bytes = std::min<u64>(file->get_Length(), static_cast<u64>(mCount) * result.itemSize);
        const u64 room = (bytes + 3) / 4 * 4;
        std::unique_ptr<u8[]> data(new u8[room ? room : 4]());
        for (u64 at = 0; at < bytes;) {
            const u32 span = static_cast<u32>(std::min<u64>(bytes - at, kMaxRead));
            if (file->Read(reinterpret_cast<char*>(data.get() + at), at, span) != span) return result;
            at += span;
        }
        if (file->get_NeedByteSwap()) SwapFieldItems(data.get(), bytes, result.itemSize);
        result.data = std::move(data);
        result.size = bytes;
    } catch (const xException&) {
        result.data.reset();
        result.size = 0;
    }
    return result;
}

}  // namespace brik
