// A stored procedure or user-defined function of a database (interface 1955).
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/SharedEnums.h"
#include "Strings/String.h"

namespace brik {


class SP_Statistics;

// The compiled body the SQL layer attaches to a procedure. Until that layer exists nothing
// can run one.
struct I_StoredProcedureBody : public I_Unknown {
    virtual void Run(I_Unknown* arguments) {
        (void)arguments;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "StoredProcedureBody");
    }
};

struct I_StoredProcedure : public I_Unknown {
    virtual u32 get_ID() const = 0;
    virtual SP_Language get_Language() const = 0;
    virtual String get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual String get_Text() const = 0;
    // A new text drops the compiled body.
    virtual void put_Text(const String& text) = 0;
    // Counts a call; may be null.
    virtual smart_ptr<I_StoredProcedureBody> get_Body() = 0;
    virtual void put_Body(smart_ptr<I_StoredProcedureBody> body) = 0;
    virtual SP_Statistics& get_Statistics() = 0;
    virtual bool get_IsUDF() const = 0;
    virtual void put_IsUDF(bool udf) = 0;
    // 1 Volatile, 2 Stable, 3 Immutable, 4 Const.
    virtual i32 get_DeterministicLevel() const = 0;
    virtual void put_DeterministicLevel(i32 level) = 0;
    virtual u32 get_UDFResultLength() const = 0;
    virtual void put_UDFResultLength(u32 length) = 0;
    virtual void put_ArgumentCounts(u16 minimum, u16 maximum) = 0;
    virtual u16 get_MinArgumentCount() const = 0;
    virtual u16 get_MaxArgumentCount() const = 0;
    virtual void put_Signature(const String& signature) = 0;
    virtual String get_Signature() const = 0;
    // Passes the call to the body; nothing without one.
    virtual void Run(I_Unknown* arguments) = 0;
};

}  // namespace brik
