// A key-value store of a database (id 1101).
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct I_KeyValue : public I_Unknown {};

}  // namespace brik
