// The four process-wide page caches. Kernel start makes them and shut-down frees them; storage code
// reads them here, so it needs nothing of the start.
#pragma once

namespace brik {

class Cache;

// Null while the kernel is stopped: type 1 the main cache (volumes 0-3), 2 the tables of embedded
// files (64 KB), 3 the segment maps, 4 the temporary volume (a quarter of the main size). Databases
// without caches of their own use these.
extern Cache* gMainCache;
extern Cache* gCache2;
extern Cache* gCache3;
extern Cache* gCache4;

}  // namespace brik
