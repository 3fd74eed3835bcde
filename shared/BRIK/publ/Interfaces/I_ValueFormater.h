// A value formatter made by the kernel (numbers, currencies, dates as locale text).
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

// The formatter's own operations belong to the kernel's formatter and are appended there.
struct I_ValueFormater : public I_Unknown {};

}  // namespace brik
