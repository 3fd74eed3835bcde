#include "Structure/Database/Type_Imp.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Structure/Database/BuiltInTypes.h"
#include "Services/Utilities/RunTimeStamp.h"
#include "Structure/Database/Database.h"

namespace brik {

namespace {
bool IsAsciiLetterOrDigit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
}  // namespace

bool IsValidTypeName(const String& name) {
    const i32 n = name.length();
    if (n < 1 || n > 128) return false;
    const char16_t c = name.c_str()[0];
    // Letters beyond ASCII count as letters.
    return c == u'_' || IsAsciiLetterOrDigit(c) || c >= 0x80;
}

Type_Imp::Type_Imp(u32 id, I_Database* database) : mID(id), mDatabase(database) { Touch(); }

Type_Imp::~Type_Imp() = default;

// The process-wide run stamp: a new type takes the next value, and so does every change.
void Type_Imp::Touch() { mTimeStamp = GetRunTimeStamp(); }

void Type_Imp::ThrowInternalCategory() const {
    throw xTypeError(ERR_TYPE_HAS_INTERNAL_CATEGORY, mName.c_str());
}

smart_ptr<I_Database> Type_Imp::get_Database() const { return smart_ptr<I_Database>(mDatabase); }

void Type_Imp::put_TypeName(const String&) { ThrowInternalCategory(); }
void Type_Imp::put_IsInstantiable(bool) { ThrowInternalCategory(); }
void Type_Imp::put_IsFinal(bool) { ThrowInternalCategory(); }
void Type_Imp::put_DefaultValue(const String&) { ThrowInternalCategory(); }
void Type_Imp::RegisterBaseType(I_Type*) { ThrowInternalCategory(); }

void Type_Imp::RegisterDerivedType(I_Type* type) {
    if (mDerived.empty()) mDerived.reserve(10);
    mDerived.emplace_back(type);
    Touch();
}

void Type_Imp::UnRegisterDerivedType(I_Type* type) {
    auto it = std::find_if(mDerived.begin(), mDerived.end(),
                           [type](const smart_ptr<I_Type>& t) { return t.get() == type; });
    if (it == mDerived.end()) {
        const String derived = type ? type->get_TypeName() : String();
        throw xTypeError(ERR_TYPE_WRONG_BASETYPE, derived.c_str(), mName.c_str());
    }
    mDerived.erase(it);
    Touch();
}

smart_ptr<I_Type> Type_Imp::get_DerivedType(u32 index) const {
    if (index == 0 || index > mDerived.size()) return nullptr;
    return mDerived[index - 1];
}

// ---------------------------------------------------------------- storable

Type_Imp_Storable::Type_Imp_Storable(u32 id, I_Database* database, I_SchemaStorable* parent, u32 category)
    : Type_Imp(id, database), I_SchemaStorable_Impl(parent, kSchemaKindType), mCategory(category) {}

u32 Type_Imp_Storable::get_MaxChars() const { return MaxCharsOfCategory(mCategory); }

String Type_Imp_Storable::get_Description() const {
    String text("type '");
    text += mName;
    text += "'";
    return text;
}

void Type_Imp_Storable::CheckWritable() const {
    smart_ptr<I_Schema> schema = get_Schema();
    if (schema && get_ItemID() != 0 && schema->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

void Type_Imp_Storable::CheckNotUsed() const {
    if (get_ConsumerCount() == 0) return;
    I_Consumer* user = get_Consumer(1);
    const String by = user ? user->get_Description() : String();
    throw xTypeError(ERR_TYPE_IN_USE, mName.c_str(), by.c_str());
}

smart_ptr<I_Schema> Type_Imp_Storable::StoringSchema() const {
    if (get_ItemID() == 0) return nullptr;
    SchemaStorageState state = get_StorageState();
    return state.CanWrite ? state.schema : nullptr;
}

void Type_Imp_Storable::put_TypeName(const String& name) {
    CheckWritable();
    if (!IsValidTypeName(name)) throw xTypeError(ERR_TYPE_BAD_NAME, name.c_str());
    auto* db = dynamic_cast<Database_imp*>(mDatabase);
    const bool registered = db && db->HoldsType(this);
    if (registered) db->CheckNewTypeName(name);
    if (smart_ptr<I_Schema> schema = StoringSchema()) schema->PutStringProperty(this, kPropTypeName, name);
    if (registered) db->RenameType(this, name);
    mName = name;
    Touch();
}

void Type_Imp_Storable::put_IsInstantiable(bool flag) {
    CheckWritable();
    CheckNotUsed();
    mInstantiable = flag ? 1 : 0;
    if (smart_ptr<I_Schema> schema = StoringSchema())
        schema->PutIntProperty(this, kPropTypeInstantiable, mInstantiable);
    Touch();
}

void Type_Imp_Storable::put_IsFinal(bool flag) {
    CheckWritable();
    CheckNotUsed();
    mFinal = flag ? 1 : 0;
    if (smart_ptr<I_Schema> schema = StoringSchema()) schema->PutIntProperty(this, kPropTypeFinal, mFinal);
    Touch();
}

void Type_Imp_Storable::put_DefaultValue(const String& text) {
    CheckWritable();
    mDefault = text;
    if (smart_ptr<I_Schema> schema = StoringSchema()) schema->PutStringProperty(this, kPropTypeDefaultValue, text);
    Touch();
}

void Type_Imp_Storable::RegisterBaseType(I_Type* type) {
    CheckWritable();
    CheckNotUsed();
    mBase = type;
    if (smart_ptr<I_Schema> schema = StoringSchema())
        schema->PutIntProperty(this, kPropTypeBaseID, type ? type->get_ID() : 0u);
    Touch();
}

void Type_Imp_Storable::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    schema->PutIntProperty(this, kPropTypeID, mID);
    schema->PutStringProperty(this, kPropTypeName, mName);
    schema->PutIntProperty(this, kPropTypeCategory, get_Category());
    schema->PutIntProperty(this, kPropTypeInstantiable, mInstantiable);
    schema->PutIntProperty(this, kPropTypeFinal, mFinal);
    schema->PutStringProperty(this, kPropTypeDefaultValue, mDefault);
    schema->PutIntProperty(this, kPropTypeBaseID, mBase ? mBase->get_ID() : 0u);
}

void Type_Imp_Storable::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    bool found = false;
    const u32 id = schema->GetIntProperty(this, kPropTypeID, &found);
    if (found) mID = id;
    mInstantiable = schema->GetIntProperty(this, kPropTypeInstantiable, &found) != 0 ? 1 : 0;
    if (!found) mInstantiable = 1;
    mFinal = schema->GetIntProperty(this, kPropTypeFinal, &found) != 0 ? 1 : 0;
    mDefault = schema->GetStringProperty(this, kPropTypeDefaultValue, &found);
    mPendingBaseID = schema->GetIntProperty(this, kPropTypeBaseID, &found);
}

void Type_Imp_Storable::Resolve() {
    if (mPendingBaseID == 0) return;
    smart_ptr<I_Type> base = mDatabase ? mDatabase->GetTypeByID(mPendingBaseID) : nullptr;
    if (!base) throw xTypeError(ERR_TYPE_BASETYPE_NOT_FOUND, mName.c_str());
    mBase = base;
    mPendingBaseID = 0;
    base->RegisterDerivedType(this);
}

}  // namespace brik
