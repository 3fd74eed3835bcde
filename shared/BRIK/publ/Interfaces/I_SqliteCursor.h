// A cursor over an SQLite database (id 1909).
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {
struct I_Value;
}

namespace brik::zsql {

struct I_SqliteCursor : public I_Unknown {
    // What the cursor export reads: columns are 0-based; a new cursor stands before its first row.
    virtual u32 get_ColumnCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SqliteCursor::get_ColumnCount"); }
    virtual String get_ColumnName(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SqliteCursor::get_ColumnName");
    }
    // Moves to the next row; false when there is none.
    virtual bool NextRecord() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SqliteCursor::NextRecord"); }
    // The column's value in the current row.
    virtual smart_ptr<I_Value> get_Value(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SqliteCursor::get_Value");
    }
};

}  // namespace brik::zsql
