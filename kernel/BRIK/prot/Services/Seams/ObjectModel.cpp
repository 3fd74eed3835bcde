#include "Services/Seams/ObjectModel.h"

#include <atomic>

namespace brik {

namespace {
std::atomic<const ObjectModelHooks*> gHooks{nullptr};
}  // namespace

void SetObjectModelHooks(const ObjectModelHooks* hooks) { gHooks.store(hooks); }

void StartObjectModel() {
    const ObjectModelHooks* hooks = gHooks.load();
    if (hooks && hooks->start) hooks->start();
}

void InvokeObjectModelInitHandlers() {
    const ObjectModelHooks* hooks = gHooks.load();
    if (hooks && hooks->invokeInitHandlers) hooks->invokeInitHandlers();
}

void LogObjectModelError(const std::u16string& text) {
    const ObjectModelHooks* hooks = gHooks.load();
    if (hooks && hooks->logError) hooks->logError(text);
}

}  // namespace brik
