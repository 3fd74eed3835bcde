// Installs the kernel's converter, locale and system-localizable factories into the foundation.
#pragma once

namespace brik::internal {

// Fills pCreateConverter_void, pCreateConverter_a, pCreateLocale, pGetLocalizableSys_Exclusive and
// pGetLocalizableSys_Shared. Safe to call again: installs the same functions.
void InstallLocalizationHooks();

}  // namespace brik::internal
