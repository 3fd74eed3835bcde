// Cleanup that must not fail: what it swallows is reported, with what was being done, then the
// caller goes on. For destructors, rollback after a failure, and closes while another error is on
// its way.
#pragma once

#include <type_traits>
#include <utility>

#include "Base/Types.h"

namespace brik {

class String;

// Where ignored errors go: what was being done, the error's code (0 when it is no xException) and
// its text ("unknown exception" when there is none). It may throw; what it throws is dropped.
using IgnoredErrorHook = void (*)(const char* where, u32 code, const String& text);

// The kernel installs its log at start and takes it away at shut-down; null (the default) keeps
// ignored errors silent. Returns the hook it replaces.
IgnoredErrorHook SetIgnoredErrorHook(IgnoredErrorHook hook) noexcept;

// Inside a catch block: reports the exception being handled, labelled with where ("closing the
// journal"), and returns. Silent outside a handler, without a hook, and while a report of the
// same thread is under way (a log that fails while it writes does not report itself).
void LogIgnored(const char* where) noexcept;

// Runs fn; whatever it throws is reported and swallowed.
template <class Fn>
void IgnoreErrors(const char* where, Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        LogIgnored(where);
    }
}

// Runs fn when the scope is left, unless dismissed; what it throws there is reported and
// swallowed. Finish runs it early on the normal way out, and there its failure passes on.
//     CleanupGuard close("closing the dump file", [&] { file->Close(); });
template <class Fn>
class CleanupGuard {
  public:
    CleanupGuard(const char* where, Fn fn) noexcept(std::is_nothrow_move_constructible_v<Fn>)
        : mWhere(where), mFn(std::move(fn)) {}
    CleanupGuard(const CleanupGuard&) = delete;
    CleanupGuard& operator=(const CleanupGuard&) = delete;
    ~CleanupGuard() {
        if (mArmed) IgnoreErrors(mWhere, mFn);
    }

    void Dismiss() noexcept { mArmed = false; }
    void Finish() {
        mArmed = false;
        mFn();
    }

  private:
    const char* mWhere;
    Fn mFn;
    bool mArmed = true;
};

}  // namespace brik
