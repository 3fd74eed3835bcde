#include "Services/ICU/LocalizationHooks.h"

namespace brik::internal {

void InstallLocalizationHooks() {}

}  // namespace brik::internal
