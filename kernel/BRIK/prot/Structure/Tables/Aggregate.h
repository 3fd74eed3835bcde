// A user-defined aggregate (CREATE AGGREGATE): a schema object that makes an aggregate out of a
// step function and an optional final function of the database. The description is compiled on
// first use and again after Unprepare; each compilation binds the aggregate as a user of its
// functions. Persists in its schema row (kind 21, properties 189-200).
#pragma once

#include "Interfaces/I_Database.h"
#include "Nodes/Functions/UDF_Aggr_Description.h"
#include "Records/ForeignPlugin.h"
#include "Services/Statistics/Statistics.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik {

inline constexpr i32 kPropAggrID = 189;
inline constexpr i32 kPropAggrName = 190;
inline constexpr i32 kPropAggrText = 191;
inline constexpr i32 kPropAggrSFUNC = 192;
inline constexpr i32 kPropAggrSTYPE = 193;
inline constexpr i32 kPropAggrINITCOND = 194;
inline constexpr i32 kPropAggrRTYPE = 195;
inline constexpr i32 kPropAggrFINALFUNC = 196;
inline constexpr i32 kPropAggrArgumentsDesc = 197;
inline constexpr i32 kPropAggrExpectedArgCountMin = 198;
inline constexpr i32 kPropAggrExpectedArgCountMax = 199;
inline constexpr i32 kPropAggrFuncDesc = 200;

// What listings of functions show of an aggregate.
struct UDF_Aggr_FunctionInfo {
    String funcDescription;
    u16 expectedArgCountMin = 0;
    u16 expectedArgCountMax = 0;
    String argsDescription;
    String resultType;
};

struct I_UDF_Aggr : public I_Unknown {
    virtual u32 get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual const String& get_Text() const = 0;
    // Compiled against the database when it is not yet; counts one use.
    virtual smart_ptr<UDF_Aggr_Description> get_Description() = 0;
    // Warns the users and drops the compiled parts.
    virtual void Unprepare() = 0;
    // Registers the aggregate as a user of its step function and, when named, its final function.
    virtual void Bind() = 0;
    virtual UDF_Aggr_Statistics& get_Statistics() = 0;
    virtual UDF_Aggr_FunctionInfo get_FunctionInfo() const = 0;
};

// The compilation of a description against a database. Until the SQL layer installs its own, the
// description's own preparation runs. nullptr puts that back.
using AggregatePreparer = void (*)(UDF_Aggr_Description& description, I_Database* database);
void SetAggregatePreparer(AggregatePreparer preparer);

class UDF_Aggr final : public I_UDF_Aggr,
                       public Goods_Imp,
                       public Consumer_Imp,
                       public I_SchemaStorable_Impl,
                       public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(UDF_Aggr)
    BRIK_INTERFACE(I_UDF_Aggr, iid::I_UDF_Aggr)
    BRIK_INTERFACE(I_Goods, iid::I_Goods)
    BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The description is shared with the caller; a blank one is made when null (the loader's case).
    UDF_Aggr(I_Database* database, u32 id, const String& name, const String& text,
             smart_ptr<UDF_Aggr_Description> description);
    ~UDF_Aggr() override;

    u32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    const String& get_Text() const override { return mText; }
    smart_ptr<UDF_Aggr_Description> get_Description() override;
    void Unprepare() override;
    void Bind() override;
    UDF_Aggr_Statistics& get_Statistics() override { return mStatistics; }
    UDF_Aggr_FunctionInfo get_FunctionInfo() const override;
    bool get_IsPrepared() const { return mPrepared; }
    // The description as it was made, not compiled (a clone copies it).
    const smart_ptr<UDF_Aggr_Description>& get_DescriptionAsDefined() const { return mDescription; }

    // Dependency faces.
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kUDF_Aggr; }
    String get_Description() const override;
    String get_AffectedName() const override { return mName; }

    // Schema
    bool get_IsPersistent() const override { return true; }
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;

  private:
    I_Database* mDatabase;
    u32 mID;
    String mName;
    String mText;
    smart_ptr<UDF_Aggr_Description> mDescription;
    bool mPrepared = false;
    UDF_Aggr_Statistics mStatistics;
};

}  // namespace brik
