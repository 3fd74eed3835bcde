#include "Localization/Localization.h"

#include "Exceptions/Exceptions.h"

namespace brik {

namespace internal {
CreateConverterVoidFn pCreateConverter_void = nullptr;
CreateConverterNamedFn pCreateConverter_a = nullptr;
CreateLocaleFn pCreateLocale = nullptr;
GetLocalizableSysFn pGetLocalizableSys_Exclusive = nullptr;
GetLocalizableSysFn pGetLocalizableSys_Shared = nullptr;
}  // namespace internal

const char* gDefaultSysEncoding = nullptr;

namespace {
[[noreturn]] void ThrowNotInstalled(const char* what) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::string(what) + " before the kernel has started");
}
}  // namespace

I_Converter* CreateConverter() {
    if (!internal::pCreateConverter_void) ThrowNotInstalled("CreateConverter");
    return internal::pCreateConverter_void();
}

I_Converter* CreateConverter(const char* encoding) {
    if (!internal::pCreateConverter_a) ThrowNotInstalled("CreateConverter");
    return internal::pCreateConverter_a(encoding);
}

I_Locale* CreateLocale(const char* name) {
    if (!internal::pCreateLocale) ThrowNotInstalled("CreateLocale");
    return internal::pCreateLocale(name);
}

smart_ptr<I_Localizable> GetLocalizableSys_Exclusive() {
    if (!internal::pGetLocalizableSys_Exclusive) ThrowNotInstalled("GetLocalizableSys_Exclusive");
    return internal::pGetLocalizableSys_Exclusive();
}

smart_ptr<I_Localizable> GetLocalizableSys_Shared() {
    if (!internal::pGetLocalizableSys_Shared) ThrowNotInstalled("GetLocalizableSys_Shared");
    return internal::pGetLocalizableSys_Shared();
}

}  // namespace brik
