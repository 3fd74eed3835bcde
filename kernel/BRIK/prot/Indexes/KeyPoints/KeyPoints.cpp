#include "Indexes/KeyPoints/KeyPoints.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Base/Invariant.h"
#include "Values/Money/Value_money.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Streams/I_Stream.h"

namespace brik {

bool gIndex_Opt1_Allowed = true;
bool gIndex_Opt2_Allowed = true;
bool gIndex_Opt3_Allowed = true;
bool gIndex_Opt4_Allowed = true;

namespace {

// Reports show a point in a buffer of this many characters, terminator included.
constexpr int kPointTextRoom = 64;

String FormattedText(const char* format, auto number) {
    char buffer[kPointTextRoom];
    const int n = std::snprintf(buffer, sizeof buffer, format, number);
    if (n < 0) return String();
    return String(buffer, std::min(n, kPointTextRoom - 1));
}

String PointTextOf(short int v) { return FormattedText("%d", static_cast<int>(v)); }
String PointTextOf(unsigned short int v) { return FormattedText("%u", static_cast<unsigned>(v)); }
String PointTextOf(int v) { return FormattedText("%d", v); }
String PointTextOf(unsigned int v) { return FormattedText("%u", v); }
String PointTextOf(long long v) { return FormattedText("%lld", v); }
String PointTextOf(unsigned long long v) { return FormattedText("%llu", v); }
String PointTextOf(float v) { return FormattedText("%G", static_cast<double>(v)); }
String PointTextOf(double v) { return FormattedText("%G", v); }

}  // namespace

// ---------------------------------------------------------------- KeyPoints_Impl

std::size_t KeyPoints_Impl::Find(u32 page) const {
    return static_cast<std::size_t>(std::lower_bound(mPages.begin(), mPages.end(), page) - mPages.begin());
}

void KeyPoints_Impl::AddPoint(u32 page, smart_ptr<I_Value> value) {
    const std::size_t i = Find(page);
    if (IsAt(i, page)) return;
    // Both vectors grow together or not at all.
    InsertValue(i, std::move(value));
    try {
        mPages.insert(mPages.begin() + static_cast<std::ptrdiff_t>(i), page);
    } catch (...) {
        EraseValue(i);
        throw;
    }
    ZINVARIANT(IsConsistent(), "1: key points: one value per page");
}

void KeyPoints_Impl::RemovePoint(u32 page, bool shift) {
    const std::size_t i = Find(page);
    if (IsAt(i, page)) {
        EraseValue(i);
        mPages.erase(mPages.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (shift) {
        // Every number here is above the deleted page, so none reaches 0 or meets its neighbour.
        for (std::size_t k = i; k < mPages.size(); ++k) --mPages[k];
    }
    ZINVARIANT(IsConsistent(), "1: key points: one value per page");
}

void KeyPoints_Impl::ShiftFrom(u32 page) {
    for (std::size_t k = Find(page); k < mPages.size(); ++k) ++mPages[k];
}

bool KeyPoints_Impl::Check(I_OStream* stream, u32 level, u32 page, smart_ptr<I_Value> firstValue, bool isFirstBig,
                           bool isBig) {
    DiagnoseSection section(stream, static_cast<i32>(level), 4, String("KeyPoints"));
    const bool show = stream && section.get_IsShown();
    bool ok = true;
    const std::size_t i = Find(page);
    if (IsAt(i, page)) {
        if (isBig && !isFirstBig) {
            ok = false;
            if (show) stream->put("(!) KeyPoints keeps not only FirstBigPage (corrupted).\n", -1);
        }
        if (!ValueEquals(i, firstValue.get())) {
            ok = false;
            if (show) stream->put("(!) KeyPoints value is not equal to the first value on the page (corrupted).\n", -1);
        }
    }
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

template <class Compare>
void KeyPoints_Impl::NarrowWith(IndexLocator& locator, Compare compare) const {
    if (locator.LowPage >= locator.HighPage) return;
    // Point 0 belongs to the first data page and can narrow nothing.
    std::size_t lo = 1;
    std::size_t hi = mPages.size();
    while (lo < hi && locator.LowPage < locator.HighPage) {
        const std::size_t mid = (lo + hi) / 2;
        const u32 c = mPages[mid];
        if (compare(mid) < 0) {
            // The value lies before page c; the bounds only shrink.
            const u32 high = c > locator.LowPage ? c - 1 : locator.LowPage;
            locator.HighPage = std::min(locator.HighPage, high);
            hi = mid;
        } else {
            locator.LowPage = std::max(locator.LowPage, std::min(locator.HighPage, c));
            lo = mid + 1;
        }
    }
}

// ---------------------------------------------------------------- KeyPoints_T

namespace {

template <class T>
T ReadElement(const I_Value& value) {
    if constexpr (std::is_same_v<T, short int>) return value.get_Short();
    else if constexpr (std::is_same_v<T, unsigned short int>) return value.get_UShort();
    else if constexpr (std::is_same_v<T, int>) return value.get_Long();
    else if constexpr (std::is_same_v<T, unsigned int>) return value.get_ULong();
    else if constexpr (std::is_same_v<T, long long>) return value.get_LLong();
    else if constexpr (std::is_same_v<T, unsigned long long>) return value.get_ULLong();
    else if constexpr (std::is_same_v<T, float>) return value.get_Float();
    else return value.get_Double();
}

}  // namespace

template <class T>
T KeyPoints_T<T>::ElementOf(const I_Value& value) const {
    return ReadElement<T>(value);
}

template <class T>
T KeyPoints_T<T>::ElementOfIndex(const void* indexBytes) const {
    T v;
    std::memcpy(&v, indexBytes, sizeof v);
    return v;
}

template <class T>
void KeyPoints_T<T>::InsertValue(std::size_t i, smart_ptr<I_Value> value) {
    // A page's first value is never NULL; should one come, 0 still keeps both vectors in step.
    const T element = value ? ElementOf(*value) : T{};
    mValues.insert(mValues.begin() + static_cast<std::ptrdiff_t>(i), element);
}

template <class T>
void KeyPoints_T<T>::EraseValue(std::size_t i) {
    mValues.erase(mValues.begin() + static_cast<std::ptrdiff_t>(i));
}

template <class T>
bool KeyPoints_T<T>::ValueEquals(std::size_t i, const I_Value* value) const {
    // Floats compare with ==, so a NaN is never equal.
    return value && ElementOf(*value) == mValues[i];
}

template <class T>
void KeyPoints_T<T>::UpdatePointFromIndexValue(u32 page, const void* indexBytes) {
    const std::size_t i = Find(page);
    if (IsAt(i, page) && indexBytes) mValues[i] = ElementOfIndex(indexBytes);
}

template <class T>
void KeyPoints_T<T>::Narrow(IndexLocator& locator) const {
    const I_Value* value = locator.Value;
    // Only a key of this width can be compared with the points as index bytes.
    if (!value || value->get_IsNull() || value->get_ByteLengthForIndex() != sizeof(T)) return;
    alignas(8) char key[sizeof(T) < 8 ? 8 : sizeof(T)];
    value->CopyToIndex(key, false);
    NarrowWith(locator, [&](std::size_t mid) { return value->CompareIndexValues(key, &mValues[mid], false); });
}

template <class T>
String KeyPoints_T<T>::PointText(u32 i) const {
    return PointTextOf(mValues.at(i - 1));
}

template class KeyPoints_T<short int>;
template class KeyPoints_T<unsigned short int>;
template class KeyPoints_T<int>;
template class KeyPoints_T<unsigned int>;
template class KeyPoints_T<long long>;
template class KeyPoints_T<unsigned long long>;
template class KeyPoints_T<float>;
template class KeyPoints_T<double>;

// ---------------------------------------------------------------- KeyPoints_Money

long long KeyPoints_Money::ElementOf(const I_Value& value) const {
    if (value.get_Type() == kTypeMoney) {
        long long count = 0;
        value.CopyToIndex(&count, false);
        return count;
    }
    return Value_money_imp::CountOf(value.get_Double());
}

String KeyPoints_Money::PointText(u32 i) const {
    return PointTextOf(static_cast<double>(mValues.at(i - 1)) / static_cast<double>(Value_money_imp::kScale));
}

// ---------------------------------------------------------------- KeyPoints_I_Value

void KeyPoints_I_Value::InsertValue(std::size_t i, smart_ptr<I_Value> value) {
    mValues.insert(mValues.begin() + static_cast<std::ptrdiff_t>(i), std::move(value));
}

void KeyPoints_I_Value::EraseValue(std::size_t i) { mValues.erase(mValues.begin() + static_cast<std::ptrdiff_t>(i)); }

bool KeyPoints_I_Value::ValueEquals(std::size_t i, const I_Value* value) const {
    const I_Value* stored = mValues[i].get();
    if (!stored || !value) return stored == value;
    return stored->Compare(*value, NatureCompare) == 0;
}

void KeyPoints_I_Value::UpdatePointFromValue(u32 page, smart_ptr<I_Value> value) {
    const std::size_t i = Find(page);
    if (IsAt(i, page) && value) mValues[i] = std::move(value);
}

void KeyPoints_I_Value::Narrow(IndexLocator& locator) const {
    const I_Value* value = locator.Value;
    if (!value || value->get_IsNull()) return;
    NarrowWith(locator, [&](std::size_t mid) {
        const I_Value* point = mValues[mid].get();
        return point ? value->Compare(*point, NatureCompare) : 1;
    });
}

String KeyPoints_I_Value::PointText(u32 i) const {
    const I_Value* value = mValues.at(i - 1).get();
    return value ? value->get_String(kPointTextRoom - 1) : String();
}

// ---------------------------------------------------------------- factory

smart_ptr<I_KeyPoints> CreateKeyPoints(u32 valueType) {
    if (!gIndex_Opt2_Allowed) return nullptr;
    switch (valueType) {
        case kTypeShort:
            return smart_ptr<I_KeyPoints>(new KeyPoints_T<short int>());
        case kTypeUShort:
            return smart_ptr<I_KeyPoints>(new KeyPoints_T<unsigned short int>());
        case kTypeMedium:
        case kTypeLong:
        case kTypeDate:
            return smart_ptr<I_KeyPoints>(new KeyPoints_T<int>());
        case kTypeUMedium:
        case kTypeULong:
        case kTypeTime:
        case kTypeObjectPtr:
            return smart_ptr<I_KeyPoints>(new KeyPoints_T<unsigned int>());
        case kTypeLLong:
        case kTypeDateTime:
            return smart_ptr<I_KeyPoints>(new KeyPoints_T<long long>());
        case kTypeULLong:
            return smart_ptr<I_KeyPoints>(new KeyPoints_T<unsigned long long>());
        case kTypeFloat:
            return smart_ptr<I_KeyPoints>(new KeyPoints_T<float>());
        case kTypeDouble:
            return smart_ptr<I_KeyPoints>(new KeyPoints_T<double>());
        case kTypeMoney:
            return smart_ptr<I_KeyPoints>(new KeyPoints_Money());
        case kTypeString:
        case kTypeVarChar:
            return smart_ptr<I_KeyPoints>(new KeyPoints_I_Value());
        default:
            return nullptr;
    }
}

}  // namespace brik
