// A named schema object holding the source text of a procedure or user-defined function, its
// language and function attributes and, once the SQL layer has compiled it, its body.
#pragma once

#include "Interfaces/I_Database.h"
#include "Interfaces/I_StoredProcedure.h"
#include "Records/ForeignPlugin.h"
#include "Values/EnumerationTexts.h"
#include "Services/Statistics/Statistics.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik {

// The language names are those of SP_Language2String/String2SP_Language (Values/EnumerationTexts.h).

class StoredProcedure : public I_StoredProcedure,
                        public Goods_Imp,
                        public Consumer_Imp,
                        public I_SchemaStorable_Impl,
                        public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(StoredProcedure)
        BRIK_INTERFACE(I_StoredProcedure, iid::I_StoredProcedure)
        BRIK_INTERFACE(I_Goods, iid::I_Goods)
        BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
        BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // database may be null (a procedure of no database).
    StoredProcedure(I_Database* database, String name, SP_Language language);
    ~StoredProcedure() override;

    // I_StoredProcedure
    u32 get_ID() const override { return mID; }
    SP_Language get_Language() const override { return mLanguage; }
    String get_Name() const override { return mName; }
    void put_Name(const String& name) override;
    String get_Text() const override { return mText; }
    void put_Text(const String& text) override;
    smart_ptr<I_StoredProcedureBody> get_Body() override;
    // A null body warns the objects that use this procedure.
    void put_Body(smart_ptr<I_StoredProcedureBody> body) override;
    SP_Statistics& get_Statistics() override { return mStatistics; }
    bool get_IsUDF() const override { return mIsUDF; }
    void put_IsUDF(bool udf) override;
    i32 get_DeterministicLevel() const override { return mDeterministicLevel; }
    void put_DeterministicLevel(i32 level) override;
    u32 get_UDFResultLength() const override { return mUDFResultLength; }
    void put_UDFResultLength(u32 length) override;
    void put_ArgumentCounts(u16 minimum, u16 maximum) override {
        mMinArguments = minimum;
        mMaxArguments = maximum;
    }
    u16 get_MinArgumentCount() const override { return mMinArguments; }
    u16 get_MaxArgumentCount() const override { return mMaxArguments; }
    void put_Signature(const String& signature) override { mSignature = signature; }
    String get_Signature() const override { return mSignature; }
    void Run(I_Unknown* arguments) override;

    // Both dependency faces.
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kStoredProcedure; }
    String get_Description() const override;
    void OnGoodsAffected() override { put_Body(nullptr); }
    String get_AffectedName() const override { return mName; }

    // I_SchemaStorable
    bool get_IsPersistent() const override { return true; }
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;

    void put_ID(u32 id) { mID = id; }

  private:
    // Read-only refusal; answers whether the change is to be written.
    bool PrepareChange() const;
    void WriteText(I_Schema* schema);

    SP_Language mLanguage;
    bool mIsUDF = false;
    i32 mDeterministicLevel = 1;
    u32 mUDFResultLength = 0;
    I_Database* mDatabase;
    u32 mID = 0;
    String mName;
    String mText;
    smart_ptr<I_StoredProcedureBody> mBody;
    SP_Statistics mStatistics;
    u16 mMinArguments = 0;
    u16 mMaxArguments = 0;
    String mSignature;
};

}  // namespace brik
