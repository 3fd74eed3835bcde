// A client connection as the foundation sees it: errors carry it and ask it for its error text.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

class String;

struct I_Connection : public I_Unknown {
    // The connection's current error description.
    virtual String get_ErrorDescription() const = 0;
};

}  // namespace brik
