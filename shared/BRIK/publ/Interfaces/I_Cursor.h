// A cursor of the SQL layer: the rows a query made, read through its table face (id 2001).
#pragma once

#include "Interfaces/I_Table.h"

namespace brik::zsql {

struct I_Cursor : public I_Table {
    // The table that holds the cursor's records (the cursor's own table face for a plain result).
    virtual smart_ptr<I_Table> get_Table() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Cursor::get_Table"); }
};

}  // namespace brik::zsql
