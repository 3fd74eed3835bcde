// Which conversions a database of an older format version goes through on a writable open, and
// in what order. The database supplies the steps; RunFormatUpgrade only decides.
#pragma once

#include "Base/Types.h"

namespace brik {

inline constexpr u16 kCurrentFormatVersion = 800;

struct FormatUpgradeSteps {
    virtual ~FormatUpgradeSteps() = default;
    // Restores the schema objects from the system tables; RunFormatUpgrade calls it exactly once.
    virtual void LoadSchema() = 0;
    // Version 624: user type ids above 8 move up by one; false when there is no type-id row.
    virtual bool RenumberTypeIds() = 0;
    virtual bool get_IsStructureEncrypted() = 0;
    // Versions up to 591 with an encrypted structure: the BLOB storage of "sysItem"."TextValue".
    virtual void ConvertSchemaTextBlob() = 0;
    // The volumes' old-format flag, set around the schema load of versions up to 591.
    virtual void put_VolumesOldFormat(bool old) = 0;
    virtual void ConvertVarBinaryFields() = 0;
    // Version 512: VarChar fields longer than 1022 (above 2044: ERR_FIELD_MAX_LENGTH_TOO_BIG).
    virtual void ConvertLongVarCharFields() = 0;
    virtual void ConvertBooleanFields() = 0;
    virtual void ConvertBlobLikeFields() = 0;
    // The binary links' old storage (every link of kind 2, in list order).
    virtual void ConvertBinaryLinks() = 0;
    // Versions below 624: the description row of Kind -7 gets the column name "Type".
    virtual void RenameTypeColumn() = 0;
    virtual void RebuildSegmentFiles() = 0;
    virtual void ConvertFullTextFormat() = 0;
    // Header version 800, written; then the database is flushed.
    virtual void MarkCurrentVersion() = 0;
};

// Version 800 or a read-only open: the schema is only loaded. Above 800: ERR_DB_VERSION with the
// version and 800 (nothing runs). Otherwise the conversions of that version, the schema loaded
// once on the way, and the header marked current. Answers whether the header was rewritten.
bool RunFormatUpgrade(u16 version, bool readOnly, FormatUpgradeSteps& steps);

}  // namespace brik
