// The database's upkeep over its whole content: compact, defragment, repair, the storage's file
// codes, reindex and the database dumps. The work on each object is that object's own.
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/I_File.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Trigger.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/ObjectUpkeep.h"
#include "Services/Seams/SessionStatus.h"
#include "Structure/Database/Database.h"
#include "Structure/Database/FileCloser.h"
#include "Structure/Links/Link2Ex_Imp/Link_Imp.h"

namespace brik {

namespace {

Link_Imp* OwnLink(I_Link* link, const char* what) {
    auto* own = dynamic_cast<Link_Imp*>(link);
    if (!own) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what);
    return own;
}

void CompactLink(I_Link* link) {
    if (auto compact = GetObjectUpkeep().compactLink) return compact(link);
    OwnLink(link, "Link compact")->Compact();
}

void DefragmentLink(I_Link* link) {
    if (auto defragment = GetObjectUpkeep().defragmentLink) return defragment(link);
    OwnLink(link, "Link defragment")->Defragment();
}

// Sets the calling session's status for the run and back to "Available" on every exit.
struct SessionStatusScope {
    explicit SessionStatusScope(const char* text) { SetCurrentSessionStatus(text); }
    ~SessionStatusScope() {
        IgnoreErrors("setting the session status back", [&] { SetCurrentSessionStatus("Available"); });
    }
};

}  // namespace

void Database_imp::FlushForUpkeep() { Flush(); }

void Database_imp::Compact() {
    GlobalEngineLocker lock;
    FlushForUpkeep();
    const ObjectUpkeep& upkeep = GetObjectUpkeep();
    for (I_Table* table : *mTables.items)
        if (table) upkeep.compactTable(table);
    for (I_Link* link : *mLinks.items)
        if (link) CompactLink(link);
    for (I_KeyValue* keyValue : *mKeyValues)
        if (keyValue) upkeep.compactKeyValue(keyValue);
    // Each volume file the database owns, once.
    mStorage->CompactAll();
}

void Database_imp::Defragment() {
    GlobalEngineLocker lock;
    const ObjectUpkeep& upkeep = GetObjectUpkeep();
    for (I_Table* table : *mTables.items)
        if (table) upkeep.defragmentTable(table);
    for (I_Link* link : *mLinks.items)
        if (link) DefragmentLink(link);
    mStorage->ForwardToVolumes();
}

void Database_imp::Repair() {
    GlobalEngineLocker lock;
    if (!mStorage->Diagnose(nullptr, 4)) return;
    const ObjectUpkeep& upkeep = GetObjectUpkeep();
    for (I_Table* table : *mTables.items)
        if (table) upkeep.repairTable(table);
}

void Database_imp::SetMacTypes(u32 a, u32 b, u32 c, u32 d) {
    GlobalEngineLocker lock;
    mStorage->put_StorageOptions(a, b, c, d);
}

void Database_imp::Reindex() {
    SessionStatusScope status("Reindex database");
    ReindexAllTables();
}

void Database_imp::Dump(I_Location* target, u8 type, u32 data, bool formatted, u32 lineStyle,
                        const char* encoding) {
    (void)data;
    (void)formatted;
    (void)lineStyle;
    (void)encoding;
    GlobalEngineLocker lock;
    if (type != kDumpXml) return;
    smart_ptr<I_File> file(CreateFile(smart_ptr<I_Location>(target)));
    file->Create();
    FileCloser closer{file.get()};
    // The XML database dumper is not built yet.
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "XML database dump");
}

void Database_imp::LoadDump(I_Location* dump, I_Location* database, void* result) {
    (void)dump;
    (void)database;
    (void)result;
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LoadDump for XML dump.");
}

void Database_imp::LoadDump(I_Location* dump, I_Location* database, u8 type, const char* encoding) {
    (void)encoding;
    GlobalEngineLocker lock;
    auto switchTriggers = [this](bool on) {
        for (I_Trigger* trigger : *mTriggers.items)
            if (trigger) trigger->put_IsEnabled(on);
    };
    switchTriggers(false);
    try {
        if (!mStorage->get_Location() && database) put_Location(smart_ptr<I_Location>(database));
        if (type == kDumpXml) {
            smart_ptr<I_File> file(CreateFile(smart_ptr<I_Location>(dump)));
            file->Open();
            FileCloser closer{file.get()};
            // The XML database dumper is not built yet.
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "XML database dump");
        }
        FlushForUpkeep();
    } catch (...) {
        IgnoreErrors("switching triggers back on", [&] { switchTriggers(true); });
        throw;
    }
    switchTriggers(true);
}

}  // namespace brik
