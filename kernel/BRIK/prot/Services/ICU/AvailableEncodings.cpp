#include <cstring>
#include <string>

#include "Locks/GlobalEngineLocker.h"
#include "Services/ICU/ICU_Wrappers.h"

namespace brik {

smart_ptr<ArrayOfClasses<String>> GetAvailableEncodings(const char* standard) {
    GlobalEngineLocker engine;
    smart_ptr<ArrayOfClasses<String>> result(new ArrayOfClasses<String>());
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration* names = ucnv_openAllNames(&status);
    if (U_FAILURE(status) || !names) {
        if (names) uenum_close(names);
        return result;
    }
    for (;;) {
        UErrorCode step = U_ZERO_ERROR;
        const char* name = uenum_next(names, nullptr, &step);
        if (U_FAILURE(step) || !name) break;
        UErrorCode lookup = U_ZERO_ERROR;
        const char* standardName = ucnv_getStandardName(name, standard, &lookup);
        if (U_FAILURE(lookup) || !standardName) continue;
        // Converter names are invariant ASCII.
        std::u16string wide(standardName, standardName + std::strlen(standardName));
        result->AddItem(String(wide.c_str(), static_cast<int>(wide.size())));
    }
    uenum_close(names);
    return result;
}

}  // namespace brik
