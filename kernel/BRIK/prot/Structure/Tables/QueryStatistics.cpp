#include "Structure/Tables/QueryStatistics.h"

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/SharedEnums.h"
#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Services/Logs/KernelLogs.h"
#include "Sets/ArraySet.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "System/MurMurHash.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

constexpr u16 kIndexed = 0x0002;

struct StatisticField {
    const char* name;
    u32 type;
};

const StatisticField kFields[] = {
    {"fld_QueryDigest", kTypeULong},  {"fld_QueryText", kTypeText},    {"fld_Count", kTypeLong},
    {"fld_Min_Time", kTypeULLong},    {"fld_Max_Time", kTypeULLong},   {"fld_Sum_Time", kTypeULLong},
};
constexpr u16 kFieldCount = 6;

bool StatisticsWarningsOn() { return gWarningsMode.get() != 0; }

void Warn(I_Database* database, const String& message) {
    if (!StatisticsWarningsOn()) return;
    String text = message;
    text += " Database: ";
    text += database->get_Name();
    LogWarning("IsMonitored", text.c_str());
}

smart_ptr<I_Table> FindStatisticTable(I_Database* database) {
    WarningsModeSaver quiet(0);
    return database->get_Table(String(gSysStatisticTableName));
}

bool IsValid(I_Table* table) {
    if (!table || table->get_TableKind() != kTblSystem) return false;
    // Positions of the user's fields (the system fields stand before them).
    if (table->get_FieldCount() != kFieldCount) return false;
    for (u16 i = 0; i < kFieldCount; ++i) {
        smart_ptr<I_Field> field = table->get_Field(static_cast<u16>(i + 1));
        if (!field || field->get_Type() != kFields[i].type || field->get_Name() != String(kFields[i].name)) return false;
    }
    return true;
}

Field_Imp* FieldOf(Table& table, u16 index) {
    return dynamic_cast<Field_Imp*>(table.FindFieldByName(String(kFields[index].name)));
}

}  // namespace

u32 QueryDigest(const String& text) {
    String normal = text;
    normal.trim();
    normal.toUpper();
    return GetMurMurHash(normal);
}

void CreateQueryStatisticTable(I_Database* database) {
    smart_ptr<I_Table> table = database->CreateTable(String(gSysStatisticTableName), kTblSystem, 0, 1);
    if (!table) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Query statistics table");
    for (const StatisticField& f : kFields) {
        smart_ptr<I_PropertyContainer> properties;
        if (f.type == kTypeText) {
            properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
            properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(512)));
        }
        const u16 flags = f.type == kTypeULong ? kIndexed : 0;
        table->CreateField(String(f.name), f.type, flags, properties);
    }
}

bool IsQueryStatisticTableValid(I_Database* database) {
    smart_ptr<I_Table> table = FindStatisticTable(database);
    return IsValid(table.get());
}

bool QueryStatisticsMonitored(I_Database* database) {
    GlobalEngineLocker lock;
    return IsQueryStatisticTableValid(database);
}

bool IsMonitoredCached(I_Database* database, u32& state) {
    if (state == kMonitoringUnknown) state = IsQueryStatisticTableValid(database) ? kMonitoringOn : kMonitoringOff;
    return state == kMonitoringOn;
}

void SetQueryStatisticsMonitored(I_Database* database, bool on, u32& state) {
    GlobalEngineLocker lock;
    state = kMonitoringUnknown;
    if (!database->get_IsOpen()) {
        Warn(database, String("Db is closed, put_IsMonitored() call ignored."));
        return;
    }
    smart_ptr<I_Table> table = FindStatisticTable(database);
    const bool valid = IsValid(table.get());
    if (table && !valid) {
        // A table of the user's under that name stays as it is, whichever way the switch goes.
        if (on) {
            String text("Table ");
            text += gSysStatisticTableName;
            text += " exists, but it's type or structure is unexpected.";
            text += " Monitored property is OFF.";
            Warn(database, text);
        }
        return;
    }
    if (valid) database->DropTable(table);
    if (on) CreateQueryStatisticTable(database);
}

void RecordQueryStatistic(I_Database* database, const String& text, u64 microseconds) {
    GlobalEngineLocker lock;
    smart_ptr<I_Table> found = FindStatisticTable(database);
    auto* table = dynamic_cast<Table*>(found.get());
    if (!table || !IsValid(table)) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Query statistics table");
    Field_Imp* digestField = FieldOf(*table, 0);
    Field_Imp* textField = FieldOf(*table, 1);
    Field_Imp* countField = FieldOf(*table, 2);
    Field_Imp* minField = FieldOf(*table, 3);
    Field_Imp* maxField = FieldOf(*table, 4);
    Field_Imp* sumField = FieldOf(*table, 5);
    ZINVARIANT(digestField && textField && countField && minField && maxField && sumField,
               "5: the six statistics fields");

    const u32 digest = QueryDigest(text);
    String normal = text;
    normal.trim();
    normal.toUpper();
    smart_ptr<I_Value> key(internal::CreateValue(kTypeULong, 0));
    key->put_ULong(digest);
    smart_ptr<I_RowSet> rows = digestField->FindValue(key, nullptr, 0);
    REC_ID row = 0;
    const u32 count = rows ? rows->get_Count() : 0;
    if (count == 1) {
        row = rows->get_Set() ? ArraySet(rows->get_Set(), 1)(1) : 0;
    } else if (count > 1) {
        // Rows sharing a digest: the one whose stored text is already the normalised statement.
        ArraySet ids(rows->get_Set(), count);
        for (REC_ID r : ids) {
            smart_ptr<I_Value> stored = textField->get_Value()->Clone(false);
            textField->ReadValue(r, stored.get());
            if (!stored->get_IsNull() && stored->get_String() == normal) {
                row = r;
                break;
            }
        }
    }
    if (row != 0) {
        table->put_RecID(row);
        countField->get_Value(kForUpdate)->put_Long(countField->get_Value()->get_Long() + 1);
        if (microseconds < minField->get_Value()->get_ULLong()) {
            minField->get_Value(kForUpdate)->put_ULLong(microseconds);
        } else if (maxField->get_Value()->get_ULLong() < microseconds) {
            maxField->get_Value(kForUpdate)->put_ULLong(microseconds);
        }
        sumField->get_Value(kForUpdate)->put_ULLong(sumField->get_Value()->get_ULLong() + microseconds);
        table->UpdateRecord(row);
        return;
    }
    table->SetBlank(1);
    digestField->get_Value(kForAdd)->put_ULong(digest);
    textField->get_Value(kForAdd)->put_String(text);
    countField->get_Value(kForAdd)->put_Long(1);
    minField->get_Value(kForAdd)->put_ULLong(microseconds);
    maxField->get_Value(kForAdd)->put_ULLong(microseconds);
    sumField->get_Value(kForAdd)->put_ULLong(microseconds);
    table->AddRecord();
}

}  // namespace brik
