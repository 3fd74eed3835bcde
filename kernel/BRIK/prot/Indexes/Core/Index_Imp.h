// What every index kind shares: the index file and its header counters, the life cycle,
// record and value counting, inserts and removes, the search for the page of a value, the searches
// with their result sets, statistics, the kept sort map and the self-check.
#pragma once

#include <vector>

#include "Indexes/Core/I_Index.h"
#include "Indexes/Core/IndexLocator.h"
#include "Indexes/KeyPoints/I_KeyPoints.h"
#include "Indexes/SortMaps/I_SM.h"
#include "Interfaces/I_Page_ByteSwapper.h"
#include "Locks/Thread_Mutex_Win.h"
#include "Services/Statistics/Statistics.h"
#include "Structure_Storage/PageFile/PageFile.h"

namespace brik {

class Index_Page_imp;
class Index_Page_Catalog;
class Index_Page_Inventory;
class Index_File_Aspect_ByteSwapped;
class BitSet;
class MapSet;
struct I_Converter;

// Statistics counters of an index.
namespace idxstat {
inline constexpr unsigned int kAddPair = 0;
inline constexpr unsigned int kDeletePair = 1;
inline constexpr unsigned int kFindRange = 2;
inline constexpr unsigned int kFindValue = 3;
inline constexpr unsigned int kValueExists = 4;
inline constexpr unsigned int kLoadPage = 5;
inline constexpr unsigned int kLoadPageSame = 6;
}  // namespace idxstat

class Index_Imp : public I_Index, public PageFile {
  public:
    static constexpr u32 kIndexPageSize = 4096;
    // Where a kind's own header fields begin.
    static constexpr u64 kKindHeaderOffset = 32;

    // field: borrowed (the field owns the index), may be null; the value is cloned as the key
    // template; key points are made for an index of one field whose key type has them.
    Index_Imp(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id, const String& name,
              I_Converter* converter);
    // An index over several fields (compound values): the index owns the array, the fields are
    // borrowed; no key points.
    Index_Imp(const I_Value* value, std::vector<I_FieldEx*> fields, smart_ptr<I_File> file, u32 id,
              const String& name, I_Converter* converter);
    ~Index_Imp() override;

    // One count, the logical file's.
    u32 AddRef() const override { return LogicalFile_Imp::AddRef(); }
    u32 Release() const override { return LogicalFile_Imp::Release(); }
    u32 get_RefsCount() const override { return LogicalFile_Imp::get_RefsCount(); }
    void* QueryInterface(u32 id) const override;

    // I_Storage
    bool get_Exists() const override { return LogicalFile_Imp::get_Exists(); }
    bool get_IsOpen() const override { return LogicalFile_Imp::get_IsOpen(); }
    bool get_IsReadOnly() const override { return LogicalFile_Imp::get_IsReadOnly(); }
    void put_IsReadOnly(bool readOnly) override;
    u64 get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    // I_Index
    u32 get_ID() const override { return mID; }
    I_Value* get_ValueTemplate() const override { return mValueTemplate.get(); }
    u32 get_CatalogPageCount() const override { return mCatalogPageCount; }
    I_Value* get_FieldValueTemplate() const override { return mValueTemplate.get(); }
    u32 get_DataPageCount() override;
    u32 get_ValueCount() override;
    smart_ptr<I_SM> get_SortMap() const override { return mSortMap; }
    void put_SortMap(smart_ptr<I_SM> map) override { mSortMap = std::move(map); }
    bool get_IsEmpty() const override;
    bool get_IsUsable() const override { return true; }
    bool get_OwnerFlag() const override { return mOwnerFlag; }
    void put_OwnerFlag(bool flag) override { mOwnerFlag = flag; }
    bool get_IsUnique() const override { return false; }
    bool get_UniqueValues() const override { return get_IsUnique(); }
    bool get_IsHashed() const override { return false; }
    bool get_IsCompound() const override;
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    void put_Name(const char16_t* name) override { mName = name ? String(name) : String(); }
    u32 get_RecordCount() override;

    void AddRecord(const I_Value* value, REC_ID r) override;
    bool InsertValue(const I_Value* value, REC_ID r) override;
    void DeleteRecord(const I_Value* value, REC_ID r) override;
    bool RemoveValue(const I_Value* value, REC_ID r) override;
    void Lock() override { mLock.lock(); }
    void Unlock() override { mLock.unlock(); }
    void AddValuesOfSet(smart_ptr<I_Set> values, REC_ID r) override;
    void AddValueWithSet(const I_Value* value, smart_ptr<I_Set> records) override;
    void SetRecIDsOrdered(const I_Value*, smart_ptr<I_Set>) override {}
    smart_ptr<I_IndexIterator> CreateIterator() override = 0;
    void LoadAllPages() override;
    bool Diagnose(I_OStream* stream, u32 level) override;
    void Dump(I_OStream* stream) override;

    bool FindCount(const I_Value* value, u32* count) override;
    smart_ptr<I_RowSet> FindAsBitSet(smart_ptr<IndexValueArray> values, smart_ptr<RangeList> ranges,
                                     u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsBitSet(smart_ptr<RangeList> ranges, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsBitSet(smart_ptr<IndexValueArray> values, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsBitSet(const Range* range, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsBitSet(const I_Value* value, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsArraySet(const Range* range, u32 limit) override;
    smart_ptr<I_RowSet> FindAsArraySet(const I_Value* value, u32 limit) override;
    REC_ID FindSingleValue(const I_Value* value) override;
    smart_ptr<I_RowSet> FindFirstN(u32 count, u32 flag) override;
    smart_ptr<I_RowSet> FindStartsWith(const I_Value*, u32) override { return nullptr; }
    smart_ptr<I_RowSet> FindEndsWith(const I_Value*, u32) override { return nullptr; }
    smart_ptr<I_RowSet> FindContains(const I_Value*, u32) override { return nullptr; }
    smart_ptr<I_RowSet> FindLike(I_ValueMatcher* matcher, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindRegEx(I_ValueMatcher* matcher, u32 maxRecID) override;
    String SplitToWords(const String&) override { return String(); }
    u32 CountWords(const String&) override { return 0; }
    smart_ptr<I_RowSet> RemoveByPrefix(const I_Value*) override { return nullptr; }
    smart_ptr<I_RowSet> FindByPrefix(const I_Value*) override { return nullptr; }

    Index_Statistics& get_Statistics() override { return mStatistics; }
    void OpenSortMap(I_FieldEx* field) override;
    void DropSortMap(I_FieldEx* field) override;
    I_FieldEx* get_Field(u16 i) const override;
    u16 get_FieldCount() const override;
    bool HasField(const I_FieldEx* field) const override;
    void put_Attachment(smart_ptr<I_Unknown> attachment) override { mAttachment = std::move(attachment); }
    smart_ptr<I_Unknown> get_Attachment() const override { return mAttachment; }
    void AddToRecordCount(i32 delta) override;

    // Finds the data page for the locator and leaves it loaded.
    virtual void Locate(IndexLocator& locator, bool learn);
    virtual bool IsDataPage(u32 n) const { return n > mCatalogPageCount && n <= get_LogicalPageCount(); }
    virtual bool IsCatalogPage(u32 n) const { return n != 0 && n <= mCatalogPageCount; }
    // Fills an empty index in one pass from pairs sorted by key; a key stands for its value as the
    // sort maps keep it (signed values moved up by 2^31).
    virtual void LoadFromSortedPairs(MapSet* pairs);
    virtual void InsertPage(IndexLocator& locator, u32 n);
    // A value that keeps a key in the form stored on the pages (the string kinds).
    virtual smart_ptr<I_Value> CreateStorageValue() { return nullptr; }
    // Reads a stored entry's value into target; kinds that store through a converter read it back
    // through the same converter.
    virtual void ReadEntryValue(const void* entry, I_Value* target, bool swap) { target->CopyFromIndex(entry, swap); }
    virtual bool get_IndexByWords() const { return false; }
    virtual smart_ptr<Index_Page_imp> CreatePageObject() = 0;
    virtual void InitNewFile() = 0;
    // The base binary search over the locator's bounds; the kinds refine it.
    virtual void LocatePage(IndexLocator& locator, bool learn);
    // Fixes the bounds and tries the shortcuts; true when the page is settled.
    virtual bool LocateByKeyPoints(IndexLocator& locator);
    virtual void NarrowBounds(IndexLocator&) {}
    virtual void NarrowByKeyPoints(IndexLocator& locator);
    virtual void RemoveBetween() {}

    // PageFile
    u64 ReadHeader() override;
    u64 WriteHeader() override;
    void MakeNewPages() override;
    void DestroyPages() override;
    bool Diagnose_Pages(I_OStream* stream, u32 level) override;
    void InitOnOpen() override;

    // For the page objects and iterators of this index.
    Index_Page_imp* get_PageObject() const { return mPage.get(); }
    Index_Page_Inventory* get_Inventory() const { return mInventory; }
    I_KeyPoints* get_KeyPoints() const { return mKeyPoints.get(); }
    bool get_NeedsSwap() const { return mPageByteSwapper != nullptr; }
    I_Page_ByteSwapper* get_PageByteSwapper() const { return mPageByteSwapper.get(); }
    bool get_PageStillLoaded() const { return mPageStillLoaded; }
    void put_PageStillLoaded(bool still) { mPageStillLoaded = still; }
    u32 get_FirstDataPage() const { return mCatalogPageCount + 1; }
    // The header counters and pages are read on first use.
    void EnsureStarted();
    // Loads a data page or raises 0x83500 with the index name.
    void LoadOrThrow(u32 n, bool learn);
    void AddValueCount(i32 delta);
    void AddRecordCountRaw(i64 delta);
    void MarkHeaderChanged() { put_HeaderChanged(); }
    void IncrementStat(unsigned int counter) { mStatistics.Increment(counter); }
    [[noreturn]] void ThrowCorrupted(u32 code) const;

  protected:
    // Key types the sort maps keep as they are (the others are moved up by 2^31).
    bool KeysAreUnsigned() const;
    // Sets value to the value a sort-map key stands for.
    void PutKeyValue(I_Value* value, u32 key) const;
    // Raises 0x83000 for a record id 0 or keys out of order, 0x83504 for a repeated key of a unique
    // index.
    void CheckSortedPairs(const MapSet& pairs) const;
    // Installs the kind's page byte swapper when the file has the other byte order.
    void InstallByteSwapper(smart_ptr<I_Page_ByteSwapper> swapper);
    void RefuseUnswappedPages();
    void ForgetKeyPoints();
    // The key range of a Range; Estimate 0 means empty.
    IndexKeyRange MakeKeyRange(const Range* range);
    void AddValueToBitSet(BitSet* set, const I_Value* value);
    void AddRangeToBitSet(BitSet* set, const Range* range);
    // FindLike and FindRegEx: the records of every distinct value the matcher's Match accepts.
    smart_ptr<I_RowSet> FindByMatcher(I_ValueMatcher* matcher, u32 maxRecID, const char* operation);

    u32 mID;
    String mName;
    I_FieldEx* mField;  // borrowed
    std::vector<I_FieldEx*> mFields;  // borrowed fields of a compound index
    bool mOwnerFlag = false;
    smart_ptr<I_Value> mValueTemplate;
    Thread_Mutex_Win mLock;
    Index_Statistics mStatistics;
    smart_ptr<I_Unknown> mAttachment;
    smart_ptr<I_Page_ByteSwapper> mPageByteSwapper;
    smart_ptr<Index_File_Aspect_ByteSwapped> mSwapAspect;
    I_Converter* mConverter;
    smart_ptr<I_SM> mSortMap;
    smart_ptr<I_KeyPoints> mKeyPoints;

    u32 mCatalogPageCount = 0;
    u32 mRecordCount = 0;
    u32 mValueCount = 0;
    u64 mReserved1 = 0;
    u32 mReserved2 = 0;

    smart_ptr<Index_Page_Catalog> mCatalog;
    smart_ptr<Index_Page_imp> mPage;
    Index_Page_Inventory* mInventory = nullptr;  // owned by the page file
    bool mPageStillLoaded = true;
};

// Takes the process-wide diagnose lock only on parallel diagnose workers.
class DiagnoseMTGuard {
  public:
    DiagnoseMTGuard();
    ~DiagnoseMTGuard();
    DiagnoseMTGuard(const DiagnoseMTGuard&) = delete;
    DiagnoseMTGuard& operator=(const DiagnoseMTGuard&) = delete;

  private:
    bool mTaken;
};

}  // namespace brik
