// What kernel start asks of the object model: its start, its init handlers and its error log. The
// object model is not built yet: until kernel start installs its hooks each step does nothing.
#pragma once

#include <string>

namespace brik {

struct ObjectModelHooks {
    // Once per process, before the first start's registries are filled.
    void (*start)() = nullptr;
    // The init handlers, again after each extension loaded and at each start.
    void (*invokeInitHandlers)() = nullptr;
    // An error line for the object model's log (a failed extension load).
    void (*logError)(const std::u16string& text) = nullptr;
};

// Null members keep their default (nothing); null puts back all defaults. The hooks must outlive their use.
void SetObjectModelHooks(const ObjectModelHooks* hooks);

void StartObjectModel();
void InvokeObjectModelInitHandlers();
void LogObjectModelError(const std::u16string& text);

}  // namespace brik
