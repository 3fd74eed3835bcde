// A node of a compiled expression tree (interface id 552); its operations come with the
// expression layer.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct I_ENode : public I_Unknown {};

}  // namespace brik
