#pragma once
// ZINVARIANT(cond, "what"): checks an invariant the code relies on (a README numbers them).
// Active in Dev and sanitizer builds, compiled out in Release (NDEBUG). A broken invariant means a bug
// in our code, never bad input, so it stops the process at once instead of unwinding through data that
// may already be inconsistent.

namespace brik::internal {
[[noreturn]] void InvariantFailed(const char* inWhat, const char* inCond, const char* inFile, int inLine) noexcept;
}

#ifdef NDEBUG
#define ZINVARIANT(cond, what) ((void)0)
#else
#define ZINVARIANT(cond, what) \
    ((cond) ? (void)0 : ::brik::internal::InvariantFailed((what), #cond, __FILE__, __LINE__))
#endif
