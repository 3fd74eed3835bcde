#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cache/PageHeader.h"
#include "Interfaces/I_File_Embedded.h"
#include "VarCharStorage.h"

namespace brik {
namespace {

using varchar_testing::Held;
using varchar_testing::VarCharOn;

u16 RawU16(const std::vector<u8>& bytes, u32 pos) { return static_cast<u16>(bytes[pos] | (bytes[pos + 1] << 8)); }

TEST(VarCharByteSwapperTest, OnlyDataPagesAreConverted) {
    VarCharOn s(Held::Ram);
    smart_ptr<VarChar_ByteSwapper> swapper(new VarChar_ByteSwapper(s.file.get()));
    struct Case {
        u32 inventoryPages;
        u64 offset;
        bool data;
    };
    const std::vector<Case> cases = {
        {1, 0, false},     {1, 4096, false},  {1, 8192, true}, {1, 40960, true},
        {2, 8192, false},  {2, 12288, true},  {3, 12288, false}, {3, 16384, true},
    };
    for (const auto& c : cases) {
        s.file->put_InventoryPageCount(c.inventoryPages);
        EXPECT_EQ(swapper->IsDataPage(c.offset), c.data) << c.inventoryPages << " " << c.offset;
    }
    s.file->put_InventoryPageCount(1);
}

TEST(VarCharByteSwapperTest, ConvertsTheGivenBytesOfADataPageOnly) {
    VarCharOn s(Held::Ram);
    smart_ptr<VarChar_ByteSwapper> swapper(new VarChar_ByteSwapper(s.file.get()));
    std::vector<u8> page(4096, 0);
    page[4094] = 1;  // one item of 3 bytes
    page[4090] = 3;
    const std::vector<u8> native = page;

    PageHeader header;
    header.offset = 4096;  // the inventory page: left alone
    swapper->SwapFromNative(LockedPage{nullptr, reinterpret_cast<char*>(page.data()), PageHeader_Ptr(&header)});
    EXPECT_EQ(page, native);

    header.offset = 8192;
    swapper->SwapFromNative(LockedPage{nullptr, reinterpret_cast<char*>(page.data()), PageHeader_Ptr(&header)});
    EXPECT_EQ(RawU16(page, 4094), 0x0100);
    EXPECT_EQ(RawU16(page, 4090), 0x0300);
    swapper->SwapToNative(LockedPage{nullptr, reinterpret_cast<char*>(page.data()), PageHeader_Ptr(&header)},
                          nullptr);
    EXPECT_EQ(page, native);
    EXPECT_EQ(header.pins.load(), 0u);
}

TEST(VarCharByteSwapperTest, OutlivesItsFile) {
    smart_ptr<VarChar_ByteSwapper> swapper;
    {
        VarCharOn s(Held::Ram);
        swapper = new VarChar_ByteSwapper(s.file.get());
        s.file->put_InventoryPageCount(2);
    }
    // The file is gone; its last inventory count still keeps the inventory pages apart.
    EXPECT_FALSE(swapper->IsDataPage(8192));
    EXPECT_TRUE(swapper->IsDataPage(12288));
}

// The first data page (physical page 2) as it stands in the storage file after a flush.
std::vector<u8> StoredFirstDataPage(VarCharOn& s) {
    s.file->Flush();
    std::vector<u8> raw(4096, 0);
    // As stored: a read through the file itself would answer the cached page, in the machine's order.
    I_File_Embedded* embedded = QueryInterfaceAs<I_File_Embedded>(s.valueStorage.get(), iid::I_File_Embedded);
    EXPECT_NE(embedded, nullptr);
    if (embedded) {
        EXPECT_EQ(embedded->ReadStored(reinterpret_cast<char*>(raw.data()), 8192, 4096), 4096u);
    }
    return raw;
}

TEST(VarCharByteSwapperTest, PagesOfAForeignVolumeAreStoredInItsOrder) {
    for (Held held : {Held::Embedded, Held::EmbeddedForeign}) {
        SCOPED_TRACE(held == Held::Embedded ? "native" : "foreign");
        VarCharOn s(held);
        s.Write(1, "abc");
        s.Write(2, "de");
        const std::vector<u8> raw = StoredFirstDataPage(s);
        const bool foreign = held == Held::EmbeddedForeign;
        EXPECT_EQ(RawU16(raw, 4094), foreign ? 0x0200 : 0x0002);  // item count
        EXPECT_EQ(RawU16(raw, 4092), 0x0000);                     // entry 0
        EXPECT_EQ(RawU16(raw, 4090), foreign ? 0x0300 : 0x0003);
        EXPECT_EQ(RawU16(raw, 4088), foreign ? 0x0500 : 0x0005);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.data()), 5), "abcde");  // values never swapped
        // The cached page stays in the machine's order for further use.
        EXPECT_EQ(s.Read(1), "abc");
        EXPECT_EQ(s.Read(2), "de");
        s.Reopen();
        EXPECT_EQ(s.Read(1), "abc");
        EXPECT_EQ(s.Read(2), "de");
    }
}

}  // namespace
}  // namespace brik
