// The index interface that fields, links, key-value stores, predicates and the SQL layer use.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Files/I_File.h"
#include "Sets/I_Set.h"
#include "Sets/Range.h"
#include "Sets/RowSet.h"
#include "Strings/String.h"
#include "Values/I_Value.h"

namespace brik {

struct I_FieldEx;       // the indexed field (not built yet); borrowed
struct I_SM;            // Indexes/SortMaps/I_SM.h
struct I_IndexIterator;  // Interfaces/I_IndexIterator.h
struct I_OStream;
class Predicate_Field;  // Interfaces/Predicate_Field.h
// What FindLike and FindRegEx test each distinct value with: the LIKE or regular-expression predicate.
using I_ValueMatcher = Predicate_Field;
class Index_Statistics;

using IndexValueArray = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

struct I_Index : public I_Storage {
    virtual u32 get_ID() const = 0;
    // Borrowed: a value of the type stored on the pages.
    virtual I_Value* get_ValueTemplate() const = 0;
    virtual u32 get_CatalogPageCount() const = 0;
    virtual I_Value* get_FieldValueTemplate() const = 0;
    virtual u32 get_DataPageCount() = 0;
    virtual u32 get_ValueCount() = 0;
    virtual smart_ptr<I_SM> get_SortMap() const = 0;
    virtual void put_SortMap(smart_ptr<I_SM> map) = 0;
    // No record: also the logical file's answer.
    virtual bool get_IsEmpty() const = 0;
    virtual bool get_IsUsable() const = 0;
    virtual bool get_OwnerFlag() const = 0;
    virtual void put_OwnerFlag(bool flag) = 0;
    virtual bool get_IsUnique() const = 0;
    virtual bool get_UniqueValues() const = 0;
    virtual bool get_IsHashed() const = 0;
    virtual bool get_IsCompound() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual void put_Name(const char16_t* name) = 0;
    virtual u32 get_RecordCount() = 0;

    // r = 0 is refused (0x83000); a NULL value only counts.
    virtual void AddRecord(const I_Value* value, REC_ID r) = 0;
    // False when nothing was stored (the pair was there already). Counts no record: AddRecord does,
    // and inserters of several pairs per record (words) add their count with AddToRecordCount.
    virtual bool InsertValue(const I_Value* value, REC_ID r) = 0;
    virtual void DeleteRecord(const I_Value* value, REC_ID r) = 0;
    // Counts no record either: DeleteRecord does.
    virtual bool RemoveValue(const I_Value* value, REC_ID r) = 0;

    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    virtual void AddValuesOfSet(smart_ptr<I_Set> values, REC_ID r) = 0;
    virtual void AddValueWithSet(const I_Value* value, smart_ptr<I_Set> records) = 0;
    virtual void SetRecIDsOrdered(const I_Value* value, smart_ptr<I_Set> records) = 0;
    virtual smart_ptr<I_IndexIterator> CreateIterator() = 0;
    virtual void LoadAllPages() = 0;
    // Also the page file's self-check.
    virtual bool Diagnose(I_OStream* stream, u32 level) = 0;
    virtual void Dump(I_OStream* stream) = 0;

    virtual bool FindCount(const I_Value* value, u32* count) = 0;
    virtual smart_ptr<I_RowSet> FindAsBitSet(smart_ptr<IndexValueArray> values, smart_ptr<RangeList> ranges,
                                             u32 maxRecID) = 0;
    virtual smart_ptr<I_RowSet> FindAsBitSet(smart_ptr<RangeList> ranges, u32 maxRecID) = 0;
    virtual smart_ptr<I_RowSet> FindAsBitSet(smart_ptr<IndexValueArray> values, u32 maxRecID) = 0;
    virtual smart_ptr<I_RowSet> FindAsBitSet(const Range* range, u32 maxRecID) = 0;
    virtual smart_ptr<I_RowSet> FindAsBitSet(const I_Value* value, u32 maxRecID) = 0;
    virtual smart_ptr<I_RowSet> FindAsArraySet(const Range* range, u32 limit) = 0;
    virtual smart_ptr<I_RowSet> FindAsArraySet(const I_Value* value, u32 limit) = 0;
    virtual REC_ID FindSingleValue(const I_Value* value) = 0;
    virtual smart_ptr<I_RowSet> FindFirstN(u32 count, u32 flag) = 0;
    virtual smart_ptr<I_RowSet> FindStartsWith(const I_Value* value, u32 maxRecID) = 0;
    virtual smart_ptr<I_RowSet> FindEndsWith(const I_Value* value, u32 maxRecID) = 0;
    virtual smart_ptr<I_RowSet> FindContains(const I_Value* value, u32 maxRecID) = 0;
    virtual smart_ptr<I_RowSet> FindLike(I_ValueMatcher* matcher, u32 maxRecID) = 0;
    virtual smart_ptr<I_RowSet> FindRegEx(I_ValueMatcher* matcher, u32 maxRecID) = 0;
    virtual String SplitToWords(const String& text) = 0;
    virtual u32 CountWords(const String& text) = 0;
    virtual smart_ptr<I_RowSet> RemoveByPrefix(const I_Value* value) = 0;
    virtual smart_ptr<I_RowSet> FindByPrefix(const I_Value* value) = 0;

    virtual Index_Statistics& get_Statistics() = 0;
    virtual void OpenSortMap(I_FieldEx* field) = 0;
    virtual void DropSortMap(I_FieldEx* field) = 0;
    // 1-based; borrowed.
    virtual I_FieldEx* get_Field(u16 i) const = 0;
    virtual u16 get_FieldCount() const = 0;
    virtual bool HasField(const I_FieldEx* field) const = 0;
    virtual void put_Attachment(smart_ptr<I_Unknown> attachment) = 0;
    virtual smart_ptr<I_Unknown> get_Attachment() const = 0;
    virtual void AddToRecordCount(i32 delta) = 0;
};

}  // namespace brik
