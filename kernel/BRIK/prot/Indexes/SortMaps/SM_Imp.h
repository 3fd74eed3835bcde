// Sort maps kept in memory (1, 2 or 4 bytes a record) or in a logical file, the searches over sorted
// key arrays, and the fill of a map with the ordinals of an index.
#pragma once

#include <memory>

#include "Base/I_Unknown.h"
#include "Indexes/SortMaps/I_SM.h"
#include "LogicalFile/LogicalFile.h"

namespace brik {

struct I_Index;
struct I_FieldEx;
struct I_Table;

// Raises for a map used before Create.
[[noreturn]] void ThrowNotCreated();

// What every map shares: its count, the bound-to-field flag and the item size.
class SM_Imp : public I_SM {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SM_Imp)
    BRIK_INTERFACE(I_SM, iid::I_SM)
    BRIK_INTERFACE(I_Storage, iid::I_Storage)
    BRIK_INTERFACE_TABLE_END()

  public:
    SM_Imp(u32 count, u32 itemSize) : mCount(count), mItemSize(itemSize) {}
    ~SM_Imp() override = default;
    SM_Imp(const SM_Imp&) = delete;
    SM_Imp& operator=(const SM_Imp&) = delete;

    // Every kind refuses a read-only switch.
    void put_IsReadOnly(bool readOnly) override;

    u32 get_Count() const override { return mCount; }
    bool get_Reserved() const override { return false; }
    u32 get_ItemSize() const override { return mItemSize; }
    bool get_HoldsOrdinals() const override { return true; }
    smart_ptr<ArraySet> MakeRankOrderSet() override;
    bool CopyKey(REC_ID toRecID, bool skip, REC_ID fromRecID) override;

  protected:
    // Raises on a record outside 1..count.
    void CheckRecID(REC_ID recID) const;

    u32 mCount;
    u32 mBoundToField = 0;
    u32 mItemSize;
};

// Keys in a zero-filled memory array; key of record r at index r - 1.
class SM_OnArray : public SM_Imp {
  public:
    using SM_Imp::SM_Imp;

    bool get_IsReadOnly() const override { return false; }
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    bool CanLoadToRam(u32) override { return false; }
    LoadFileToRamBufferResult LoadToRam() override { return {}; }
    bool CanFillInRam(u32) override { return false; }
};

template <class T>
class SM_OnArray_T final : public SM_OnArray {
  public:
    explicit SM_OnArray_T(u32 count) : SM_OnArray(count, static_cast<u32>(sizeof(T))) {}

    bool get_Exists() const override { return mKeys != nullptr; }
    bool get_IsOpen() const override { return mKeys != nullptr; }
    u64 get_Size() const override { return static_cast<u64>(mCount) * sizeof(T); }
    void Create() override { mKeys = std::make_unique<T[]>(mCount); }
    void ThrowOut() override { mKeys.reset(); }

    u32 GetKey(REC_ID recID) override {
        CheckArray(recID);
        return mKeys[recID - 1];
    }
    void PutKey(REC_ID recID, u32 key) override {
        CheckArray(recID);
        mKeys[recID - 1] = static_cast<T>(key);
    }
    void WriteAllKeys(const u32* keys, u32 count) override {
        if (count > mCount) count = mCount;
        if (count && !mKeys) ThrowNotCreated();
        for (u32 i = 0; i < count; ++i) mKeys[i] = static_cast<T>(keys[i]);
    }

  private:
    void CheckArray(REC_ID recID) const {
        if (!mKeys) ThrowNotCreated();
        CheckRecID(recID);
    }

    std::unique_ptr<T[]> mKeys;
};

// Keys in a logical file, key of record r at byte (r - 1) x item size. Until table storage makes the
// maps' own files, the map takes any file it is given.
class SM_OnFile : public SM_Imp {
  public:
    // file may be null: such a map exists nowhere.
    SM_OnFile(smart_ptr<I_File> file, u32 count, u32 itemSize);
    // Closes an open file; errors are ignored.
    ~SM_OnFile() override;

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    u64 get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    u32 GetKey(REC_ID recID) override;
    void PutKey(REC_ID recID, u32 key) override;
    bool CanLoadToRam(u32 count) override;
    LoadFileToRamBufferResult LoadToRam() override;
    bool CanFillInRam(u32 count) override;
    void WriteAllKeys(const u32* keys, u32 count) override;

  private:
    LogicalFile_Imp& File() const;

    smart_ptr<LogicalFile_Imp> mFile;
};

class SM_OnFile_1 final : public SM_OnFile {
  public:
    SM_OnFile_1(smart_ptr<I_File> file, u32 count) : SM_OnFile(std::move(file), count, 1) {}
};
class SM_OnFile_2 final : public SM_OnFile {
  public:
    SM_OnFile_2(smart_ptr<I_File> file, u32 count) : SM_OnFile(std::move(file), count, 2) {}
};
class SM_OnFile_4 final : public SM_OnFile {
  public:
    SM_OnFile_4(smart_ptr<I_File> file, u32 count) : SM_OnFile(std::move(file), count, 4) {}
};

// For items ascending: the 0-based position of the first item >= a; n when every item is below a.
u32 FindFirstNotBelow(u32 a, const u32* items, u32 n);
// For items descending: the position of the first item <= a; n when every item is above a.
u32 FindFirstNotAbove(u32 a, const u32* items, u32 n);

// Gives every record the ordinal of its value in the index (1 for the smallest); records the index
// does not reach keep 0.
void FillSortMapFromIndex(I_Index* index, I_SM* map);

// The map of a field: the one its index caches while its count is the table's physical record count,
// else a new one (built from the index when it holds ordinals). Null when none can be made.
smart_ptr<I_SM> GetSortMapForField(I_FieldEx* field);
// A new map for the field (not created): a field-file map for integers, dates and times of at most
// 4 bytes, else a memory or file map by the table's storage; registered with the field's index.
smart_ptr<I_SM> CreateSortMapForField(I_FieldEx* field);
// Makes sure the field is indexed, then creates, fills and flushes a new map.
smart_ptr<I_SM> BuildSortMapForField(I_FieldEx* field);
// The same for a compound index of the table (keys always 4 bytes).
smart_ptr<I_SM> GetSortMapForIndex(I_Index* index, I_Table* table);
smart_ptr<I_SM> CreateSortMapForIndex(I_Index* index, I_Table* table);
smart_ptr<I_SM> BuildSortMapForIndex(I_Index* index, I_Table* table);

}  // namespace brik
