// Converts the count and directory of var-char pages between the machine's byte order and a
// foreign volume's; the file's header and inventory pages are the page file's own business.
#pragma once

#include "Interfaces/I_Page_ByteSwapper.h"

namespace brik {

class VarCharFile;

class VarChar_ByteSwapper : public I_Page_ByteSwapper {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(VarChar_ByteSwapper)
    BRIK_INTERFACE(I_Page_ByteSwapper, iid::I_Page_ByteSwapper)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The file is not counted; it tells the swapper when it goes away.
    explicit VarChar_ByteSwapper(VarCharFile* file);
    ~VarChar_ByteSwapper() override;

    VarChar_ByteSwapper(const VarChar_ByteSwapper&) = delete;
    VarChar_ByteSwapper& operator=(const VarChar_ByteSwapper&) = delete;

    void SwapFromNative(const LockedPage& page) override;
    void SwapToNative(const LockedPage& page, Cache* cache) override;

    // Whether the page at this file offset is a data page (not the header or an inventory page).
    bool IsDataPage(u64 offset) const;

  private:
    friend class VarCharFile;
    // Called by the file as it goes: later pages are judged by its last inventory count.
    void ForgetFile(u32 inventoryCount);

    VarCharFile* mFile;
    u32 mLastInventoryCount = 1;
};

}  // namespace brik
