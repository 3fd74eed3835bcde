#include "Structure/Database/Convert/FormatUpgrade.h"

#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {

namespace {

String Decimal(u16 value) {
    String text;
    text.addLLong(static_cast<i64>(value));
    return text;
}

}  // namespace

bool RunFormatUpgrade(u16 version, bool readOnly, FormatUpgradeSteps& steps) {
    if (version == kCurrentFormatVersion || readOnly) {
        steps.LoadSchema();
        return false;
    }
    // Refused before anything is touched: the next open of a newer kernel still finds it as it was.
    if (version > kCurrentFormatVersion)
        throw xDBError(ERR_DB_VERSION, Decimal(version).c_str(), Decimal(kCurrentFormatVersion).c_str());
    bool loaded = false;
    auto load = [&] {
        if (loaded) return;
        loaded = true;
        steps.LoadSchema();
    };
    if (version == 624) {
        steps.RenumberTypeIds();
        load();
    }
    if (version <= 591) {
        if (steps.get_IsStructureEncrypted()) steps.ConvertSchemaTextBlob();
        steps.put_VolumesOldFormat(true);
        try {
            load();
        } catch (...) {
            steps.put_VolumesOldFormat(false);
            throw;
        }
        steps.put_VolumesOldFormat(false);
        steps.ConvertVarBinaryFields();
    }
    bool linksToConvert = true;
    switch (version) {
        case 512:
            load();
            steps.ConvertLongVarCharFields();
            steps.ConvertBooleanFields();
            steps.ConvertBlobLikeFields();
            break;
        case 560:
            load();
            steps.ConvertBooleanFields();
            steps.ConvertBlobLikeFields();
            break;
        case 576:
            load();
            steps.ConvertBlobLikeFields();
            break;
        case 592: load(); break;
        default: linksToConvert = false;
    }
    if (linksToConvert) steps.ConvertBinaryLinks();
    if (version < 624) steps.RenameTypeColumn();
    load();
    if (version < 768) steps.RebuildSegmentFiles();
    steps.ConvertFullTextFormat();
    steps.MarkCurrentVersion();
    return true;
}

}  // namespace brik
