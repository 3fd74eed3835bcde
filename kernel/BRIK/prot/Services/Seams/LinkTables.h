// What binary links ask of tables and triggers that do not offer it yet: a table's link list, its
// record deletion (with its own delete sequence), its rename notice and the firing of link
// triggers. The table and trigger classes install the real steps; until then registration,
// renames and firing do nothing and deleting a record raises "not available".
#pragma once

#include "Base/Types.h"

namespace brik {

class String;
struct I_Link;
struct I_Table;
struct I_Trigger;

struct LinkTableHooks {
    void (*addLink)(I_Table* table, I_Link* link) = nullptr;
    void (*removeLink)(I_Table* table, I_Link* link) = nullptr;
    // The table's whole delete sequence for one record (its links asked and acting first).
    void (*deleteRecord)(I_Table* table, REC_ID record) = nullptr;
    // Told before the link takes the new name.
    void (*linkRenamed)(I_Table* table, I_Link* link, const String& newName) = nullptr;
    void (*fireTrigger)(I_Trigger* trigger, I_Link* link, REC_ID left, REC_ID right) = nullptr;
};

// Installs the hooks (null members keep the placeholders); answers the former ones.
LinkTableHooks SetLinkTableHooks(const LinkTableHooks& hooks);

void AddLinkToTable(I_Table* table, I_Link* link);
void RemoveLinkFromTable(I_Table* table, I_Link* link);
// xFeatureError 0xA000 "Table::DeleteRecord" until the tables install their deletion.
void DeleteTableRecord(I_Table* table, REC_ID record);
void TellTableOfLinkRename(I_Table* table, I_Link* link, const String& newName);
void FireLinkTrigger(I_Trigger* trigger, I_Link* link, REC_ID left, REC_ID right);

}  // namespace brik
