// The byte-order aspect of an index file of the other byte order: data pages go through the index
// kind's page byte swapper; the header and the inventory pages are the page file's own business.
#pragma once

#include "Cache/File_Aspect_ByteSwapped.h"

namespace brik {

class Index_Imp;
class Index_PageSwapRouter;

class Index_File_Aspect_ByteSwapped : public File_Aspect_ByteSwapped {
  public:
    // Adds itself to the file's aspect host; pageSwapper knows the kind's page format.
    Index_File_Aspect_ByteSwapped(I_AspectHost* host, Index_Imp* index, smart_ptr<I_Page_ByteSwapper> pageSwapper);

    // The index goes: later pages (flushed after it) are judged by its last inventory count.
    void ForgetIndex(u32 inventoryCount);
    // Another index object over the same file takes over.
    void AttachIndex(Index_Imp* index, smart_ptr<I_Page_ByteSwapper> pageSwapper);

    static Index_File_Aspect_ByteSwapped* Of(I_Unknown* file);

  private:
    Index_File_Aspect_ByteSwapped(I_AspectHost* host, smart_ptr<Index_PageSwapRouter> router);
    smart_ptr<Index_PageSwapRouter> mRouter;
};

}  // namespace brik
