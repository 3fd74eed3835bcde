// The database's side of the schema store: its own stored properties and the load of its
// children from the system tables.
#include "Interfaces/I_Schema.h"
#include "Structure/Database/Database.h"

namespace brik {

void Database_imp::LoadSchema() {
    // The database's own item is the first one of the store.
    if (get_ItemID() == 0) put_ItemID(1);
    Load();
}

void Database_imp::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    schema->PutStringProperty(this, kPropDbID, mUUID, true);
    schema->PutIntProperty(this, kPropIdentsCaseSensitive, mIdentsCaseSensitive ? 1 : 0, true);
    schema->PutIntProperty(this, kPropDbKeyDelimiter, static_cast<i32>(mKeyDelimiter), true);
}

void Database_imp::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    bool found = false;
    String uuid = schema->GetStringProperty(this, kPropDbID, &found);
    if (found) mUUID = uuid;
    const u32 sensitive = schema->GetIntProperty(this, kPropIdentsCaseSensitive, &found);
    ApplyIdentsCaseSensitive(found && sensitive != 0);
    const u32 delimiter = schema->GetIntProperty(this, kPropDbKeyDelimiter, &found);
    mKeyDelimiter = found ? static_cast<char16_t>(delimiter) : u'.';
}

}  // namespace brik
