// The parallel form of a database diagnose: a database task that checks the tables one after the
// other and spreads each table's field checks over the pool as field tasks, in batches.
#pragma once

#include "Interfaces/I_Database.h"
#include "Interfaces/I_Field.h"
#include "Services/Tasks/Tasks.h"

namespace brik {

class Task_Diagnose_Field : public Task_MT {
  public:
    Task_Diagnose_Field(smart_ptr<ResourceMonitor> monitor, smart_ptr<I_Field> field);
    // Raises ERR_INTERNAL_ERROR when the field's check fails.
    void Run() override;

  private:
    smart_ptr<I_Field> mField;
};

class Task_Diagnose_Database : public Task_MT {
  public:
    Task_Diagnose_Database(smart_ptr<ResourceMonitor> monitor, smart_ptr<I_Database> database);
    void Run() override;

    // At most this many field checks are in flight; by default the processor count, 2 on one processor.
    void put_BatchSize(u32 size) { mBatchSize = size ? size : 1; }
    u32 get_BatchSize() const { return mBatchSize; }
    // Waits made after a full batch of field tasks (not those at the end of a table).
    u32 get_BatchWaits() const { return mBatchWaits; }
    // Field tasks started.
    u32 get_FieldTasks() const { return mFieldTasks; }

  private:
    smart_ptr<I_Database> mDatabase;
    u32 mBatchSize;
    u32 mBatchWaits = 0;
    u32 mFieldTasks = 0;
};

// The batch size of the parallel diagnose for a processor count.
u32 DiagnoseBatchSize(u32 processors);

// Runs the database task on the task manager and waits; true when no check failed.
bool DiagnoseDatabaseInParallel(smart_ptr<I_Database> database);

}  // namespace brik
