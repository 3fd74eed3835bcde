// Collators of the test locale at a chosen strength (ICU numbering).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Localization/I_Collator.h"
#include "Localization/Localization.h"

namespace brik::testkit {

constexpr i32 kPrimary = 0;
constexpr i32 kTertiary = 2;

inline std::unique_ptr<I_Collator> CollatorAt(i32 strength) {
    std::unique_ptr<I_Locale> locale(CreateLocale("en_US"));
    std::unique_ptr<I_Collator> collator(locale->CreateCollator());
    i32 error = 0;
    collator->put_Attribute(kStrength, strength, error);
    EXPECT_LE(error, 0);
    return collator;
}

}  // namespace brik::testkit
