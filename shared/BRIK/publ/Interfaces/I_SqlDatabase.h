// An SQL database of the system's own engine (id 1905): the open cursors made on it.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"

namespace brik {
struct I_Database;
}

namespace brik::zsql {

struct I_Cursor;

struct I_SqlDatabase : public I_Unknown {
    virtual u32 get_CursorCount() const = 0;
    // 1-based; no new reference; null for 0 and past the count.
    virtual I_Cursor* get_Cursor(u32 position) const = 0;
    // The database of the system's own engine under the SQL database.
    virtual smart_ptr<I_Database> get_BaseDatabase() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SqlDatabase::get_BaseDatabase");
    }
};

}  // namespace brik::zsql
