#include "Services/Seams/DatabaseFacts.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

REC_ID NoLastInserted(I_Database*) { throw xFeatureError(0xA000, "Last inserted record id"); }
u16 NoFormatVersion(I_Database*) { throw xFeatureError(0xA000, "Database format version"); }
u16 NoSchemaVersion(I_Database*) { throw xFeatureError(0xA000, "Database schema version"); }
bool NoDiagnose(I_Database*, I_OStream*, u32) { throw xFeatureError(0xA000, "Database diagnose"); }

const DatabaseFacts kDefaults{&NoLastInserted, &NoFormatVersion, &NoSchemaVersion, &NoDiagnose};

std::atomic<const DatabaseFacts*> gFacts{&kDefaults};

}  // namespace

void SetDatabaseFacts(const DatabaseFacts* facts) { gFacts.store(facts ? facts : &kDefaults); }

const DatabaseFacts& GetDatabaseFacts() { return *gFacts.load(); }

}  // namespace brik
