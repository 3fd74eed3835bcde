// An object attached to a file in a numbered slot, told about the file's life by messages.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_AspectHost;

// Slots the system uses: 0 the page cache, 1 the byte swapper of the indexes.
inline constexpr u16 kAspectSlot_Cached = 0;
inline constexpr u16 kAspectSlot_ByteSwapped = 1;

// Messages a host sends: 1, the host file is closing (data null).
inline constexpr i32 kAspectMessage_HostClosing = 1;

struct I_Aspect : public I_Unknown {
    // The slot number the aspect takes in its host.
    virtual u16 get_ID() const = 0;
    virtual smart_ptr<I_AspectHost> get_Host() const = 0;
    // The answer is not used by the host.
    virtual int OnMessage(int message, void* data) = 0;
};

}  // namespace brik
