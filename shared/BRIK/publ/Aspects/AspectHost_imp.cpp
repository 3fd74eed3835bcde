#include "Aspects/AspectHost_imp.h"

#include <utility>

#include "Exceptions/Exceptions.h"

namespace brik {

AspectHost_imp::AspectHost_imp(u16 count)
    : mSlots(std::make_unique<smart_ptr<I_Aspect>[]>(count)), mCount(count) {}

AspectHost_imp::~AspectHost_imp() {
    for (u16 i = 0; i < mCount; ++i) {
        smart_ptr<I_Aspect> gone = std::move(mSlots[i]);
    }
}

smart_ptr<I_Aspect> AspectHost_imp::get_Aspect(u16 id) const {
    if (id >= mCount) throw xAspectError(ERR_ASPECT_BAD_ID);
    return mSlots[id];
}

void AspectHost_imp::AddAspect(smart_ptr<I_Aspect> aspect) {
    if (!aspect) throw xAspectError(ERR_ASPECT_BAD_ID);
    u16 id = aspect->get_ID();
    if (id >= mCount) throw xAspectError(ERR_ASPECT_BAD_ID);
    if (mSlots[id]) throw xAspectError(ERR_ASPECT_ALREADY_EXIST);
    mSlots[id] = std::move(aspect);
}

void AspectHost_imp::RemoveAspect(u16 id) {
    if (id >= mCount) throw xAspectError(ERR_ASPECT_BAD_ID);
    smart_ptr<I_Aspect> gone = std::move(mSlots[id]);
}

void AspectHost_imp::SendMessageToAll(int message, void* data) {
    for (u16 i = 0; i < mCount; ++i) {
        smart_ptr<I_Aspect> aspect = mSlots[i];
        if (aspect) aspect->OnMessage(message, data);
    }
}

}  // namespace brik
