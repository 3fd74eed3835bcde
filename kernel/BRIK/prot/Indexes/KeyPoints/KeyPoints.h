// The key-point families: a sorted vector of logical page numbers and a parallel vector of the
// pages' first values, plain numbers for numeric keys, value objects for string keys.
#pragma once

#include <vector>

#include "Indexes/Core/IndexLocator.h"
#include "Indexes/KeyPoints/I_KeyPoints.h"

namespace brik {

// The page vector and everything that needs no value: lookups, shifts, the narrowing loop and
// the frame of the check.
class KeyPoints_Impl : public I_KeyPoints {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(KeyPoints_Impl)

  public:
    bool IsConsistent() const override { return mPages.size() == ValueCount(); }
    bool IsEmpty() const override { return mPages.empty(); }
    u32 get_Count() const override { return static_cast<u32>(mPages.size()); }

    void AddPoint(u32 page, smart_ptr<I_Value> value) override;
    bool Check(I_OStream* stream, u32 level, u32 page, smart_ptr<I_Value> firstValue, bool isFirstBig,
               bool isBig) override;
    void RemovePoint(u32 page, bool shift) override;
    void ShiftFrom(u32 page) override;

    // The i-th page number (1-based), for reports and tests.
    u32 PageAt(u32 i) const { return mPages.at(i - 1); }

  protected:
    KeyPoints_Impl() { mPages.reserve(10); }

    // Lower bound of page in Pages.
    std::size_t Find(u32 page) const;
    bool IsAt(std::size_t i, u32 page) const { return i < mPages.size() && mPages[i] == page; }

    virtual std::size_t ValueCount() const = 0;
    virtual void InsertValue(std::size_t i, smart_ptr<I_Value> value) = 0;
    virtual void EraseValue(std::size_t i) = 0;
    virtual bool ValueEquals(std::size_t i, const I_Value* value) const = 0;

    // The shared loop of Narrow; compare(i) answers the sign of (searched value - Values[i]).
    template <class Compare>
    void NarrowWith(IndexLocator& locator, Compare compare) const;

    std::vector<u32> mPages;
};

// Plain numbers: T is the key's element type, read with the accessor of its family.
template <class T>
class KeyPoints_T : public KeyPoints_Impl {
  public:
    KeyPoints_T() { mValues.reserve(10); }

    bool get_HoldsValueObjects() const override { return false; }
    void UpdatePointFromValue(u32, smart_ptr<I_Value>) override {}
    void UpdatePointFromIndexValue(u32 page, const void* indexBytes) override;
    void Narrow(IndexLocator& locator) const override;
    String PointText(u32 i) const override;

    T ValueAt(u32 i) const { return mValues.at(i - 1); }

  protected:
    // The element a value object stands for.
    virtual T ElementOf(const I_Value& value) const;
    // The element the key bytes in index form stand for.
    virtual T ElementOfIndex(const void* indexBytes) const;

    std::size_t ValueCount() const override { return mValues.size(); }
    void InsertValue(std::size_t i, smart_ptr<I_Value> value) override;
    void EraseValue(std::size_t i) override;
    bool ValueEquals(std::size_t i, const I_Value* value) const override;

    std::vector<T> mValues;
};

// Money keys are 64-bit counts of ten-thousandths in index form, so the point keeps the count:
// comparing or updating from index bytes then needs no conversion through floating point.
class KeyPoints_Money : public KeyPoints_T<long long> {
  public:
    String PointText(u32 i) const override;

  protected:
    long long ElementOf(const I_Value& value) const override;
};

// Value objects: the page's first-value object itself, compared with the value's Compare.
class KeyPoints_I_Value : public KeyPoints_Impl {
  public:
    KeyPoints_I_Value() { mValues.reserve(10); }

    bool get_HoldsValueObjects() const override { return true; }
    void UpdatePointFromValue(u32 page, smart_ptr<I_Value> value) override;
    void UpdatePointFromIndexValue(u32, const void*) override {}
    void Narrow(IndexLocator& locator) const override;
    String PointText(u32 i) const override;

    const I_Value* ValueAt(u32 i) const { return mValues.at(i - 1).get(); }

  protected:
    std::size_t ValueCount() const override { return mValues.size(); }
    void InsertValue(std::size_t i, smart_ptr<I_Value> value) override;
    void EraseValue(std::size_t i) override;
    bool ValueEquals(std::size_t i, const I_Value* value) const override;

    std::vector<smart_ptr<I_Value>> mValues;
};

extern template class KeyPoints_T<short int>;
extern template class KeyPoints_T<unsigned short int>;
extern template class KeyPoints_T<int>;
extern template class KeyPoints_T<unsigned int>;
extern template class KeyPoints_T<long long>;
extern template class KeyPoints_T<unsigned long long>;
extern template class KeyPoints_T<float>;
extern template class KeyPoints_T<double>;

}  // namespace brik
