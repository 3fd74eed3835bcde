// A cursor over a DuckDB database (id 408): read as the SQLite cursor is.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {
struct I_Value;
}

namespace brik::zsql {

struct I_DuckDBCursor : public I_Unknown {
    virtual u32 get_ColumnCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DuckDBCursor::get_ColumnCount"); }
    virtual String get_ColumnName(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DuckDBCursor::get_ColumnName");
    }
    virtual bool NextRecord() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DuckDBCursor::NextRecord"); }
    virtual smart_ptr<I_Value> get_Value(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DuckDBCursor::get_Value");
    }
};

}  // namespace brik::zsql
