#include "Exceptions/IgnoredErrors.h"

#include <atomic>
#include <exception>

#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {

namespace {

// Constant-initialised: valid before any constructor of the process runs and after every destructor.
std::atomic<IgnoredErrorHook> gIgnoredErrorHook{nullptr};
thread_local bool tReporting = false;

void Report(IgnoredErrorHook hook, const char* where) {
    try {
        throw;
    } catch (xException& e) {
        hook(where, e.get_ErrorCode(), e.get_ErrorString());
    } catch (const std::exception& e) {
        hook(where, 0, String(e.what()));
    } catch (...) {
        hook(where, 0, String(u"unknown exception"));
    }
}

}  // namespace

IgnoredErrorHook SetIgnoredErrorHook(IgnoredErrorHook hook) noexcept {
    return gIgnoredErrorHook.exchange(hook, std::memory_order_acq_rel);
}

void LogIgnored(const char* where) noexcept {
    const IgnoredErrorHook hook = gIgnoredErrorHook.load(std::memory_order_acquire);
    if (!hook || tReporting || !std::current_exception()) return;
    tReporting = true;
    try {
        Report(hook, where ? where : "");
    } catch (...) {
        // The report itself failed (no memory, a broken log): there is nothing left to tell it to.
    }
    tReporting = false;
}

}  // namespace brik
