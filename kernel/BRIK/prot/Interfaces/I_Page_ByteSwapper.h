// Byte-order conversion of whole cached pages whose layout belongs to one file kind (index and
// var-char pages); the byte-swap aspect of a file forwards the page cache's conversions here.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

class Cache;
struct LockedPage;  // FileIterators/I_FileIterator.h

struct I_Page_ByteSwapper : public I_Unknown {
    // Before a native page is written to a foreign-order volume.
    virtual void SwapFromNative(const LockedPage& page) = 0;
    // After a page of a foreign-order volume was read.
    virtual void SwapToNative(const LockedPage& page, Cache* cache) = 0;
};

}  // namespace brik
