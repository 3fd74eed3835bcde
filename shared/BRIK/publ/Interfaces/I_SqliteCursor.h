// A cursor over an SQLite database (id 1909).
#pragma once

#include "Base/I_Unknown.h"

namespace brik::zsql {

struct I_SqliteCursor : public I_Unknown {};

}  // namespace brik::zsql
