#include "Cache/File_Aspect_ByteSwapped.h"

#include "Exceptions/Exceptions.h"

namespace brik {

File_Aspect_ByteSwapped::File_Aspect_ByteSwapped(I_AspectHost* host, smart_ptr<I_Page_ByteSwapper> swapper)
    : mHost(host), mSwapper(std::move(swapper)) {
    if (!mHost || !mSwapper || mHost->get_KnownAspectCount() <= kAspectSlot_ByteSwapped)
        throw xAspectError(ERR_ASPECT_BAD_ID, "byte-swap aspect without host or swapper");
    if (mHost->get_Aspect(kAspectSlot_ByteSwapped)) throw xAspectError(ERR_ASPECT_ALREADY_EXIST, "file already has a byte-swap aspect");
    mHost->AddAspect(smart_ptr<I_Aspect>(this));
}

File_Aspect_ByteSwapped* File_Aspect_ByteSwapped::Of(I_Unknown* file) {
    auto* host = QueryInterfaceAs<I_AspectHost>(file, iid::I_AspectHost);
    if (!host || host->get_KnownAspectCount() <= kAspectSlot_ByteSwapped) return nullptr;
    smart_ptr<I_Aspect> aspect = host->get_Aspect(kAspectSlot_ByteSwapped);
    return dynamic_cast<File_Aspect_ByteSwapped*>(aspect.get());
}

}  // namespace brik
