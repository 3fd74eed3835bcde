// The ignored-error facility seen through its hook: what reaches it, and that nothing leaves it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Strings/String.h"

namespace brik {
namespace {

struct IgnoredReport {
    std::string where;
    u32 code;
    std::u16string text;
};
std::vector<IgnoredReport> gIgnoredReports;

void CaptureIgnored(const char* where, u32 code, const String& text) {
    gIgnoredReports.push_back({where, code, text.c_str() ? std::u16string(text.c_str()) : std::u16string()});
}

void ThrowingHook(const char* where, u32 code, const String& text) {
    CaptureIgnored(where, code, text);
    throw std::runtime_error("the log is broken");
}

// A hook that reports again while it reports: a log that fails while it writes.
void ReenteringHook(const char* where, u32 code, const String& text) {
    CaptureIgnored(where, code, text);
    IgnoreErrors("writing the log", [] { throw xStreamError(0x60001, "log full"); });
}

static_assert(noexcept(LogIgnored("")));
static_assert(noexcept(IgnoreErrors("", [] { throw 1; })));

class IgnoredErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        gIgnoredReports.clear();
        mSavedFormatter = gpFormatErrorMessage;
        gpFormatErrorMessage = nullptr;
        mSavedHook = SetIgnoredErrorHook(&CaptureIgnored);
    }
    void TearDown() override {
        SetIgnoredErrorHook(mSavedHook);
        gpFormatErrorMessage = mSavedFormatter;
    }

  private:
    ErrorFormatter mSavedFormatter = nullptr;
    IgnoredErrorHook mSavedHook = nullptr;
};

TEST_F(IgnoredErrors, ReportsCodeAndTextOfWhatWasThrown) {
    struct Case {
        const char* name;
        void (*raise)();
        u32 code;
        std::u16string text;
    } cases[] = {
        {"xException", [] { throw xOSFileError(0x59001, "disk gone"); }, 0x59001, u"disk gone"},
        {"xException without text", [] { throw xVolumeError(0x97002); }, 0x97002, u"UNKNOWN"},
        {"std::exception", [] { throw std::length_error("too long"); }, 0, u"too long"},
        {"anything else", [] { throw 42; }, 0, u"unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gIgnoredReports.clear();
        IgnoreErrors("closing the journal", c.raise);
        ASSERT_EQ(gIgnoredReports.size(), 1u);
        EXPECT_EQ(gIgnoredReports[0].where, "closing the journal");
        EXPECT_EQ(gIgnoredReports[0].code, c.code);
        EXPECT_EQ(gIgnoredReports[0].text, c.text);
    }
}

TEST_F(IgnoredErrors, LogIgnoredReportsTheExceptionBeingHandled) {
    try {
        throw xDBError(0x51007, "table busy");
    } catch (...) {
        LogIgnored("rolling back an insert");
    }
    // Outside any handler there is nothing to report.
    LogIgnored("nothing failed");
    ASSERT_EQ(gIgnoredReports.size(), 1u);
    EXPECT_EQ(gIgnoredReports[0].where, "rolling back an insert");
    EXPECT_EQ(gIgnoredReports[0].code, 0x51007u);
    EXPECT_EQ(gIgnoredReports[0].text, u"table busy");
}

TEST_F(IgnoredErrors, NothingIsReportedWhenNothingThrows) {
    int runs = 0;
    IgnoreErrors("flushing", [&] { ++runs; });
    {
        CleanupGuard guard("closing", [&] { ++runs; });
    }
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(gIgnoredReports.empty());
}

TEST_F(IgnoredErrors, GuardRunsAtScopeExitAndReportsItsFailure) {
    int runs = 0;
    {
        CleanupGuard guard("closing the dump file", [&] {
            ++runs;
            throw xOSFileError(0x59003, "close failed");
        });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(gIgnoredReports.size(), 1u);
    EXPECT_EQ(gIgnoredReports[0].where, "closing the dump file");
    EXPECT_EQ(gIgnoredReports[0].code, 0x59003u);
}

TEST_F(IgnoredErrors, DismissedGuardDoesNothing) {
    int runs = 0;
    {
        CleanupGuard guard("undoing the insert", [&] {
            ++runs;
            throw xDBError(0x51000, "undo failed");
        });
        guard.Dismiss();
    }
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(gIgnoredReports.empty());
}

TEST_F(IgnoredErrors, FinishRunsOnceAndLetsItsFailurePass) {
    int runs = 0;
    auto leave = [&] {
        CleanupGuard guard("closing the dump file", [&] {
            ++runs;
            throw xOSFileError(0x59003, "close failed");
        });
        guard.Finish();
    };
    EXPECT_THROW(leave(), xOSFileError);
    EXPECT_EQ(runs, 1) << "the destructor must not close a second time";
    EXPECT_TRUE(gIgnoredReports.empty()) << "the normal way out reports to its caller, not to the log";
}

TEST_F(IgnoredErrors, GuardLeftByAnotherErrorKeepsThatError) {
    // The cleanup fails while an error is on its way: the first error reaches the caller and the
    // cleanup's own is reported, with no terminate.
    try {
        CleanupGuard guard("closing the journal", [] { throw xOSFileError(0x59004, "close failed"); });
        throw xDBError(0x51001, "write failed");
    } catch (xDBError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51001u);
    }
    ASSERT_EQ(gIgnoredReports.size(), 1u);
    EXPECT_EQ(gIgnoredReports[0].code, 0x59004u);
}

TEST_F(IgnoredErrors, NeverThrowsEvenWhenTheHookDoes) {
    SetIgnoredErrorHook(&ThrowingHook);
    // Both are noexcept: a throw from the hook getting through would end the program here.
    IgnoreErrors("closing", [] { throw xOSFileError(0x59001, "x"); });
    try {
        throw 7;
    } catch (...) {
        LogIgnored("closing");
    }
    EXPECT_EQ(gIgnoredReports.size(), 2u);
    // The failed report left the thread able to report again.
    SetIgnoredErrorHook(&CaptureIgnored);
    IgnoreErrors("closing", [] { throw 8; });
    EXPECT_EQ(gIgnoredReports.size(), 3u);
}

TEST_F(IgnoredErrors, AReportThatFailsIsNotReportedAgain) {
    SetIgnoredErrorHook(&ReenteringHook);
    IgnoreErrors("closing the volume", [] { throw xVolumeError(0x97001, "gone"); });
    ASSERT_EQ(gIgnoredReports.size(), 1u);
    EXPECT_EQ(gIgnoredReports[0].where, "closing the volume");
}

TEST_F(IgnoredErrors, SilentWithoutAHook) {
    EXPECT_EQ(SetIgnoredErrorHook(nullptr), &CaptureIgnored);
    IgnoreErrors("shutting down", [] { throw xShutdownError(0x58001, "late"); });
    {
        CleanupGuard guard("shutting down", [] { throw 3; });
    }
    EXPECT_TRUE(gIgnoredReports.empty());
    EXPECT_EQ(SetIgnoredErrorHook(&CaptureIgnored), nullptr);
}

}  // namespace
}  // namespace brik
