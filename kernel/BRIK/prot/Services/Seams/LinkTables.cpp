#include "Services/Seams/LinkTables.h"

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

LinkTableHooks gLinkTableHooks;

}  // namespace

LinkTableHooks SetLinkTableHooks(const LinkTableHooks& hooks) {
    const LinkTableHooks former = gLinkTableHooks;
    gLinkTableHooks = hooks;
    return former;
}

void AddLinkToTable(I_Table* table, I_Link* link) {
    if (gLinkTableHooks.addLink && table) gLinkTableHooks.addLink(table, link);
}

void RemoveLinkFromTable(I_Table* table, I_Link* link) {
    if (gLinkTableHooks.removeLink && table) gLinkTableHooks.removeLink(table, link);
}

void DeleteTableRecord(I_Table* table, REC_ID record) {
    if (!gLinkTableHooks.deleteRecord) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table::DeleteRecord");
    gLinkTableHooks.deleteRecord(table, record);
}

void TellTableOfLinkRename(I_Table* table, I_Link* link, const String& newName) {
    if (gLinkTableHooks.linkRenamed && table) gLinkTableHooks.linkRenamed(table, link, newName);
}

void FireLinkTrigger(I_Trigger* trigger, I_Link* link, REC_ID left, REC_ID right) {
    if (gLinkTableHooks.fireTrigger && trigger) gLinkTableHooks.fireTrigger(trigger, link, left, right);
}

}  // namespace brik
