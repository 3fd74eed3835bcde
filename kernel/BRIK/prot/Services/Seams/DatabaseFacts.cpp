#include "Services/Seams/DatabaseFacts.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

REC_ID NoLastInserted(I_Database*) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Last inserted record id"); }
u16 NoFormatVersion(I_Database*) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Database format version"); }
u16 NoSchemaVersion(I_Database*) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Database schema version"); }
std::atomic<DatabaseDiagnoseFn> gDiagnose{nullptr};

bool DefaultDiagnose(I_Database* database, I_OStream* stream, u32 level) {
    DatabaseDiagnoseFn diagnose = gDiagnose.load();
    if (!diagnose) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Database diagnose");
    return diagnose(database, stream, level);
}

const DatabaseFacts kDefaultFacts{&NoLastInserted, &NoFormatVersion, &NoSchemaVersion, &DefaultDiagnose};

std::atomic<const DatabaseFacts*> gFacts{&kDefaultFacts};

}  // namespace

void SetDatabaseDiagnose(DatabaseDiagnoseFn diagnose) { gDiagnose.store(diagnose); }

void SetDatabaseFacts(const DatabaseFacts* facts) { gFacts.store(facts ? facts : &kDefaultFacts); }

const DatabaseFacts& GetDatabaseFacts() { return *gFacts.load(); }

}  // namespace brik
