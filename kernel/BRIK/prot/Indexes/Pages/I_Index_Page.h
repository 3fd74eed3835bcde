// The page object of an index kind: one per index, pointed in turn at whichever logical page is
// needed; it knows the kind's page format.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Indexes/Core/IndexLocator.h"
#include "Values/I_Value.h"

namespace brik {

struct I_Set;
struct I_OStream;
struct I_IndexIterator;
class Predicate_Field;
using I_ValueMatcher = Predicate_Field;

struct I_Index_Page : public I_Unknown {
    virtual u16 FreeSpace() const = 0;
    virtual u16 get_ValuesCount() const = 0;
    virtual void put_ValuesCount(u16 count) = 0;
    virtual u16 get_RecIDsCount() const = 0;
    // Locate, split while the pair does not fit, store.
    virtual void Insert(IndexLocator& locator) = 0;
    // Remove, then delete or merge the page when it fell (nearly) empty.
    virtual void Remove(IndexLocator& locator) = 0;
    virtual void ComparePosition(IndexLocator& locator) = 0;
    virtual u16 InsertSize(IndexLocator& locator) = 0;
    // Entries from..to (0-based, inclusive) with their lists; answers the entry bytes removed.
    virtual u16 RemoveEntries(u16 from, u16 to) = 0;
    virtual u16 RemoveEntries(u16 to) = 0;
    virtual void Reserved() {}
    virtual bool FindValue(const I_Value* value, u32* count) = 0;
    virtual void AddValueRecIDs(I_Set* set, const I_Value* value, u32 limit) = 0;
    virtual void EstimateRange(IndexKeyRange& range) = 0;
    virtual bool AddRangeRecIDs(I_Set* set, const IndexKeyRange& range, u32 limit, I_ValueMatcher* filter) = 0;
    virtual IndexKeyPosition LowerBound(const I_Value* value, bool inclusive, u32 prefixLength) = 0;
    virtual IndexKeyPosition UpperBound(const I_Value* value, bool inclusive, u32 prefixLength) = 0;
    virtual void Dump(I_OStream* stream, I_IndexIterator* iterator, I_Value* value) = 0;
    virtual void AttachData(u8* data, bool reparse) = 0;
    // The loaded page's first value, or null.
    virtual smart_ptr<I_Value> FirstValue() = 0;
    virtual void OnPageInserted(u32 page) = 0;
    virtual void OnPageDeleted(u32 page) = 0;
};

}  // namespace brik
