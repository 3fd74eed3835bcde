// The whole-table selections and the maintenance of a table: compacting, defragmenting, reindexing
// and repairing its fields, and letting go of everything when its database goes.
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Locks/GlobalEngineLocker.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/FullText.h"
#include "Services/Seams/TableFtsUpkeep.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Links/Link2Ex_Imp/Link_Imp.h"
#include "Structure/Tables/Table.h"
#include "Structure_Storage/DbStorage/I_DatabaseStorage.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

void WarnTable(const char* title, const String& table) {
    if (gWarningsMode.get() == 0) return;
    LogWarning(title, table.c_str());
}

}  // namespace

smart_ptr<BitSet> Table::SelectNoneRecords() const {
    return smart_ptr<BitSet>(new BitSet(mStorage ? mStorage->get_PhysicalRecordCount() : 0));
}

smart_ptr<I_Set> Table::InvertSelection(const I_Set* set) {
    GlobalEngineLocker lock;
    return InvertSelectionEx(set, nullptr);
}

smart_ptr<I_Set> Table::InvertSelectionEx(const I_Set* set, Node_Explain* explain) {
    smart_ptr<Node_Explain> step = StartStep(explain, String("Table"), mName);
    smart_ptr<I_Set> all = SelectAllRecords();
    // The storage hands out its own set: the answer is a copy.
    smart_ptr<I_Set> result = all ? all->Clone(true) : smart_ptr<I_Set>(SelectNoneRecords().get());
    if (set) result->SymmetricDifferenceInPlace(smart_ptr<I_Set const>(set));
    if (step) {
        step->mEndTime = ExplainNow();
        step->mAction = String("InvertSelection");
        step->mRows = result->get_Count();
        step->mShowRows = true;
    }
    return result;
}

void Table::Compact() {
    GlobalEngineLocker lock;
    for (u16 i = 1; i <= get_FieldCount(); ++i)
        if (auto* field = dynamic_cast<Field_Imp*>(FindFieldByIndex(i))) field->Compact();
}

void Table::Defragment() {
    GlobalEngineLocker lock;
    for (u16 i = 1; i <= get_FieldCount(); ++i)
        if (auto* field = dynamic_cast<Field_Imp*>(FindFieldByIndex(i))) field->Defragment();
}

void Table::Reindex() {
    GlobalEngineLocker lock;
    if (!mDatabase || !mDatabase->get_IsOpen()) {
        WarnTable("Can not reindex table - database is not open", mName);
        return;
    }
    const u16 count = get_FieldCount();
    if (get_IsKeyReady()) {
        for (u16 i = 1; i <= count; ++i)
            if (auto* field = dynamic_cast<Field_Imp*>(FindFieldByIndex(i))) field->Reindex();
        ReindexCompoundIndexes();
        ResetFtsManager();
        RebuildTableFtsIndexes(this);
        return;
    }
    // Without the key nothing can be read: the indexes go, to be made again once it is given.
    for (u16 i = 1; i <= count; ++i) {
        I_Field* field = FindFieldByIndex(i);
        if (I_FldStorage* storage = field ? field->get_FldStorage() : nullptr) storage->DropIndex();
    }
    DropCompoundIndexFiles();
    WarnTable("Can not reindex table - no valid key provided for root-encrypted object.", mName);
}

void Table::RepairEx(bool skip) {
    GlobalEngineLocker lock;
    if (skip || !mStorage) return;
    auto* database = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx);
    I_DatabaseStorage* dbStorage = database ? database->get_Storage() : nullptr;
    // Repairing over a damaged database storage would spread the damage.
    if (dbStorage && !dbStorage->Diagnose(nullptr, 4)) return;
    RepairContent();
}

void Table::RepairContent() {
    GlobalEngineLocker lock;
    if (!mStorage) return;
    smart_ptr<I_Set> all = SelectAllRecords();
    const u32 live = all ? all->get_Count() : 0;
    if (get_RecordCount() != live) {
        mStorage->put_RecordCount(live);
        Flush();
    }
    for (u16 i = 1; i <= get_FieldCount(); ++i)
        if (auto* field = dynamic_cast<Field_Imp*>(FindFieldByIndex(i))) field->RepairData(true);
    for (u16 i = 1; i <= get_LinkCount(); ++i)
        if (auto* link = dynamic_cast<Link_Imp*>(get_Link(i).get())) link->Repair();
}

void Table::OnDatabaseDestroy() {
    GlobalEngineLocker lock;
    ReleaseTableFtsManager(this);
    mStorage = nullptr;
    if (smart_ptr<ArrayOfEncryptables> children = get_ChildObjects()) {
        std::vector<Encryptable_Imp*> all;
        for (u32 i = 0; i < children->get_Count(); ++i) all.push_back((*children)[i]);
        for (Encryptable_Imp* child : all) UnRegisterChildObject(child);
    }
    put_Parent(nullptr, false);
    for (u16 i = 1; i <= get_FieldCount(); ++i) {
        auto* field = dynamic_cast<Field_Imp*>(FindFieldByIndex(i));
        if (!field) continue;
        // One field that fails must not keep the others bound to a database that goes.
        IgnoreErrors("letting a field go with its database", [&] { field->OnDatabaseDestroy(); });
    }
}

}  // namespace brik
