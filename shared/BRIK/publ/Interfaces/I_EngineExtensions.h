// The engine objects that the DuckDB plug-in and an SQLite extension leave in the foundation's
// slots (ids 3008, 3007); the kernel and the server take them from there.
#pragma once

#include "Base/I_Unknown.h"

namespace brik::zsql {

struct I_DuckDBExtension : public I_Unknown {};
struct I_SqliteExtension : public I_Unknown {};

}  // namespace brik::zsql
