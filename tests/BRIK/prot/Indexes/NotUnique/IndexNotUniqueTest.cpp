#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "IndexKit.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::Long;
using index_test::LongNull;
using index_test::NewIndex;
using index_test::PageView;
using index_test::SetOf;
using index_test::ViewPage;

template <class F>
u32 ErrorOf(F&& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

class NotUniqueOn : public ::testing::TestWithParam<Held> {
  protected:
    void SetUp() override {
        storage = std::make_unique<IndexStorage>(GetParam());
        index = NewIndex(storage->file);
        index->Create();
    }
    void TearDown() override {
        if (index && index->get_IsOpen()) index->Close();
        index = nullptr;
    }
    bool Swapped() const { return test::IsForeign(GetParam()); }

    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_NotUnique> index;
};

TEST_P(NotUniqueOn, NewFileHasHeaderInventoryAndCatalogPageOnly) {
    index->Flush();
    EXPECT_EQ(index->get_Length(), 12288u);
    EXPECT_EQ(index->get_CatalogPageCount(), 1u);
    EXPECT_EQ(index->get_DataPageCount(), 0u);
    EXPECT_EQ(index->get_LogicalPageCount(), 1u);
    EXPECT_EQ(index->Read_ulong(8), 1u);  // catalog page count in the header
    EXPECT_EQ(index->get_RecordCount(), 0u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(NotUniqueOn, FirstInsertMakesLogicalPage2AFreshPage) {
    index->AddRecord(Long(42).get(), 9);
    ASSERT_EQ(index->get_LogicalPageCount(), 2u);
    const PageView page = ViewPage(index.get(), 2);
    EXPECT_EQ(page.values, 1u);
    EXPECT_EQ(page.recIds, 1u);
    ASSERT_EQ(page.slots.size(), 1u);
    EXPECT_EQ(page.slots[0], 9u);
    // In the file: the RecID at offset 4092 of the page (a cached page of the other byte order is
    // held converted, so its typed read does not show the file's bytes).
    index->Flush();
    if (Swapped()) return;
    const u32 physical = index->get_Inventory()->LogicalToPhysical(2);
    const u32 raw = index->Read_ulong(index->get_PageOffset(physical) + 4092);
    EXPECT_EQ(raw, 9u);
    EXPECT_EQ(index->get_ValueCount(), 1u);
    EXPECT_EQ(index->get_RecordCount(), 1u);
}

TEST_P(NotUniqueOn, ReopenedIndexKeepsCountersAndPairs) {
    for (i32 v = 0; v < 2000; ++v) index->AddRecord(Long(v % 300).get(), static_cast<REC_ID>(v + 1));
    index->Flush();
    index->Close();
    index = NewIndex(storage->Reopened());
    index->Open();
    EXPECT_EQ(index->get_RecordCount(), 2000u);
    EXPECT_EQ(index->get_ValueCount(), 300u);
    u32 count = 0;
    ASSERT_TRUE(index->FindCount(Long(7).get(), &count));
    EXPECT_EQ(count, 7u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Storages, NotUniqueOn,
                         ::testing::Values(Held::Ram, Held::Disk, Held::Embedded, Held::Cached, Held::CachedForeign),
                         [](const ::testing::TestParamInfo<Held>& info) { return test::Name(info.param); });

// ---------------------------------------------------------------- entry points

class NotUniqueIndex : public ::testing::Test {
  protected:
    void SetUp() override {
        storage = std::make_unique<IndexStorage>(Held::Ram);
        index = NewIndex(storage->file);
        index->Create();
    }
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_NotUnique> index;
};

TEST_F(NotUniqueIndex, RecordZeroAndEmptyDeletesAreIndexErrors) {
    EXPECT_EQ(ErrorOf([&] { index->AddRecord(Long(1).get(), 0); }), 0x83000u);
    EXPECT_EQ(ErrorOf([&] { index->DeleteRecord(Long(1).get(), 5); }), 0x83000u);
    index->AddRecord(Long(1).get(), 5);
    EXPECT_EQ(ErrorOf([&] { index->DeleteRecord(Long(1).get(), 0); }), 0x83000u);
    EXPECT_EQ(index->get_RecordCount(), 1u);
}

TEST_F(NotUniqueIndex, NullValueChangesRecordCountOnly) {
    index->AddRecord(LongNull().get(), 3);
    EXPECT_EQ(index->get_RecordCount(), 1u);
    EXPECT_EQ(index->get_ValueCount(), 0u);
    EXPECT_EQ(index->get_DataPageCount(), 0u);
    index->DeleteRecord(LongNull().get(), 3);
    EXPECT_EQ(index->get_RecordCount(), 0u);
}

TEST_F(NotUniqueIndex, SearchesOfAbsentValuesAnswerNoSet) {
    EXPECT_FALSE(index->FindAsBitSet(Long(1).get(), 100));
    index->AddRecord(Long(1).get(), 3);
    EXPECT_FALSE(index->FindAsBitSet(Long(2).get(), 100));
    EXPECT_FALSE(index->FindAsArraySet(Long(2).get(), 100));
    EXPECT_EQ(Ids(index->FindAsBitSet(Long(1).get(), 100)), std::vector<REC_ID>{3});
    EXPECT_EQ(index->FindSingleValue(Long(1).get()), 3u);
    EXPECT_EQ(index->FindSingleValue(Long(2).get()), 0u);
}

TEST_F(NotUniqueIndex, FindFirstNGivesRecordsInKeyOrder) {
    EXPECT_FALSE(index->FindFirstN(5, 0));
    index->AddRecord(Long(30).get(), 1);
    index->AddRecord(Long(10).get(), 2);
    index->AddRecord(Long(20).get(), 3);
    EXPECT_EQ(Ids(index->FindFirstN(5, 0)), (std::vector<REC_ID>{2, 3, 1}));
    EXPECT_EQ(Ids(index->FindFirstN(2, 0)), (std::vector<REC_ID>{2, 3}));
    EXPECT_FALSE(index->FindFirstN(5, 1));
}

TEST_F(NotUniqueIndex, ReadOnlySwitchIsRefused) {
    try {
        index->put_IsReadOnly(true);
        FAIL() << "no error";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(index_test::Utf8(e.get_Param(1)), "Read-only access for particular index");
    }
}

TEST_F(NotUniqueIndex, RemovingAPairThatIsNotStoredIsReported) {
    index->AddRecord(Long(1).get(), 3);
    EXPECT_EQ(ErrorOf([&] { index->DeleteRecord(Long(1).get(), 4); }), 0x83502u);
    EXPECT_EQ(ErrorOf([&] { index->DeleteRecord(Long(2).get(), 3); }), 0x83500u);
    EXPECT_EQ(index->get_RecordCount(), 1u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(NotUniqueIndex, InterfacesShareOneObject) {
    auto* asIndex = static_cast<I_Index*>(index->QueryInterface(iid::I_Index));
    auto* asPageFile = static_cast<I_PageFile*>(index->QueryInterface(iid::I_PageFile));
    ASSERT_TRUE(asIndex && asPageFile);
    EXPECT_EQ(asIndex, static_cast<I_Index*>(index.get()));
    EXPECT_EQ(asPageFile->get_LogicalPageCount(), 1u);
    EXPECT_TRUE(index->QueryInterface(iid::I_Storage));
    EXPECT_TRUE(index->QueryInterface(iid::I_LogicalFile));
}

}  // namespace
}  // namespace brik

namespace brik {
namespace {

TEST(NotUniqueLifeCycle, AFileMadeAgainStartsWithoutTheOldKeyPoints) {
    index_test::IndexStorage storage(index_test::Held::Cached);
    alignas(8) static char fieldStandIn[8];
    Value_long key(0);
    smart_ptr<Index_NotUnique> index(
        new Index_NotUnique(&key, reinterpret_cast<I_FieldEx*>(fieldStandIn), storage.file, 3, String("kp")));
    index->Create();
    for (i32 v = 0; v < 5000; ++v) index->AddRecord(index_test::Long(v).get(), static_cast<REC_ID>(v + 1));
    for (i32 v = 0; v < 5000; v += 97) index->FindCount(index_test::Long(v).get(), nullptr);
    ASSERT_GT(index->get_KeyPoints()->get_Count(), 3u);
    index->Close();
    index->ThrowOut();
    index->Create();
    EXPECT_EQ(index->get_KeyPoints()->get_Count(), 0u);
    for (i32 v = 20000; v > 15000; --v) index->AddRecord(index_test::Long(v).get(), static_cast<REC_ID>(v));
    for (i32 v = 15001; v <= 20000; v += 7) {
        u32 count = 0;
        ASSERT_TRUE(index->FindCount(index_test::Long(v).get(), &count)) << v;
        EXPECT_EQ(count, 1u);
    }
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    index->Close();
}

TEST(NotUniqueLifeCycle, AnUncachedFileOfTheOtherByteOrderIsRefused) {
    index_test::IndexStorage storage(index_test::Held::EmbeddedForeign);
    smart_ptr<Index_NotUnique> index = index_test::NewIndex(storage.file);
    try {
        index->Create();
        FAIL() << "no error";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
}

}  // namespace
}  // namespace brik
