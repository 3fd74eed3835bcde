// Cloning one database into another: its settings and whole schema, the records of its system
// tables and the contents of its database-level key-value stores always, and on request the
// records, key-value contents and link pairs of its ordinary tables (the data phase is
// CloneData.h). Record ids are not kept: pointer values are rewritten through temporary key and
// pointer fields (TmpFields.h). Callers hold the engine lock.
#pragma once

#include "Base/smart_ptr.h"

namespace brik {

struct I_Database;
struct I_Table;
struct I_Unknown;

// The whole clone. A target that already has tables raises ERR_DATABASE_ALREADY_EXISTS with its
// path and stays as it was. Structure errors pass on at once (what was made stays); an error of
// the data phase passes on after the triggers and the key-value contents are copied. Anything the
// data copy had to skip ends the clone with xDBError ERR_DB_ERROR after everything else is done.
// A database that was closed when the clone began is closed again at its successful end.
void CloneDatabase(smart_ptr<I_Database> source, smart_ptr<I_Database> target, bool copyData, bool sourceWasOpen,
                   bool targetWasOpen);

// Recreates every field of the source table in the target table, in order. With dropMethods a
// calculated field becomes a plain one (CREATE TABLE ... AS SELECT). A field that fails to copy
// raises its error.
void CopyTableFields(I_Table* source, I_Table* target, bool dropMethods);

// Settings of one schema object, each through its face (encryption 554, locale 1004, schema
// 1952); an object without the face is left alone.
void CopyEncryptionKeys(I_Unknown* source, I_Unknown* target);
void CopyLocaleSettings(I_Unknown* source, I_Unknown* target);
void CopyStoredProperties(I_Unknown* source, I_Unknown* target);

// Makes CloneDatabase the database objects' cloner (I_Database::CloneDB); kernel start calls it.
void InstallDatabaseCloner();

}  // namespace brik
