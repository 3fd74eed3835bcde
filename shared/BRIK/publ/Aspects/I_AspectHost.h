// The carrier of aspects: a fixed number of numbered slots.
#pragma once

#include "Aspects/I_Aspect.h"
#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_AspectHost : public I_Unknown {
    virtual u16 get_KnownAspectCount() const = 0;
    // The aspect in slot id (null when empty); an id at or above the count fails.
    virtual smart_ptr<I_Aspect> get_Aspect(u16 id) const = 0;
    // Puts the aspect into the slot of its id; the slot takes over the reference.
    virtual void AddAspect(smart_ptr<I_Aspect> aspect) = 0;
    virtual void RemoveAspect(u16 id) = 0;
    // Tells every present aspect, in slot order; answers are ignored.
    virtual void SendMessageToAll(int message, void* data) = 0;
};

}  // namespace brik
