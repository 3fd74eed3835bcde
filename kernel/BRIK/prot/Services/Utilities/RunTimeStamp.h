// The process-wide run stamp: one counter from which kernel objects (the schema type objects
// among them) draw serials that are unique within the process.
#pragma once

namespace brik {

// Increments the counter atomically and answers the new value: 1 on the first call.
unsigned int GetRunTimeStamp();

}  // namespace brik
