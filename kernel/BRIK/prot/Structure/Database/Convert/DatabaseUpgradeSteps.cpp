#include "Structure/Database/Convert/DatabaseUpgradeSteps.h"

#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Volume.h"
#include "Structure/Database/Convert/SegmentChains.h"
#include "Structure/Database/Database.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik {

namespace {

constexpr u32 kFldBoolean = 2;
constexpr u32 kFldVarChar = 20;
constexpr u32 kFldFixedBinary = 21;
constexpr u32 kFldVarBinary = 22;
constexpr u32 kFldBlob = 23;
constexpr u32 kFldMovie = 27;

std::vector<I_Table*> AllTables(const Database_imp& database) {
    std::vector<I_Table*> tables;
    for (I_Table* t : *database.get_SystemTables()) tables.push_back(t);
    for (I_Table* t : *database.get_TablesRef()) tables.push_back(t);
    return tables;
}

// Calls visit for every field of every table, tables in order, fields in field order.
template <class Visit>
void ForEachField(const Database_imp& database, Visit&& visit) {
    for (I_Table* table : AllTables(database)) {
        if (!table) continue;
        const u16 count = table->get_FieldCount();
        for (u16 i = 1; i <= count; ++i)
            if (smart_ptr<I_Field> field = table->get_Field(i)) visit(table, field.get());
    }
}

[[noreturn]] void NotAvailable(const char* what) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what); }

}  // namespace

DatabaseUpgradeSteps::DatabaseUpgradeSteps(Database_imp& database, std::function<void()> loadSchema,
                                           std::function<void()> flush)
    : mDatabase(database), mLoadSchema(std::move(loadSchema)), mFlush(std::move(flush)) {}

bool DatabaseUpgradeSteps::RenumberTypeIds() { NotAvailable("Type ids of format 624"); }

bool DatabaseUpgradeSteps::get_IsStructureEncrypted() { return mDatabase.get_IsStructureEncrypted(); }

void DatabaseUpgradeSteps::ConvertSchemaTextBlob() { NotAvailable("BLOB storage of an older format"); }

void DatabaseUpgradeSteps::put_VolumesOldFormat(bool old) {
    // Clearing a flag that was never set changes nothing.
    if (old) NotAvailable("Volumes of an older format");
}

void DatabaseUpgradeSteps::ConvertVarBinaryFields() {
    ForEachField(mDatabase, [](I_Table*, I_Field* field) {
        if (field->get_Type() == kFldVarBinary) NotAvailable("VarBinary storage of an older format");
    });
}

void DatabaseUpgradeSteps::ConvertLongVarCharFields() {
    ForEachField(mDatabase, [](I_Table*, I_Field* field) {
        if (field->get_Type() != kFldVarChar || field->get_MaxLength() <= 1022) return;
        if (field->get_MaxLength() > 2044) throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, field->get_Name().c_str());
        NotAvailable("VarChar storage of an older format");
    });
}

void DatabaseUpgradeSteps::ConvertBooleanFields() {
    ForEachField(mDatabase, [](I_Table*, I_Field* field) {
        if (field->get_Type() == kFldBoolean) NotAvailable("Boolean storage of an older format");
    });
}

void DatabaseUpgradeSteps::ConvertBlobLikeFields() {
    ForEachField(mDatabase, [](I_Table*, I_Field* field) {
        const u32 type = field->get_Type();
        if ((type >= kFldBlob && type <= kFldMovie) || type == kFldFixedBinary)
            NotAvailable("BLOB storage of an older format");
    });
}

void DatabaseUpgradeSteps::ConvertBinaryLinks() {
    for (I_Link* link : *mDatabase.get_Links()) {
        if (!link || link->get_Kind() != kBinaryLink) continue;
        auto* binary = dynamic_cast<Binary_Link_Imp*>(link);
        if (!binary) NotAvailable("Binary link of an older format");
        binary->ConvertOldStorage();
    }
}

void DatabaseUpgradeSteps::RenameTypeColumn() { NotAvailable("Schema rows of an older format"); }

void DatabaseUpgradeSteps::RebuildSegmentFiles() { brik::RebuildSegmentFiles(AllTables(mDatabase)); }

void DatabaseUpgradeSteps::MarkCurrentVersion() {
    I_DatabaseStorage* storage = mDatabase.get_Storage();
    if (auto* own = dynamic_cast<DbStorage*>(storage)) {
        own->Header().put_FormatVersion(kCurrentFormatVersion);
        own->Header().MarkDirty();
        if (smart_ptr<I_Volume> main = storage->get_Volume(kSlotDescription)) main->FlushHeader();
    }
    mFlush();
}

}  // namespace brik
