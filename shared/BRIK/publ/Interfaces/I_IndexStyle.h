// An index style of a database (id 901).
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct I_IndexStyle : public I_Unknown {};

}  // namespace brik
