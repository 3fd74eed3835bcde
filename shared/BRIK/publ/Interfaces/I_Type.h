// A named schema type of a database (enumerations and other user types).
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"

namespace brik {

class String;
struct I_Database;

struct I_Type : public I_Unknown {
    virtual String get_TypeName() const = 0;
    // A character count kept by the type.
    virtual u32 get_MaxChars() const = 0;
    // The default as text; empty when there is none.
    virtual String get_DefaultValue() const = 0;

    // The kind of type (kTypeCategoryEnumerated, 11, for enumerations).
    virtual u32 get_Category() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::get_Category"); }

    // The rest of a type object, in slot order after the operations above.
    virtual u32 get_ID() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::get_ID"); }
    // With a new reference.
    virtual smart_ptr<I_Database> get_Database() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::get_Database"); }
    virtual bool get_IsRemote() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::get_IsRemote"); }
    virtual void put_IsRemote(bool remote) {
        (void)remote;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::put_IsRemote");
    }
    virtual void put_TypeName(const String& name) {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::put_TypeName");
    }
    virtual bool get_IsInstantiable() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::get_IsInstantiable"); }
    virtual void put_IsInstantiable(bool flag) {
        (void)flag;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::put_IsInstantiable");
    }
    virtual bool get_IsFinal() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::get_IsFinal"); }
    virtual void put_IsFinal(bool flag) {
        (void)flag;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::put_IsFinal");
    }
    virtual u32 get_TimeStamp() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::get_TimeStamp"); }
    virtual void put_DefaultValue(const String& text) {
        (void)text;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::put_DefaultValue");
    }
    virtual void RegisterBaseType(I_Type* type) {
        (void)type;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::RegisterBaseType");
    }
    // With a new reference, or null.
    virtual smart_ptr<I_Type> get_BaseType() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::get_BaseType"); }
    virtual void RegisterDerivedType(I_Type* type) {
        (void)type;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::RegisterDerivedType");
    }
    virtual void UnRegisterDerivedType(I_Type* type) {
        (void)type;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::UnRegisterDerivedType");
    }
    virtual u32 get_DerivedTypeCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::get_DerivedTypeCount"); }
    // 1-based, with a new reference; null outside 1..count.
    virtual smart_ptr<I_Type> get_DerivedType(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Type::get_DerivedType");
    }
};

}  // namespace brik
