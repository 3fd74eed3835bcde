// Initial subkeys and substitution boxes of Blowfish.
#pragma once

#include "Base/Types.h"

namespace brik {

extern const u32 kBlowfishInitP[18];
extern const u32 kBlowfishInitS[4][256];

}  // namespace brik
