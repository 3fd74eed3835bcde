// The database's whole-database self-check made the default of the database facts
// (Services/Seams/DatabaseFacts.h): kernel start calls it.
#pragma once

namespace brik {

void InstallDatabaseDiagnose();

}  // namespace brik
