// The calling thread's session status text ("Reindex database", "Available"), which the database's
// upkeep shows while it works. Without a session layer nothing is shown: the default does nothing.
#pragma once

namespace brik {

using SessionStatusSetter = void (*)(const char* text);
// Null brings back the default (nothing).
void SetSessionStatusSetter(SessionStatusSetter setter);
void SetCurrentSessionStatus(const char* text);

}  // namespace brik
