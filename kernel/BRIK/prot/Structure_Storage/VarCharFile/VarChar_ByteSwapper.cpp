#include "Structure_Storage/VarCharFile/VarChar_ByteSwapper.h"

#include "Cache/PageHeader.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"

namespace brik {

VarChar_ByteSwapper::VarChar_ByteSwapper(VarCharFile* file) : mFile(file) {
    if (mFile) mFile->AttachSwapper(this);
}

VarChar_ByteSwapper::~VarChar_ByteSwapper() {
    if (mFile) mFile->DetachSwapper(this);
}

void VarChar_ByteSwapper::ForgetFile(u32 inventoryCount) {
    mLastInventoryCount = inventoryCount;
    mFile = nullptr;
}

bool VarChar_ByteSwapper::IsDataPage(u64 offset) const {
    const u64 inventory = mFile ? mFile->get_InventoryPageCount() : mLastInventoryCount;
    const u64 header = PageFile::kHeaderSize;
    if (offset <= header) return false;
    return offset >= header + inventory * VarCharFile::kPageSize;
}

void VarChar_ByteSwapper::SwapFromNative(const LockedPage& page) {
    if (!page.bytes || !page.page || !IsDataPage(page.page->offset)) return;
    VarCharPage_T<u16, u16>::SwapFromNative(reinterpret_cast<u8*>(page.bytes));
}

void VarChar_ByteSwapper::SwapToNative(const LockedPage& page, Cache*) {
    if (!page.bytes || !page.page || !IsDataPage(page.page->offset)) return;
    VarCharPage_T<u16, u16>::SwapToNative(reinterpret_cast<u8*>(page.bytes));
}

}  // namespace brik
