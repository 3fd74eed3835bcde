// Hooks through which the foundation obtains converters, locales and the system localizables.
// All are absent at load; the kernel installs them when it starts.
#pragma once

#include "Base/smart_ptr.h"
#include "Localization/I_Collator.h"
#include "Localization/I_Converter.h"
#include "Localization/I_Locale.h"
#include "Localization/I_Localizable.h"

namespace brik {

namespace internal {

using CreateConverterVoidFn = I_Converter* (*)();
using CreateConverterNamedFn = I_Converter* (*)(const char* encoding);
using CreateLocaleFn = I_Locale* (*)(const char* name);
using GetLocalizableSysFn = smart_ptr<I_Localizable> (*)();

extern CreateConverterVoidFn pCreateConverter_void;
extern CreateConverterNamedFn pCreateConverter_a;
extern CreateLocaleFn pCreateLocale;
extern GetLocalizableSysFn pGetLocalizableSys_Exclusive;
extern GetLocalizableSysFn pGetLocalizableSys_Shared;

}  // namespace internal

// Name of the encoding of the system localizables; null means ICU's default converter.
extern const char* gDefaultSysEncoding;

// Forwarders, one call through each hook. A hook not yet installed raises xFeatureError.
// The caller owns (deletes) a returned converter or locale.
I_Converter* CreateConverter();
I_Converter* CreateConverter(const char* encoding);
I_Locale* CreateLocale(const char* name);
// The system localizable reserved for the calling thread.
smart_ptr<I_Localizable> GetLocalizableSys_Exclusive();
// The system localizable that every thread shares.
smart_ptr<I_Localizable> GetLocalizableSys_Shared();

}  // namespace brik
