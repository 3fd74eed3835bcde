// The index factory: the class of each kind, nothing for unknown kinds, the page byte swapper of
// the kinds whose pages need one on a volume of the other byte order.
#include <gtest/gtest.h>

#include <memory>

#include "Cache/Cache.h"
#include "Files/File.h"
#include "IndexFactory/CreateIndex.h"
#include "Indexes/Byte/Index_Byte.h"
#include "Indexes/Hash/Index_Hash.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/String/Index_String.h"
#include "Indexes/Unique/Index_Unique.h"
#include "Indexes/WithOrder/Index_NotUnique_WithOrder.h"
#include "ScratchFolder.h"
#include "StorageKind.h"
#include "Strings/String.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::test {
namespace {

smart_ptr<I_Value> KeyOf(u32 kind) {
    if (kind == 1) return smart_ptr<I_Value>(new Value_byte(0));
    if (kind >= 4 && kind <= 7) return smart_ptr<I_Value>(new Value_text_null(nullptr));
    return smart_ptr<I_Value>(new Value_long(0));
}

TEST(CreateIndex, EachKindMakesItsClass) {
    struct Case {
        u32 kind;
        const std::type_info& made;
        bool unique;
    };
    const Case cases[] = {
        {1, typeid(Index_Byte), false},   {2, typeid(Index_Unique), true},  {3, typeid(Index_NotUnique), false},
        {4, typeid(Index_String), false}, {5, typeid(Index_String), true},  {6, typeid(Index_Hash), false},
        {7, typeid(Index_Hash), true},    {8, typeid(Index_NotUnique_WithOrder), false},
    };
    for (const Case& c : cases) {
        // Kind 5 with no style: a unique index of whole values.
        I_Index* raw = CreateIndex(c.kind, nullptr, KeyOf(c.kind), smart_ptr<I_File>(new File_RAM()), 17,
                                   String("ix"), nullptr, nullptr);
        ASSERT_NE(raw, nullptr) << c.kind;
        EXPECT_EQ(raw->get_RefsCount(), 0u) << c.kind;
        smart_ptr<I_Index> index(raw);
        EXPECT_EQ(typeid(*raw), c.made) << c.kind;
        EXPECT_EQ(index->get_IsUnique(), c.unique) << c.kind;
        EXPECT_EQ(index->get_ID(), 17u) << c.kind;
        EXPECT_EQ(index->get_Name(), String("ix")) << c.kind;
        EXPECT_FALSE(index->get_IsOpen()) << c.kind;
    }
    for (u32 kind : {0u, 9u, 99u})
        EXPECT_EQ(CreateIndex(kind, nullptr, KeyOf(kind), smart_ptr<I_File>(new File_RAM()), 1, String("ix"), nullptr,
                              nullptr),
                  nullptr)
            << kind;
}

TEST(CreateIndex, ByteAndUniqueIndexesSwapPagesOfTheOtherByteOrder) {
    for (bool foreign : {false, true}) {
        ScratchFolder dir("zcreateindex");
        auto cache = std::make_unique<Cache>(32 * 4096, 4096, 1);
        smart_ptr<VolumeOnFile> volume =
            NewVolume(1, smart_ptr<I_File>(CreateFile((dir.path() + "/v.vol").c_str())), 32768, foreign, cache.get());
        for (u32 kind : {1u, 2u}) {
            smart_ptr<I_File> file = volume->CreateEmbeddedFile(kind == 1 ? 0x100 : 0x200);
            smart_ptr<I_Index> index(
                CreateIndex(kind, nullptr, KeyOf(kind), file, kind, String("ix"), nullptr, nullptr));
            auto* imp = dynamic_cast<Index_Imp*>(index.get());
            ASSERT_NE(imp, nullptr);
            EXPECT_EQ(imp->get_NeedsSwap(), foreign) << kind;
            // The swapped pages round-trip through the cache.
            index->Create();
            for (u32 r = 1; r <= 300; ++r) {
                smart_ptr<I_Value> v = KeyOf(kind);
                v->put_Long(static_cast<i32>(kind == 1 ? r % 7 : r));
                index->AddRecord(v.get(), r);
            }
            index->Flush();
            smart_ptr<I_Value> probe = KeyOf(kind);
            probe->put_Long(5);
            u32 count = 0;
            EXPECT_TRUE(index->FindCount(probe.get(), &count)) << kind;
            EXPECT_EQ(count, kind == 1 ? 43u : 1u) << kind;
            index->Close();
        }
        volume->Close();
    }
}

}  // namespace
}  // namespace brik::test
