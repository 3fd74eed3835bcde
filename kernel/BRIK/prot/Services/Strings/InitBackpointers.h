// Installs the kernel's string factory and text hooks into the foundation.
#pragma once

namespace brik {

// Runs under the global engine lock. Safe to call again: installs the same objects.
// Also pins ICU's default locale ("en_US") and converter ("UTF-8").
void InitBackpointers();

namespace internal {
// Fills the pzu_* text hooks (done by InitBackpointers).
void InstallTextHooks();
}  // namespace internal

}  // namespace brik
