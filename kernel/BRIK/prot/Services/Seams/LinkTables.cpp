#include "Services/Seams/LinkTables.h"

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

LinkTableHooks gHooks;

}  // namespace

LinkTableHooks SetLinkTableHooks(const LinkTableHooks& hooks) {
    const LinkTableHooks former = gHooks;
    gHooks = hooks;
    return former;
}

void AddLinkToTable(I_Table* table, I_Link* link) {
    if (gHooks.addLink && table) gHooks.addLink(table, link);
}

void RemoveLinkFromTable(I_Table* table, I_Link* link) {
    if (gHooks.removeLink && table) gHooks.removeLink(table, link);
}

void DeleteTableRecord(I_Table* table, REC_ID record) {
    if (!gHooks.deleteRecord) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table::DeleteRecord");
    gHooks.deleteRecord(table, record);
}

void TellTableOfLinkRename(I_Table* table, I_Link* link, const String& newName) {
    if (gHooks.linkRenamed && table) gHooks.linkRenamed(table, link, newName);
}

void FireLinkTrigger(I_Trigger* trigger, I_Link* link, REC_ID left, REC_ID right) {
    if (gHooks.fireTrigger && trigger) gHooks.fireTrigger(trigger, link, left, right);
}

}  // namespace brik
