#include "Services/Seams/ObjectModel.h"

#include <atomic>

namespace brik {

namespace {
std::atomic<const ObjectModelHooks*> gObjectModelHooks{nullptr};
}  // namespace

void SetObjectModelHooks(const ObjectModelHooks* hooks) { gObjectModelHooks.store(hooks); }

void StartObjectModel() {
    const ObjectModelHooks* hooks = gObjectModelHooks.load();
    if (hooks && hooks->start) hooks->start();
}

void InvokeObjectModelInitHandlers() {
    const ObjectModelHooks* hooks = gObjectModelHooks.load();
    if (hooks && hooks->invokeInitHandlers) hooks->invokeInitHandlers();
}

void LogObjectModelError(const std::u16string& text) {
    const ObjectModelHooks* hooks = gObjectModelHooks.load();
    if (hooks && hooks->logError) hooks->logError(text);
}

}  // namespace brik
