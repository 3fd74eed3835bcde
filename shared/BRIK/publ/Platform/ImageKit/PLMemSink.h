// An output sink in memory with a fixed capacity.
#pragma once

#include <cstddef>
#include <vector>

#include "Base/Types.h"

namespace brik {

class PLMemSink {
  public:
    // Accepts up to maxBytes bytes; writing more fails with "Buffer overflow while encoding.".
    void Open(std::size_t maxBytes);
    void Close() { mOpen = false; }
    bool IsOpen() const { return mOpen; }

    // Throws PL_ERRINTERNAL "Open was not called for CMemSink" when not open.
    void WriteNBytes(const void* data, std::size_t count);

    const u8* GetBytes() const { return mData.data(); }
    std::size_t GetDataSize() const { return mData.size(); }
    std::size_t GetMaxDataSize() const { return mMax; }

  private:
    std::vector<u8> mData;
    std::size_t mMax = 0;
    bool mOpen = false;
};

}  // namespace brik
