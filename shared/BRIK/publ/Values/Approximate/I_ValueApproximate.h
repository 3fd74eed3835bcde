// Precision and scale of a float or double value: they shape its text only.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"

namespace brik {

// Id 2206.
struct I_ValueApproximate : public I_Unknown {
    virtual u16 get_Precision() const = 0;
    virtual void put_Precision(u16 precision) = 0;
    virtual u16 get_Scale() const = 0;
    virtual void put_Scale(u16 scale) = 0;
};

}  // namespace brik
