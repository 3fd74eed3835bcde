// The byte-order aspect of a file (slot 1): forwards the page cache's conversions of whole pages
// to the swapper that knows the layout of that file's pages.
#pragma once

#include "Aspects/I_Aspect.h"
#include "Aspects/I_AspectHost.h"
#include "Interfaces/I_Page_ByteSwapper.h"

namespace brik {

class File_Aspect_ByteSwapped : public I_Aspect {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(File_Aspect_ByteSwapped)
    BRIK_INTERFACE(I_Aspect, iid::I_Aspect)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Adds itself to host (slot 1); a taken slot or a missing swapper is refused first.
    File_Aspect_ByteSwapped(I_AspectHost* host, smart_ptr<I_Page_ByteSwapper> swapper);

    u16 get_ID() const override { return kAspectSlot_ByteSwapped; }
    smart_ptr<I_AspectHost> get_Host() const override { return smart_ptr<I_AspectHost>(mHost); }
    int OnMessage(int, void*) override { return 0; }

    void SwapFromNative(const LockedPage& page) { mSwapper->SwapFromNative(page); }
    void SwapToNative(const LockedPage& page, Cache* cache) { mSwapper->SwapToNative(page, cache); }

    // The aspect of slot 1 of a file's aspect host, when it is a byte-swap aspect.
    static File_Aspect_ByteSwapped* Of(I_Unknown* file);

  private:
    I_AspectHost* mHost;  // borrowed: the host owns the aspect
    smart_ptr<I_Page_ByteSwapper> mSwapper;
};

}  // namespace brik
