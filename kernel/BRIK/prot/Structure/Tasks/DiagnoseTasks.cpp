#include "Structure/Tasks/DiagnoseTasks.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Encryptable.h"
#include "Interfaces/I_Table.h"
#include "Locks/TLS_SimpleType_Var.h"
#include "Services/Client/ClientContext.h"
#include "Services/Seams/TableChecks.h"
#include "Structure/Fields/Field_Imp.h"
#include "Threads/ThreadPool.h"

namespace brik {

namespace {

// Kernel code on this thread leaves the global engine lock alone while the checks run.
class DiagnoseThreadScope {
  public:
    DiagnoseThreadScope() : mKernel(gIsThisZKernelThread.get()), mSaved(gIsThisDiagnoseMTThread.get()) {
        if (mKernel) gIsThisDiagnoseMTThread.set(true);
    }
    ~DiagnoseThreadScope() {
        if (mKernel) gIsThisDiagnoseMTThread.set(mSaved);
        ClearCurrentClientContext();
    }
    DiagnoseThreadScope(const DiagnoseThreadScope&) = delete;
    DiagnoseThreadScope& operator=(const DiagnoseThreadScope&) = delete;

  private:
    bool mKernel;
    bool mSaved;
};

bool KeyReady(I_Table* table) {
    auto* ex = QueryInterfaceAs<I_EncryptableEx>(table, iid::I_EncryptableEx);
    if (!ex) return true;
    return !ex->RequiresEncryptionKey() || ex->get_IsEncrypted();
}

void CheckTable(I_Table* table, ETableCheck check, u32 line) {
    if (!RunTableCheck(table, check))
        ThrowInternalError(ERR_INTERNAL_ERROR, "sources\\ZKernel\\BRIK\\prot\\Tasks\\BRIK_Task_Diagnose_Database",
                           "brik::Task_Diagnose_Database::Run", line, "");
}

}  // namespace

u32 DiagnoseBatchSize(u32 processors) { return processors <= 1 ? 2 : processors; }

// ---------------------------------------------------------------- Task_Diagnose_Field

Task_Diagnose_Field::Task_Diagnose_Field(smart_ptr<ResourceMonitor> monitor, smart_ptr<I_Field> field)
    : Task_MT(std::move(monitor)), mField(std::move(field)) {
    put_Name(String(u"Task_Diagnose_Field"));
}

void Task_Diagnose_Field::Run() {
    DiagnoseThreadScope scope;
    auto* field = dynamic_cast<Field_Imp*>(mField.get());
    if (!field) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Diagnose of this field");
    if (!field->Diagnose(static_cast<I_OStream*>(nullptr), 0))
        ThrowInternalError(ERR_INTERNAL_ERROR, "sources\\ZKernel\\BRIK\\prot\\Tasks\\BRIK_Task_Diagnose_Field",
                           "brik::Task_Diagnose_Field::Run", 45, "");
}

// ---------------------------------------------------------------- Task_Diagnose_Database

Task_Diagnose_Database::Task_Diagnose_Database(smart_ptr<ResourceMonitor> monitor, smart_ptr<I_Database> database)
    : Task_MT(std::move(monitor)),
      mDatabase(std::move(database)),
      mBatchSize(DiagnoseBatchSize(GetOptimalThreadCount())) {
    put_Name(String(u"Task_Diagnose_Database"));
}

void Task_Diagnose_Database::Run() {
    DiagnoseThreadScope scope;
    if (!mDatabase) return;
    const u32 tables = mDatabase->get_TableCount();
    if (tables == 0) return;
    if (!gTaskManager) throw xInternalError(ERR_INTERNAL_ERROR, "You must call ZeloraInit/ZeloraInitC before.");
    smart_ptr<ResourceMonitor> fieldMonitor(new ResourceMonitor());
    for (u32 t = 1; t <= tables && fieldMonitor->get_ErrorCount() == 0; ++t) {
        smart_ptr<I_Table> table = mDatabase->get_Table(t);
        if (!table || table->get_IsTemporary() || !KeyReady(table.get())) continue;
        const u16 fields = table->get_FieldCount();
        for (u16 i = 1; i <= fields && fieldMonitor->get_ErrorCount() == 0; ++i) {
            smart_ptr<I_Task_MT> task;
            {
                StLocker<Thread_Mutex_Win> guard(GetTaskMutex());
                task = smart_ptr<I_Task_MT>(new Task_Diagnose_Field(fieldMonitor, table->get_Field(i)));
                task->put_Parent(this);
            }
            ++mFieldTasks;
            gTaskManager->RunTask(task.get());
            task = nullptr;
            if (i % mBatchSize == 0) {
                fieldMonitor->Wait();
                ++mBatchWaits;
            }
        }
        fieldMonitor->Wait();
        if (fieldMonitor->get_ErrorCount() != 0) break;
        CheckTable(table.get(), ETableCheck::kHeaderAgainstBitmap, 118);
        CheckTable(table.get(), ETableCheck::kLinks, 122);
        CheckTable(table.get(), ETableCheck::kIndexesAgainstRecords, 126);
    }
    fieldMonitor->Wait();
}

bool DiagnoseDatabaseInParallel(smart_ptr<I_Database> database) {
    if (!gTaskManager) throw xInternalError(ERR_INTERNAL_ERROR, "You must call ZeloraInit/ZeloraInitC before.");
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
    {
        smart_ptr<I_Task_MT> task(new Task_Diagnose_Database(monitor, std::move(database)));
        gTaskManager->RunTask(task.get());
    }
    monitor->Wait();
    return monitor->get_ErrorCount() == 0;
}

}  // namespace brik
