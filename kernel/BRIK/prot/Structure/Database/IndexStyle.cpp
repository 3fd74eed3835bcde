#include "Structure/Database/IndexStyle.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Schema.h"
#include "Locks/GlobalEngineLocker.h"

namespace brik {

namespace {

I_SchemaStorable* SchemaSideOf(I_Database* database) {
    return database ? QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable) : nullptr;
}
}  // namespace

IndexStyle::IndexStyle(I_Database* database, const String& name, bool temporary, u32 id)
    : I_SchemaStorable_Impl(SchemaSideOf(database), kSchemaKindIndexStyle),
      mDatabase(database),
      mName(name),
      mTemporary(temporary),
      mID(id) {}

void IndexStyle::put_Name(const String& name) {
    GlobalEngineLocker lock;
    smart_ptr<I_Schema> schema = get_Schema();
    const bool open = schema && schema->get_IsOpen();
    if (!mTemporary && open && schema->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    mName = name;
    if (!mTemporary && open) schema->PutStringProperty(this, kPropIndexStyleName, mName);
}

void IndexStyle::WriteOptions() {
    if (mTemporary) return;
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || get_IsLoading()) return;
    smart_ptr<I_Property> length = PropertyContainer::get_Property(u"IgnoreLength");
    smart_ptr<I_Property> words = PropertyContainer::get_Property(u"IgnoreWords");
    schema->PutIntProperty(this, kPropIndexStyleIgnoreLength, length ? static_cast<u32>(length->get_Long()) : 0u);
    schema->PutStringProperty(this, kPropIndexStyleIgnoreWords, words ? words->get_String() : String());
}

void IndexStyle::Add(smart_ptr<I_Property> property) {
    GlobalEngineLocker lock;
    const bool given = property != nullptr;
    PropertyContainer::Add(std::move(property));
    if (given) WriteOptions();
}

void IndexStyle::Remove(const String& name) {
    GlobalEngineLocker lock;
    PropertyContainer::Remove(name);
    WriteOptions();
}

void IndexStyle::Remove(const char16_t* name) {
    GlobalEngineLocker lock;
    PropertyContainer::Remove(name);
    WriteOptions();
}

void IndexStyle::Remove(smart_ptr<I_Property> property) {
    GlobalEngineLocker lock;
    PropertyContainer::Remove(std::move(property));
    WriteOptions();
}

void IndexStyle::Clear() {
    GlobalEngineLocker lock;
    PropertyContainer::Clear();
    WriteOptions();
}

void IndexStyle::SaveSchemaItem() {
    if (mTemporary) return;
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    schema->PutIntProperty(this, kPropIndexStyleID, mID);
    schema->PutStringProperty(this, kPropIndexStyleName, mName);
}

void IndexStyle::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    bool found = false;
    const u32 id = schema->GetIntProperty(this, kPropIndexStyleID, &found);
    if (found) mID = id;
    const u32 length = schema->GetIntProperty(this, kPropIndexStyleIgnoreLength, &found);
    if (length != 0) PropertyContainer::Add(smart_ptr<I_Property>(new Prop_IgnoreLength(length)));
    const String words = schema->GetStringProperty(this, kPropIndexStyleIgnoreWords, &found);
    if (!words.isEmpty()) PropertyContainer::Add(smart_ptr<I_Property>(new Prop_IgnoreWords(words)));
}

}  // namespace brik
