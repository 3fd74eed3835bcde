#include "Services/Seams/SessionStatus.h"

#include <atomic>

namespace brik {

namespace {
std::atomic<SessionStatusSetter> gSetter{nullptr};
}  // namespace

void SetSessionStatusSetter(SessionStatusSetter setter) { gSetter.store(setter); }

void SetCurrentSessionStatus(const char* text) {
    if (SessionStatusSetter setter = gSetter.load()) setter(text);
}

}  // namespace brik
