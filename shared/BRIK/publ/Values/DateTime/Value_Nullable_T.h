// The nullable form of a leaf value class that keeps its number in mValue: a NULL flag beside
// it. Serves the date, time and date-time classes and the float and double classes.
#pragma once

#include <utility>

namespace brik {
namespace internal {

template <class NotNull>
class Value_Nullable_T : public NotNull {
  public:
    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return mIsNull; }
    void put_IsNull(bool isNull) override {
        mIsNull = isNull;
        if (isNull) this->mValue = 0;
    }

  protected:
    // isNull starts the flag: true for an empty value, false for one made from its parts.
    template <class... Args>
    explicit Value_Nullable_T(bool isNull, Args&&... args) : NotNull(std::forward<Args>(args)...), mIsNull(isNull) {}
    Value_Nullable_T(const Value_Nullable_T& other) : NotNull(other), mIsNull(other.mIsNull) {}
    explicit Value_Nullable_T(const NotNull& other) : NotNull(other), mIsNull(other.get_IsNull()) {
        if (mIsNull) this->mValue = 0;
    }

    bool mIsNull = true;
};

}  // namespace internal
}  // namespace brik
