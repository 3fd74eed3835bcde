// Type objects of a database: the common base (the built-in types use it as it is: read-only)
// and the storable user type that keeps its properties in the schema.
#pragma once

#include <vector>

#include "Interfaces/I_Type.h"
#include "Records/ForeignPlugin.h"
#include "Strings/String.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik {

// Schema row of a type and its property rows.
inline constexpr i32 kSchemaKindType = 6;
inline constexpr i32 kPropTypeID = 120;
inline constexpr i32 kPropTypeName = 121;
inline constexpr i32 kPropTypeCategory = 122;
inline constexpr i32 kPropTypeInstantiable = 123;
inline constexpr i32 kPropTypeFinal = 124;
inline constexpr i32 kPropTypeDefaultValue = 125;
inline constexpr i32 kPropTypeBaseID = 126;

// 1 to 128 units, the first a letter, a digit or "_".
bool IsValidTypeName(const String& name);

class Type_Imp : public I_Type, public ForeignPlugin_imp {
  public:
    // The database is not counted: it holds its types.
    Type_Imp(u32 id, I_Database* database);
    Type_Imp(const Type_Imp&) = delete;
    Type_Imp& operator=(const Type_Imp&) = delete;
    ~Type_Imp() override;

    String get_TypeName() const override { return mName; }
    String get_DefaultValue() const override { return mDefault; }
    u32 get_ID() const override { return mID; }
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsRemote() const override { return mRemote != 0; }
    void put_IsRemote(bool) override {}
    // Built-in types refuse every setter (ERR_TYPE_HAS_INTERNAL_CATEGORY).
    void put_TypeName(const String& name) override;
    bool get_IsInstantiable() const override { return mInstantiable != 0; }
    void put_IsInstantiable(bool flag) override;
    bool get_IsFinal() const override { return mFinal != 0; }
    void put_IsFinal(bool flag) override;
    u32 get_TimeStamp() const override { return mTimeStamp; }
    void put_DefaultValue(const String& text) override;
    void RegisterBaseType(I_Type* type) override;
    smart_ptr<I_Type> get_BaseType() const override { return mBase; }
    // The same type may be registered twice.
    void RegisterDerivedType(I_Type* type) override;
    // Removes the first registration; ERR_TYPE_WRONG_BASETYPE when there is none.
    void UnRegisterDerivedType(I_Type* type) override;
    u32 get_DerivedTypeCount() const override { return static_cast<u32>(mDerived.size()); }
    smart_ptr<I_Type> get_DerivedType(u32 index) const override;

    // The builder of a built-in or restored type names it; no checks.
    void SetNameUnchecked(const String& name) { mName = name; }
    I_Database* get_DatabasePtr() const { return mDatabase; }

  protected:
    // Takes the next value of the process-wide change counter.
    void Touch();
    [[noreturn]] void ThrowInternalCategory() const;

    u32 mTimeStamp = 0;
    u32 mID;
    u32 mPendingBaseID = 0;
    I_Database* mDatabase;
    String mName;
    u8 mRemote = 0;
    u8 mInstantiable = 1;
    u8 mFinal = 0;
    String mDefault;
    smart_ptr<I_Type> mBase;
    std::vector<smart_ptr<I_Type>> mDerived;
};

// A user type kept in the schema (kind row 6). Fields and other users register as consumers.
class Type_Imp_Storable : public Type_Imp, public Goods_Imp, public I_SchemaStorable_Impl {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Type_Imp_Storable)
    BRIK_INTERFACE(I_Type, iid::I_Type)
    BRIK_INTERFACE(I_Goods, iid::I_Goods)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Parent: the database's schema side (null without one). The category is that of the values
    // the type describes (the type factory's argument).
    Type_Imp_Storable(u32 id, I_Database* database, I_SchemaStorable* parent, u32 category);

    u32 get_Category() const override { return mCategory; }
    u32 get_MaxChars() const override;

    void put_TypeName(const String& name) override;
    void put_IsInstantiable(bool flag) override;
    void put_IsFinal(bool flag) override;
    void put_DefaultValue(const String& text) override;
    void RegisterBaseType(I_Type* type) override;

    // Goods
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kType; }
    String get_Description() const override;

    // Schema
    bool get_IsPersistent() const override { return true; }
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;
    // After every type is loaded: finds the base by its stored id (ERR_TYPE_BASETYPE_NOT_FOUND).
    void Resolve();
    u32 get_PendingBaseID() const { return mPendingBaseID; }

  protected:
    // Step 1 of every setter: ERR_DB_READ_ONLY on a read-only schema the type is registered in.
    void CheckWritable() const;
    // ERR_TYPE_IN_USE when an object uses the type.
    void CheckNotUsed() const;
    // The schema when the type is registered and stored, else null.
    smart_ptr<I_Schema> StoringSchema() const;

  private:
    u32 mCategory;
};

}  // namespace brik
