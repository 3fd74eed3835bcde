// A cursor of the SQL layer: the rows a query made, read through its table face (id 2001).
#pragma once

#include "Interfaces/I_Table.h"

namespace brik::zsql {

struct I_Cursor : public I_Table {};

}  // namespace brik::zsql
