#include "Services/Seams/FullText.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<const FullTextHooks*> gFullTextHooks{nullptr};

// Null without an installed hook of that member.
template <typename Fn>
Fn Hook(Fn FullTextHooks::*member) {
    const FullTextHooks* hooks = gFullTextHooks.load();
    return hooks ? hooks->*member : nullptr;
}
}  // namespace

void SetFullTextHooks(const FullTextHooks* hooks) { gFullTextHooks.store(hooks); }

void ReleaseTableFtsManager(I_Table* table) {
    if (auto hook = Hook(&FullTextHooks::releaseManager)) hook(table);
}

FtsManager* MakeTableFtsManager(I_Table* table) {
    auto hook = Hook(&FullTextHooks::makeManager);
    if (!hook) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Full-text search");
    return hook(table);
}

void NotifyFtsRecordChange(I_Table* table, REC_ID r, u32 kind) {
    if (auto hook = Hook(&FullTextHooks::notifyRecordChange)) hook(table, r, kind);
}

void RemoveFieldFromFtsIndexes(I_Table* table, u16 fieldID) {
    if (auto hook = Hook(&FullTextHooks::removeField)) hook(table, fieldID);
}

void MarkIndexesDirty(I_Table* table) {
    if (auto hook = Hook(&FullTextHooks::markDirty)) hook(table);
}

void ClearTableFtsIndexes(I_Table* table) {
    if (auto hook = Hook(&FullTextHooks::clearIndexes)) hook(table);
}

void FlushTableFullText(I_Table* table) {
    if (auto hook = Hook(&FullTextHooks::flushTable)) hook(table);
}

void EnsureFtsSearchProcedure() {
    if (auto hook = Hook(&FullTextHooks::ensureSearchProcedure)) hook();
}

}  // namespace brik
