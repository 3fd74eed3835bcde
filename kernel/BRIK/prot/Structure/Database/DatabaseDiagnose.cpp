// The whole-database self-check and index rebuild: storage, system tables, user tables (in
// parallel without a report), links, key-values, each checked by the object itself.
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/I_File.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/DatabaseFacts.h"
#include "Services/Seams/ObjectUpkeep.h"
#include "Structure/Tasks/DiagnoseTasks.h"
#include "Streams/Streams.h"
#include "Structure/Database/Database.h"
#include "Structure/Database/DatabaseUpkeep.h"
#include "Structure/Links/Link2Ex_Imp/Link_Imp.h"

namespace brik {

namespace {

bool DiagnoseLink(I_Link* link, I_OStream* stream, u32 level) {
    if (auto diagnose = GetObjectUpkeep().diagnoseLink) return diagnose(link, stream, level);
    auto* own = dynamic_cast<Link_Imp*>(link);
    if (!own) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Link diagnose");
    return own->Diagnose(stream, static_cast<EVerboseLevel>(level));
}

// Closes the report file on every exit, under the engine lock.
struct ReportCloser {
    I_File* file;
    ~ReportCloser() {
        try {
            GlobalEngineLocker lock;
            if (file && file->get_IsOpen()) file->Close();
        } catch (...) {
            LogIgnored("closing a database's diagnose report");
        }
    }
};

}  // namespace

bool Database_imp::DiagnoseToStream(I_OStream* stream, u32 level, Node_Explain* explain) {
    return DiagnoseDatabase(stream, level, explain);
}

bool Database_imp::DiagnoseToLocation(I_Location* location, u32 level, Node_Explain* explain) {
    if (!location) return DiagnoseDatabase(nullptr, level, explain);
    smart_ptr<I_File> file;
    smart_ptr<I_IStream> stream;
    {
        GlobalEngineLocker lock;
        file = CreateOrOpenTextFile(smart_ptr<I_Location>(location));
        stream = smart_ptr<I_IStream>(CreateTextStreamOnFile(file));
    }
    ReportCloser closer{file.get()};
    return DiagnoseDatabase(dynamic_cast<I_OStream*>(stream.get()), level, explain);
}

bool Database_imp::DiagnoseDatabase(I_OStream* stream, u32 level, Node_Explain* explain) {
    GlobalEngineLocker lock;
    if (!mStorage || !mStorage->get_IsOpen()) {
        smart_ptr<I_Location> location = mStorage ? mStorage->get_Location() : nullptr;
        String path = location ? location->get_Path() : String();
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, path.c_str());
    }
    smart_ptr<Node_Explain> step = StartStep(explain, String("Database"), get_Name());
    const ObjectUpkeep& upkeep = GetObjectUpkeep();
    bool ok = true;
    {
        DiagnoseSection section(stream, static_cast<i32>(level), 1, String("Database:"));
        // Without a report the first problem ends the run; with one every object is reported.
        auto passed = [&](bool sound) {
            ok = ok && sound;
            return sound || stream != nullptr;
        };
        auto run = [&]() {
            if (stream && get_NeedSwap()) {
                String warning("Warning - ");
                warning += get_StorageEncoding();
                warning += " storage encoding can be source of different issues!\n";
                stream->put(warning.c_str(), -1);
                stream->put("It's highly recommended to clone the database in order to get one in UTF16LE "
                            "encoding!\n",
                            -1);
            }
            if (!passed(mStorage->Diagnose(stream, level))) return;
            for (I_Table* table : *mSystemTables) {
                if (!table || table->get_IsTemporary()) continue;
                if (!passed(upkeep.diagnoseTable(table, stream, level, explain))) return;
            }
            if (!stream && mDiagnoseInParallel) {
                if (!passed(DiagnoseDatabaseInParallel(smart_ptr<I_Database>(static_cast<I_Database*>(this)))))
                    return;
            } else {
                for (I_Table* table : *mTables.items) {
                    if (!table || table->get_IsTemporary()) continue;
                    if (!passed(upkeep.diagnoseTable(table, stream, level, explain))) return;
                }
            }
            for (I_Link* link : *mLinks.items) {
                if (!link || link->get_IsTemporary()) continue;
                if (!passed(DiagnoseLink(link, stream, level))) return;
            }
            for (I_KeyValue* keyValue : *mKeyValues) {
                if (!keyValue) continue;
                const bool sound = upkeep.diagnoseKeyValue ? upkeep.diagnoseKeyValue(keyValue, stream, level)
                                                           : keyValue->Diagnose(stream, level);
                if (!passed(sound)) return;
            }
        };
        run();
        section.put_Verdict(ok ? 1 : 0);
    }
    if (step) {
        step->mEndTime = ExplainNow();
        step->mAction = String("Diagnose");
    }
    return ok;
}

void Database_imp::ReindexAllTables() {
    GlobalEngineLocker lock;
    if (!mStorage || !mStorage->get_IsOpen()) {
        if (gWarningsMode.get() != 0) LogWarning("Can not reindex closed database", get_Name().c_str());
        return;
    }
    const ObjectUpkeep& upkeep = GetObjectUpkeep();
    for (I_Table* table : *mSystemTables)
        if (table) upkeep.reindexTable(table);
    for (I_Table* table : *mTables.items)
        if (table) upkeep.reindexTable(table);
    FlushForUpkeep();
}

}  // namespace brik

namespace brik {

namespace {

bool DiagnoseThroughDatabase(I_Database* database, I_OStream* stream, u32 level) {
    auto* own = dynamic_cast<Database_imp*>(database);
    if (!own) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Database diagnose");
    return own->DiagnoseToStream(stream, level);
}

}  // namespace

void InstallDatabaseDiagnose() { SetDatabaseDiagnose(&DiagnoseThroughDatabase); }

}  // namespace brik
