// The face of a value that carries a run of bytes.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"

namespace brik {

struct I_ValueBinary : public I_Unknown {
    // Copies at most n bytes; answers the count.
    virtual u32 get_Data(u8* destination, u32 n) const = 0;
    // A null source or n 0 makes the value NULL; the room never grows here.
    virtual void put_Data(const u8* source, u32 n) = 0;
};

}  // namespace brik
