#include "Cache/ProcessCaches.h"

namespace brik {

Cache* gMainCache = nullptr;
Cache* gCache2 = nullptr;
Cache* gCache3 = nullptr;
Cache* gCache4 = nullptr;

}  // namespace brik
