#include "Services/Strings/InitBackpointers.h"

#include <unicode/ucnv.h>
#include <unicode/uloc.h>

#include "Locks/GlobalEngineLocker.h"
#include "Services/ICU/LocalizationHooks.h"
#include "Services/Strings/String_ICU.h"
#include "Strings/String.h"

namespace brik {

namespace {

// One stateless factory for the life of the process. It is never destroyed, so strings that
// static objects destroy at exit (in any library) still free their objects through it.
StringFactory& TheFactory() {
    static StringFactory* factory = new StringFactory();
    return *factory;
}

// Results must not depend on the machine's locale or encoding settings.
void PinIcuDefaults() {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
    ucnv_setDefaultName("UTF-8");
}

// Any program that links zkernel gets working strings before main. The early priority runs it
// before the library's other static objects, which may already hold strings.
struct KernelLoadInstaller {
    KernelLoadInstaller() { InitBackpointers(); }
};
__attribute__((init_priority(101))) KernelLoadInstaller gKernelLoadInstaller;

}  // namespace

void InitBackpointers() {
    GlobalEngineLocker lock;
    PinIcuDefaults();
    StringFactory& factory = TheFactory();
    // The process-wide object lives in static storage; the count keeps it from deleting itself.
    if (factory.get_RefsCount() == 0) factory.AddRef();
    String::sFactory = &factory;
    internal::InstallTextHooks();
    internal::InstallLocalizationHooks();
}

}  // namespace brik
