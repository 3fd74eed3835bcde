// A report of the report engine, as the printing services see it.
#pragma once

#include "Base/I_Unknown.h"
#include "Strings/String.h"

namespace brik::zsql {

struct I_ZReport : public I_Unknown {
    // The report's own page orientation and paper: the defaults of its print options.
    virtual bool get_PaperOrientationLandscape() const = 0;
    virtual String get_DesignPaperFormat() const = 0;
};

}  // namespace brik::zsql
