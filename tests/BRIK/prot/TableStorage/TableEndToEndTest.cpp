// A table of many records written, partly deleted, flushed, closed and reopened through the page
// cache: every value, NULL, count and index lookup equals a model. ZELORA_TABLE_RECORDS sets the
// record count (100,000 in optimised builds, 30,000 in debug ones to keep them quick).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CrashSeeds.h"
#include "PeopleTable.h"
#include "ScratchFolder.h"

namespace brik::test {
namespace {

u32 RecordCount() {
    const char* text = std::getenv("ZELORA_TABLE_RECORDS");
    const long n = text ? std::atol(text) : 0;
#ifdef NDEBUG
    constexpr u32 kDefault = 100000;
#else
    constexpr u32 kDefault = 30000;
#endif
    return n > 0 ? static_cast<u32>(n) : kDefault;
}

PersonRow RowFor(u32 i) {
    PersonRow row;
    row.a = static_cast<i32>(i * 7919u % 1000003u) - 500000;
    row.sNull = i % 5 == 0;
    if (!row.sNull) row.s = "person " + std::to_string(i);
    row.u = static_cast<i32>(i) * 3 - 150000;
    return row;
}

// Writes n records and deletes every tenth (ids 3, 13, 23, ...): answers the model.
People Populate(FakeTable& t, u32 n) {
    People model;
    for (u32 i = 1; i <= n; ++i) {
        const PersonRow row = RowFor(i);
        const REC_ID r = InsertPerson(t, row);
        EXPECT_EQ(r, i);
        model[r] = row;
    }
    for (REC_ID r = 3; r <= n; r += 10) {
        t.Storage().RemoveRecord(r);
        model.erase(r);
    }
    return model;
}

void ExpectTableEquals(FakeTable& t, const People& model, u32 physical) {
    EXPECT_EQ(t.Storage().get_RecordCount(), model.size());
    EXPECT_EQ(t.Storage().get_PhysicalRecordCount(), physical);
    EXPECT_TRUE(t.Storage().Diagnose(nullptr));
    const People seen = ReadPeople(t);
    ASSERT_EQ(seen.size(), model.size());
    EXPECT_TRUE(seen == model);
    ExpectIndexAgrees(t, model);
    // The NULL bits as a set.
    smart_ptr<BitSet> nulls = t.Field(2).Master().FindNulls();
    u32 nullRows = 0;
    for (const auto& [r, row] : model) nullRows += row.sNull ? 1u : 0u;
    u32 nullBits = 0;
    for (const auto& [r, row] : model) nullBits += nulls->Include(r) ? 1u : 0u;
    EXPECT_EQ(nullBits, nullRows);
}

TEST(TableEndToEnd, OnDiskInBothByteOrders) {
    CrashKernel kernel;
    const u32 n = RecordCount();
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "foreign byte order" : "machine byte order");
        ScratchFolder folder("ztablee2e");
        const std::string path = folder.path() + "/people.zdb";
        People model;
        {
            PeopleDatabase db(path);
            db.Create(foreign);
            model = Populate(db.Table(), n);
            db.Flush();
            db.Close();
        }
        PeopleDatabase db(path);
        db.Open();
        ASSERT_TRUE(db.File());
        ExpectTableEquals(db.Table(), model, n);
        // The lowest hole first, then the next.
        PersonRow extra = RowFor(n + 1);
        EXPECT_EQ(InsertPerson(db.Table(), extra), 3u);
        model[3] = extra;
        EXPECT_EQ(db.Table().Storage().NewRecID(), 13u);
        ExpectIndexAgrees(db.Table(), model);
        db.Close();
    }
}

TEST(TableEndToEnd, MissingIndexIsRebuiltAtOpen) {
    ScratchFolder folder("ztablereindex");
    const std::string path = folder.path() + "/people.zdb";
    People model;
    {
        PeopleDatabase db(path);
        db.Create(false);
        model = Populate(db.Table(), 500);
        db.Flush();
        db.Close();
    }
    {
        smart_ptr<DbStorage> storage = OpenDbStorage(path);
        smart_ptr<I_File> index = storage->get_Volume(kSlotIndexes)->CreateEmbeddedFile(
            MakeStorageFileName(kPeopleID, kFileKindIndex, 3));
        ASSERT_TRUE(index->get_Exists());
        index->ThrowOut();
        storage->Close();
    }
    PeopleDatabase db(path);
    db.Open();
    ASSERT_TRUE(db.File());
    ExpectTableEquals(db.Table(), model, 500);
    db.Close();
}

TEST(TableEndToEnd, InMemory) {
    const u32 n = RecordCount() / 4;
    smart_ptr<FakeDatabase> db(new FakeDatabase());
    smart_ptr<FakeTable> table = MakePeople(db.get(), kTableStorage_RAM);
    table->Storage().Create();
    People model = Populate(*table, n);
    ExpectTableEquals(*table, model, n);
    EXPECT_EQ(table->Storage().NewRecID(), 3u);
    table->Storage().Close();
}

}  // namespace
}  // namespace brik::test
