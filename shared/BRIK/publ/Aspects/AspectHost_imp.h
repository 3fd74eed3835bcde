// Aspect slots for a class that counts its own references (files).
#pragma once

#include <memory>

#include "Aspects/I_AspectHost.h"

namespace brik {

class AspectHost_imp : public I_AspectHost {
  public:

    explicit AspectHost_imp(u16 count);
    AspectHost_imp(const AspectHost_imp&) = delete;
    AspectHost_imp& operator=(const AspectHost_imp&) = delete;
    // Empties each slot from 0 upward, then releases the aspect it held.
    ~AspectHost_imp() override;

    u16 get_KnownAspectCount() const override { return mCount; }
    smart_ptr<I_Aspect> get_Aspect(u16 id) const override;
    // xAspectError ERR_ASPECT_BAD_ID for a null aspect or an id at or above the count,
    // ERR_ASPECT_ALREADY_EXIST for a taken slot; a refused aspect is released, the slots unchanged.
    void AddAspect(smart_ptr<I_Aspect> aspect) override;
    // An empty slot stays empty; an id at or above the count fails like get_Aspect.
    void RemoveAspect(u16 id) override;
    // Each present aspect is kept alive during its call, so it may remove itself.
    void SendMessageToAll(int message, void* data) override;

  private:
    std::unique_ptr<smart_ptr<I_Aspect>[]> mSlots;
    u16 mCount;
};

}  // namespace brik
