// The table's side of dumps and text import and export: it forwards a dump and its load to the
// database and an import or export to the kernel's tasks, with its triggers off while records
// arrive and the messages of an import collected in its result.
#include "Exceptions/Exceptions.h"
#include "Files/Location.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Records/ResultRecords.h"
#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/TextImportExport.h"
#include "Structure/Tables/Table.h"

namespace brik {

namespace {

I_DatabaseEx* DatabaseExOf(I_Database* database) {
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(database, iid::I_DatabaseEx);
    if (!ex) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table dump without a database");
    return ex;
}

// The triggers fire again however the load ends.
class TriggersOff {
  public:
    explicit TriggersOff(Table& table) : mTable(table) { mTable.EnableTriggers(false); }
    ~TriggersOff() { mTable.EnableTriggers(true); }
    TriggersOff(const TriggersOff&) = delete;
    TriggersOff& operator=(const TriggersOff&) = delete;

  private:
    Table& mTable;
};

// The thread's query options point at the result's lists while the importer runs.
class QueryOptionsOn {
  public:
    explicit QueryOptionsOn(ImportResult& result) { InitQueryOptions(result.get_Warnings(), nullptr, result.get_Outputs()); }
    ~QueryOptionsOn() { InitQueryOptions(nullptr, nullptr, nullptr); }
    QueryOptionsOn(const QueryOptionsOn&) = delete;
    QueryOptionsOn& operator=(const QueryOptionsOn&) = delete;
};

}  // namespace

void Table::Dump(smart_ptr<I_Location> location, u8 dumpType, i32 dumpData, bool formatted, i32 lineEnds,
                 const char* encoding) {
    GlobalEngineLocker lock;
    DatabaseExOf(mDatabase)->DumpTable(this, location.get(), dumpType, static_cast<u32>(dumpData), formatted,
                                       static_cast<u32>(lineEnds), encoding);
}

void Table::LoadDump(smart_ptr<I_Location> location, u8 dumpType, const char* encoding) {
    GlobalEngineLocker lock;
    I_DatabaseEx* database = DatabaseExOf(mDatabase);
    TriggersOff off(*this);
    database->LoadTableDump(this, location.get(), dumpType, encoding);
}

u32 Table::Export(u32 format, smart_ptr<I_Location> location, smart_ptr<I_PropertyContainer> options) {
    GlobalEngineLocker lock;
    return ExportFromTable(format, this, location.get(), options.get());
}

smart_ptr<ImportResult> Table::Import(u16 resultKind, u32 format, smart_ptr<I_Location> location,
                                      smart_ptr<I_PropertyContainer> options, u32 maxRecords) {
    GlobalEngineLocker lock;
    smart_ptr<ImportResult> result(new ImportResult(resultKind));
    // A missing source fails before anything changes.
    CheckLocationExists(smart_ptr<I_Disk_Location>(QueryInterfaceAs<I_Disk_Location>(location.get(), iid::I_Disk_Location)));
    u32 count = 0;
    {
        QueryOptionsOn collect(*result);
        if (!options) options = smart_ptr<I_PropertyContainer>(new PropertyContainer());
        options->Add(smart_ptr<I_Property>(new Prop_MaxRecordsToImport(maxRecords)));
        TriggersOff off(*this);
        count = ImportIntoTable(format, location.get(), this, options.get());
    }
    result->put_AsULong(count);
    return result;
}

u32 Table::Import(u32 format, smart_ptr<I_Location> location, smart_ptr<I_PropertyContainer> options, u32 maxRecords) {
    GlobalEngineLocker lock;
    return Import(u16(0), format, std::move(location), std::move(options), maxRecords)->get_AsULong();
}

}  // namespace brik
