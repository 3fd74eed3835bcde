#include "Indexes/Core/Index_File_Aspect_ByteSwapped.h"

#include <atomic>

#include "Cache/PageHeader.h"
#include "FileIterators/I_FileIterator.h"
#include "Indexes/Core/Index_Imp.h"

namespace brik {

// Decides by file offset whether a page is a data page and hands data pages to the kind's swapper.
class Index_PageSwapRouter : public I_Page_ByteSwapper {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Index_PageSwapRouter)
    BRIK_INTERFACE(I_Page_ByteSwapper, iid::I_Page_ByteSwapper)
    BRIK_INTERFACE_TABLE_END()

  public:
    Index_PageSwapRouter(Index_Imp* index, smart_ptr<I_Page_ByteSwapper> swapper)
        : mIndex(index), mSwapper(std::move(swapper)) {}

    void SwapFromNative(const LockedPage& page) override {
        if (IsDataPage(page)) mSwapper->SwapFromNative(page);
    }
    void SwapToNative(const LockedPage& page, Cache* cache) override {
        if (IsDataPage(page)) mSwapper->SwapToNative(page, cache);
    }

    void Forget(u32 inventoryCount) {
        if (inventoryCount != 0) mLastInventoryCount = inventoryCount;
        mIndex = nullptr;
    }
    void Attach(Index_Imp* index, smart_ptr<I_Page_ByteSwapper> swapper) {
        mIndex = index;
        mSwapper = std::move(swapper);
    }

  private:
    bool IsDataPage(const LockedPage& page) {
        if (!page.bytes || !page.page || !mSwapper) return false;
        // A closed or not yet started index knows no count: the last one known stands.
        Index_Imp* index = mIndex.load();
        const u32 known = index ? index->get_InventoryPageCount() : 0;
        if (known != 0) mLastInventoryCount = known;
        const u64 inventory = mLastInventoryCount.load();
        const u64 offset = page.page->offset;
        if (offset == 0) return false;
        return offset >= PageFile::kHeaderSize + inventory * Index_Imp::kIndexPageSize;
    }

    std::atomic<Index_Imp*> mIndex;  // borrowed; the index forgets itself when it goes
    smart_ptr<I_Page_ByteSwapper> mSwapper;
    // Written back by the cache's writers too.
    std::atomic<u32> mLastInventoryCount{1};
};

Index_File_Aspect_ByteSwapped::Index_File_Aspect_ByteSwapped(I_AspectHost* host, Index_Imp* index,
                                                             smart_ptr<I_Page_ByteSwapper> pageSwapper)
    : Index_File_Aspect_ByteSwapped(host, smart_ptr<Index_PageSwapRouter>(
                                              new Index_PageSwapRouter(index, std::move(pageSwapper)))) {}

Index_File_Aspect_ByteSwapped::Index_File_Aspect_ByteSwapped(I_AspectHost* host,
                                                             smart_ptr<Index_PageSwapRouter> router)
    : File_Aspect_ByteSwapped(host, smart_ptr<I_Page_ByteSwapper>(router.get())), mRouter(std::move(router)) {}

void Index_File_Aspect_ByteSwapped::ForgetIndex(u32 inventoryCount) { mRouter->Forget(inventoryCount); }

void Index_File_Aspect_ByteSwapped::AttachIndex(Index_Imp* index, smart_ptr<I_Page_ByteSwapper> pageSwapper) {
    mRouter->Attach(index, std::move(pageSwapper));
}

Index_File_Aspect_ByteSwapped* Index_File_Aspect_ByteSwapped::Of(I_Unknown* file) {
    return dynamic_cast<Index_File_Aspect_ByteSwapped*>(File_Aspect_ByteSwapped::Of(file));
}

}  // namespace brik
