// The parallel database diagnose: field tasks in batches, the table checks after a table's fields,
// and a failure that stops further field tasks and fails the diagnose.
#include <gtest/gtest.h>

#include "../Fields/Upkeep/UpkeepKit.h"
#include "Services/Seams/TableChecks.h"
#include "Structure/Tasks/DiagnoseTasks.h"

namespace brik::test::diagnosetasks {
namespace {

class DiagnoseDatabase : public TableTestDatabase {
  public:
    u32 get_TableCount() const override { return static_cast<u32>(tables.size()); }
    smart_ptr<I_Table> get_Table(u32 index) const override {
        return index >= 1 && index <= tables.size() ? smart_ptr<I_Table>(tables[index - 1].get()) : nullptr;
    }
    std::vector<smart_ptr<Table>> tables;
};

// A field whose own check fails.
class BrokenLong : public ZLong {
  public:
    using ZLong::ZLong;
    bool DiagnoseToStream(I_OStream*, u32) override { return false; }
};

std::vector<ETableCheck> gChecks;
ETableCheck gFailing = static_cast<ETableCheck>(0);
bool RecordCheck(I_Table*, ETableCheck check) {
    gChecks.push_back(check);
    return check != gFailing;
}

class ParallelDiagnose : public ::testing::Test {
  protected:
    void SetUp() override {
        gChecks.clear();
        gFailing = static_cast<ETableCheck>(0);
        SetTableChecks(&RecordCheck);
        db = smart_ptr<DiagnoseDatabase>(new DiagnoseDatabase());
    }
    void TearDown() override {
        SetTableChecks(nullptr);
        fields.clear();
        db = nullptr;
    }
    // A table of count Long fields; the field at brokenAt (1-based, 0 for none) fails its check.
    void AddTable(const char* name, u16 count, u16 brokenAt = 0) {
        smart_ptr<Table> t = MakeMemoryTable(db.get(), name, static_cast<u32>(db->tables.size() + 1));
        for (u16 i = 1; i <= count; ++i) {
            const String fieldName(("f" + std::to_string(i)).c_str());
            ZLong* f = i == brokenAt ? new BrokenLong(fieldName) : new ZLong(fieldName);
            fields.push_back(smart_ptr<I_Field>(f));
            f->FinishCreate(t.get(), 8, 0, nullptr);
            f->CreateStorageFiles();
        }
        db->tables.push_back(t);
    }
    // Runs the database task as the database would, with the batch size of the processor count.
    bool Run(u32 processors, smart_ptr<Task_Diagnose_Database>* kept = nullptr) {
        smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
        {
            smart_ptr<Task_Diagnose_Database> task(
                new Task_Diagnose_Database(monitor, smart_ptr<I_Database>(db.get())));
            task->put_BatchSize(DiagnoseBatchSize(processors));
            if (kept) *kept = task;
            gTaskManager->RunTask(task.get());
        }
        if (kept) {
            // The task is ours until the monitor is waited on: let the manager finish with it first.
            gTaskManager->WaitUntilIdle();
            smart_ptr<Task_Diagnose_Database> task = *kept;
            *kept = nullptr;
            result = {task->get_FieldTasks(), task->get_BatchWaits()};
        }
        monitor->Wait();
        return monitor->get_ErrorCount() == 0;
    }

    CrashKernel kernel;
    smart_ptr<DiagnoseDatabase> db;
    std::vector<smart_ptr<I_Field>> fields;
    std::pair<u32, u32> result;  // field tasks, batch waits
};

TEST_F(ParallelDiagnose, DatabaseWithoutTablesSucceedsWithoutFieldTasks) {
    EXPECT_TRUE(DiagnoseDatabaseInParallel(smart_ptr<I_Database>(db.get())));
    smart_ptr<Task_Diagnose_Database> task;
    EXPECT_TRUE(Run(4, &task));
    EXPECT_EQ(result.first, 0u);
    EXPECT_TRUE(gChecks.empty());
}

TEST_F(ParallelDiagnose, OneProcessorWaitsAfterEverySecondFieldThenChecksTheTable) {
    EXPECT_EQ(DiagnoseBatchSize(1), 2u);
    EXPECT_EQ(DiagnoseBatchSize(0), 2u);
    EXPECT_EQ(DiagnoseBatchSize(8), 8u);
    AddTable("a", 5);
    smart_ptr<Task_Diagnose_Database> task;
    EXPECT_TRUE(Run(1, &task));
    EXPECT_EQ(result, (std::pair<u32, u32>{5, 2}));
    EXPECT_EQ(gChecks, (std::vector<ETableCheck>{ETableCheck::kHeaderAgainstBitmap, ETableCheck::kLinks,
                                                 ETableCheck::kIndexesAgainstRecords}));
}

TEST_F(ParallelDiagnose, FailingFieldStartsNoFurtherFieldTaskAndFailsTheDiagnose) {
    AddTable("a", 5, 2);
    AddTable("b", 3);
    smart_ptr<Task_Diagnose_Database> task;
    // One field in flight at a time: the failure is known before the third field would start.
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
    {
        smart_ptr<Task_Diagnose_Database> t(new Task_Diagnose_Database(monitor, smart_ptr<I_Database>(db.get())));
        t->put_BatchSize(1);
        task = t;
        gTaskManager->RunTask(t.get());
    }
    gTaskManager->WaitUntilIdle();
    EXPECT_EQ(task->get_FieldTasks(), 2u);
    task = nullptr;
    monitor->Wait();
    EXPECT_NE(monitor->get_ErrorCount(), 0u);
    EXPECT_TRUE(gChecks.empty());
    EXPECT_FALSE(DiagnoseDatabaseInParallel(smart_ptr<I_Database>(db.get())));
}

TEST_F(ParallelDiagnose, FailingTableCheckFailsTheDiagnose) {
    AddTable("a", 2);
    gFailing = ETableCheck::kLinks;
    EXPECT_FALSE(Run(4));
    EXPECT_EQ(gChecks, (std::vector<ETableCheck>{ETableCheck::kHeaderAgainstBitmap, ETableCheck::kLinks}));
}

}  // namespace
}  // namespace brik::test::diagnosetasks
