// Key points: the first value of each data page an index has read, by logical page number, kept
// in memory so that locating a value can narrow the page bounds before reading any page.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Strings/String.h"
#include "Values/I_Value.h"

namespace brik {

struct I_OStream;
struct IndexLocator;

struct I_KeyPoints : public I_Unknown {
    virtual bool IsConsistent() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual u32 get_Count() const = 0;
    // A page already known keeps its value.
    virtual void AddPoint(u32 page, smart_ptr<I_Value> value) = 0;
    // True for the value-object families: they learn a changed first value only as an object.
    virtual bool get_HoldsValueObjects() const = 0;
    // Replace a known page's value (value-object families only).
    virtual void UpdatePointFromValue(u32 page, smart_ptr<I_Value> value) = 0;
    // Replace a known page's value from the key in index form (typed families only).
    virtual void UpdatePointFromIndexValue(u32 page, const void* indexBytes) = 0;
    virtual bool Check(I_OStream* stream, u32 level, u32 page, smart_ptr<I_Value> firstValue,
                       bool isFirstBig, bool isBig) = 0;
    // shift: the logical page was deleted, later numbers move down by one.
    virtual void RemovePoint(u32 page, bool shift) = 0;
    // A logical page was inserted at page: numbers >= page move up by one.
    virtual void ShiftFrom(u32 page) = 0;
    // Only shrinks the locator's LowPage..HighPage.
    virtual void Narrow(IndexLocator& locator) const = 0;
    // The i-th point (1-based) as text, for reports.
    virtual String PointText(u32 i) const = 0;
};

// Null when key points are switched off (gIndex_Opt2_Allowed) or the type has none.
smart_ptr<I_KeyPoints> CreateKeyPoints(u32 valueType);

// Process-wide switches, true at load.
extern bool gIndex_Opt1_Allowed;  // try the loaded page first when locating
extern bool gIndex_Opt2_Allowed;  // key points
extern bool gIndex_Opt3_Allowed;  // value sorters
extern bool gIndex_Opt4_Allowed;  // the by-words value sorter

}  // namespace brik
