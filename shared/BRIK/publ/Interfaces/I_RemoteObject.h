// The face (id 301) through which a client-side proxy of a server object tells the object's
// remote id.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct I_RemoteObject : public I_Unknown {
    virtual u64 get_RemoteID() const = 0;
};

}  // namespace brik
