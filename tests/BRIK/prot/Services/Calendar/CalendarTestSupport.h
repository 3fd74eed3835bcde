// A fixed process time zone for the calendar tests, and a system localizable whose locale ICU
// refuses to open a calendar with.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "Localization/Localization.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik::test {

// ICU reads TZ on its first use of the default zone, so the zone is set before any test runs.
// New York has a daylight-saving change inside the dates the tests use.
class FixedTimeZone : public ::testing::Environment {
  public:
    void SetUp() override {
        if (const char* old = std::getenv("TZ")) mOld = old;
        ::setenv("TZ", "America/New_York", 1);
        ::tzset();
    }
    void TearDown() override {
        if (mOld)
            ::setenv("TZ", mOld->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::optional<std::string> mOld;
};

inline i64 At(int year, u16 month, u16 day, u16 hour = 0, u16 minute = 0, u16 second = 0,
              u16 ms = 0) {
    return DateTimeEncoded(DateEncoded(year, month, day), TimeEncoded(hour, minute, second, ms)).encoded;
}

// A locale name longer than ICU accepts: opening a calendar with it fails.
class UnopenableLocale : public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(UnopenableLocale)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()

  public:
    UnopenableLocale() : Localizable_Imp(false, true, false) {}
    bool get_NeedSwap() const override { return false; }
    const char* get_LocaleName() const override { return mName.c_str(); }

  private:
    std::string mName = std::string(400, 'x');
};

// Lends every caller of GetLocalizableSys_Exclusive the unopenable locale while it lives.
class UnopenableSystemLocale {
  public:
    UnopenableSystemLocale() : mSaved(internal::pGetLocalizableSys_Exclusive) {
        internal::pGetLocalizableSys_Exclusive = &Lend;
    }
    ~UnopenableSystemLocale() { internal::pGetLocalizableSys_Exclusive = mSaved; }
    UnopenableSystemLocale(const UnopenableSystemLocale&) = delete;
    UnopenableSystemLocale& operator=(const UnopenableSystemLocale&) = delete;

  private:
    static smart_ptr<I_Localizable> Lend() { return smart_ptr<I_Localizable>(new UnopenableLocale); }
    internal::GetLocalizableSysFn mSaved;
};

}  // namespace brik::test
