#include "Platform/ImageKit/PLMemSink.h"

#include <new>

#include "Platform/ImageKit/PLExcept.h"

namespace brik {

void PLMemSink::Open(std::size_t maxBytes) {
    mData.clear();
    mMax = maxBytes;
    mOpen = true;
}

void PLMemSink::WriteNBytes(const void* data, std::size_t count) {
    if (!mOpen) throw PLTextException(PL_ERRINTERNAL, "Open was not called for CMemSink");
    if (count > mMax - mData.size()) throw PLTextException(PL_ERRINTERNAL, "Buffer overflow while encoding.");
    const u8* p = static_cast<const u8*>(data);
    try {
        // Grows as needed up to the capacity instead of reserving it all at once.
        mData.insert(mData.end(), p, p + count);
    } catch (const std::bad_alloc&) {
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory.");
    }
}

}  // namespace brik
