// What a database file holds, read from its bytes without opening the database: format
// version, schema version, storage mode, structure encryption.
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Files/I_Location.h"
#include "Interfaces/SharedEnums.h"

namespace brik {

class DatabaseHeader;

// The format version this kernel writes (800). Takes no lock, reads no file.
unsigned short GetCurrentVersion();

// Each takes the engine lock (unless this thread holds it or is a diagnose worker) and reads
// the main volume file at location.
// A legacy version or the header's format version; 0 fails with xOSFileError 0x59509.
unsigned int GetDatabaseVersion(smart_ptr<I_Location> location);
// The header's fields; a legacy file (version 1-511) fails with xDBError 0x51502.
unsigned short GetSchemaVersion(smart_ptr<I_Location> location);
DbMode GetDatabaseMode(smart_ptr<I_Location> location);
bool GetIsStructureEncrypted(smart_ptr<I_Location> location);

namespace internal {
// The probe under the four: a legacy version from the first 8 bytes, else the header's format
// version with header loaded from the file. Takes no lock; the file is closed on every path.
unsigned short ProbeDatabaseVersion(smart_ptr<I_Location> location, DatabaseHeader& header);
}  // namespace internal

}  // namespace brik
