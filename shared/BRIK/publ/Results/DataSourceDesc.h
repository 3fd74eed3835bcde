// A data source described by value: its kind, an optional SQL database and named typed
// parameters; written into a packet for the server.
#pragma once

#include <utility>

#include "Arrays/Array.h"
#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Serializable.h"
#include "Interfaces/I_SqlDatabase.h"
#include "Interfaces/SqlEnums.h"
#include "Strings/String.h"
#include "Values/I_Value.h"

namespace brik::zsql {

enum EDataSourceType : u32 {
    kDataSource_None = 0,
    // Over a database of the system's own engine.
    kDataSource_Zelora = 1
};

class DataSourceDesc : public I_Serializable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(DataSourceDesc)
        BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    using ArrayOfNames = ArrayOfClasses<String>;
    using ArrayOfValues = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

    DataSourceDesc() : DataSourceDesc(kDataSource_None) {}
    explicit DataSourceDesc(EDataSourceType type);
    DataSourceDesc(const DataSourceDesc&) = delete;
    DataSourceDesc& operator=(const DataSourceDesc&) = delete;
    ~DataSourceDesc() override = default;

    void put_Type(EDataSourceType type) { mType = type; }
    EDataSourceType get_Type() const { return mType; }
    void put_ZeloraDb(smart_ptr<I_SqlDatabase> database) { mDatabase = std::move(database); }
    smart_ptr<I_SqlDatabase> get_ZeloraDb() const { return mDatabase; }

    // Appended in order; a name may repeat.
    void put_Param(const String& name, smart_ptr<I_Value> value);
    u32 get_ParamCount() const { return mNames->get_Count(); }
    // 1-based; outside 1 to the count an empty name and a null value.
    const String& get_ParamName(u32 index) const;
    smart_ptr<I_Value> get_ParamValue(u32 index) const;
    // The first parameter of exactly that name (case-sensitive), null when none.
    smart_ptr<I_Value> get_ParamValue(const String& name) const;

    // Reads nothing: descriptions travel from client to server only.
    void From(I_PacketRcv* packet, bool flag = false) override;
    // u16 type; for kDataSource_Zelora the database's u64 remote id (0 when the database is no
    // proxy of a server database); u32 count; per parameter its name, u32 type, u32 length,
    // u8 nullable, u8 null and, when not null, the value's own form. Counts as one item.
    void To(I_PacketSnd* packet, bool flag = false) const override;

  private:
    EDataSourceType mType;
    smart_ptr<ArrayOfNames> mNames;
    smart_ptr<ArrayOfValues> mValues;
    smart_ptr<I_SqlDatabase> mDatabase;
};

// Type kDataSource_Zelora over database with "ECursorLocation", "ELockType" and
// "ECursorDirection", each a nullable UShort, in that order.
smart_ptr<DataSourceDesc> CreateDataSource_Zelora(smart_ptr<I_SqlDatabase> database, ECursorLocation location,
                                                  ELockType lockType, ECursorDirection direction);

}  // namespace brik::zsql
