#include "Structure/Tables/Aggregate.h"

#include "Exceptions/Exceptions.h"
#include "Structure/Tables/SchemaItems.h"

namespace brik {

namespace {

// Longer texts go to the text column of the schema row.
constexpr i32 kMaxAggregateTextLength = 503;

void PrepareByDescription(UDF_Aggr_Description& description, I_Database* database) {
    description.Prepare(smart_ptr<I_Database>(database));
}

AggregatePreparer gPreparer = &PrepareByDescription;

I_SchemaStorable* AggregateStorableOf(I_Database* database) {
    return database ? QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable) : nullptr;
}

void WriteLongText(I_Schema* schema, I_SchemaStorable* object, i32 property, const String& text) {
    if (text.length() > kMaxAggregateTextLength) schema->PutTextProperty(object, property, text, true);
    else schema->PutStringProperty(object, property, text, true);
}

String ReadLongText(I_Schema* schema, I_SchemaStorable* object, i32 property) {
    String text = schema->GetStringProperty(object, property, nullptr);
    return text.isEmpty() ? schema->GetTextProperty(object, property, nullptr) : text;
}

}  // namespace

void SetAggregatePreparer(AggregatePreparer preparer) { gPreparer = preparer ? preparer : &PrepareByDescription; }

UDF_Aggr::UDF_Aggr(I_Database* database, u32 id, const String& name, const String& text,
                   smart_ptr<UDF_Aggr_Description> description)
    : I_SchemaStorable_Impl(AggregateStorableOf(database), schema_kind::kUDF_Aggr),
      mDatabase(database),
      mID(id),
      mName(name),
      mText(text),
      mDescription(description ? description : smart_ptr<UDF_Aggr_Description>(new UDF_Aggr_Description(name, nullptr))) {}

UDF_Aggr::~UDF_Aggr() { RemoveAllGoods(); }

String UDF_Aggr::get_Description() const {
    String text("UDF_Aggregation function '");
    text.append(mName);
    text.append("'");
    return text;
}

smart_ptr<UDF_Aggr_Description> UDF_Aggr::get_Description() {
    mStatistics.Increment(0);
    if (!mPrepared) {
        gPreparer(*mDescription, mDatabase);
        mPrepared = true;
        Bind();
    }
    return mDescription;
}

void UDF_Aggr::Unprepare() {
    WarnConsumersAffected(String());
    mDescription->mStepFunction = nullptr;
    mDescription->mStepFunctionLanguage = 0;
    mDescription->mFinalFunction = nullptr;
    mDescription->mInitialState = nullptr;
    mDescription->mStateType = kExpr_NULL;
    mPrepared = false;
}

void UDF_Aggr::Bind() {
    if (!mDatabase) return;
    const UDF_Aggr_Parameters& params = mDescription->mParams;
    auto bindTo = [this](const String& function) {
        smart_ptr<I_StoredProcedure> procedure = mDatabase->get_StoredProcedure(function);
        if (auto* goods = procedure ? QueryInterfaceAs<I_Goods>(procedure.get(), iid::I_Goods) : nullptr)
            AddGoods(goods);
    };
    bindTo(params.SFUNC);
    if (!params.FINALFUNC.isEmpty()) bindTo(params.FINALFUNC);
}

UDF_Aggr_FunctionInfo UDF_Aggr::get_FunctionInfo() const {
    const UDF_Aggr_Parameters& params = mDescription->mParams;
    UDF_Aggr_FunctionInfo info;
    info.funcDescription = params.FuncDescription;
    info.expectedArgCountMin = params.ExpectedArgCountMin;
    info.expectedArgCountMax = params.ExpectedArgCountMax;
    info.argsDescription = params.ArgsDescription;
    info.resultType = params.RTYPE;
    return info;
}

void UDF_Aggr::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    const UDF_Aggr_Parameters& params = mDescription->mParams;
    schema->PutIntProperty(this, kPropAggrID, static_cast<i32>(mID), true);
    schema->PutStringProperty(this, kPropAggrName, mName, true);
    WriteLongText(schema.get(), this, kPropAggrText, mText);
    schema->PutStringProperty(this, kPropAggrSFUNC, params.SFUNC, true);
    schema->PutStringProperty(this, kPropAggrSTYPE, params.STYPE, true);
    schema->PutStringProperty(this, kPropAggrINITCOND, params.INITCOND, true);
    schema->PutStringProperty(this, kPropAggrRTYPE, params.RTYPE, true);
    schema->PutStringProperty(this, kPropAggrFINALFUNC, params.FINALFUNC, true);
    WriteLongText(schema.get(), this, kPropAggrArgumentsDesc, params.ArgsDescription);
    schema->PutLLongProperty(this, kPropAggrExpectedArgCountMin, params.ExpectedArgCountMin, true);
    schema->PutLLongProperty(this, kPropAggrExpectedArgCountMax, params.ExpectedArgCountMax, true);
    WriteLongText(schema.get(), this, kPropAggrFuncDesc, params.FuncDescription);
}

void UDF_Aggr::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    UDF_Aggr_Parameters& params = mDescription->mParams;
    mID = schema->GetIntProperty(this, kPropAggrID, nullptr);
    mName = schema->GetStringProperty(this, kPropAggrName, nullptr);
    mDescription->mName = mName;
    mText = ReadLongText(schema.get(), this, kPropAggrText);
    params.SFUNC = schema->GetStringProperty(this, kPropAggrSFUNC, nullptr);
    params.STYPE = schema->GetStringProperty(this, kPropAggrSTYPE, nullptr);
    params.INITCOND = schema->GetStringProperty(this, kPropAggrINITCOND, nullptr);
    params.RTYPE = schema->GetStringProperty(this, kPropAggrRTYPE, nullptr);
    params.FINALFUNC = schema->GetStringProperty(this, kPropAggrFINALFUNC, nullptr);
    params.ArgsDescription = ReadLongText(schema.get(), this, kPropAggrArgumentsDesc);
    params.ExpectedArgCountMin =
        static_cast<u16>(schema->GetLLongProperty(this, kPropAggrExpectedArgCountMin, nullptr));
    params.ExpectedArgCountMax =
        static_cast<u16>(schema->GetLLongProperty(this, kPropAggrExpectedArgCountMax, nullptr));
    params.FuncDescription = ReadLongText(schema.get(), this, kPropAggrFuncDesc);
}

}  // namespace brik
