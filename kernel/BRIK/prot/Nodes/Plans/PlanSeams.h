// What the plan layer installs into the kernel's seams at start.
#pragma once

namespace brik {

// Indirect tables filled from a search condition resolve it through a WHERE plan of their base.
void InstallSearchConditionResolver();

}  // namespace brik
