#include "Services/ICU/LocalizationHooks.h"

#include "Localization/Localization.h"
#include "Services/ICU/ICU_Wrappers.h"
#include "Services/Localizable/Localizable_Sys.h"

namespace brik::internal {

void InstallLocalizationHooks() {
    pCreateConverter_void = &CreateConverter_ICU_Default;
    pCreateConverter_a = &CreateConverter_ICU;
    pCreateLocale = &CreateLocale_ICU;
    pGetLocalizableSys_Exclusive = &GetLocalizableSys_Exclusive_Imp;
    pGetLocalizableSys_Shared = &GetLocalizableSys_Shared_Imp;
}

}  // namespace brik::internal
