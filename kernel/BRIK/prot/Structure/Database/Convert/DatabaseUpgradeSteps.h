// The database's own conversions for RunFormatUpgrade. The schema load and the flush are the
// life cycle's (handed in); the storage conversions of older field formats and the schema rows
// of older versions are not built yet and raise xFeatureError 0xA000 when there is something for
// them to convert.
#pragma once

#include <functional>

#include "Structure/Database/Convert/FormatUpgrade.h"

namespace brik {

class Database_imp;

class DatabaseUpgradeSteps : public FormatUpgradeSteps {
  public:
    DatabaseUpgradeSteps(Database_imp& database, std::function<void()> loadSchema, std::function<void()> flush);

    void LoadSchema() override { mLoadSchema(); }
    bool RenumberTypeIds() override;
    bool get_IsStructureEncrypted() override;
    void ConvertSchemaTextBlob() override;
    void put_VolumesOldFormat(bool old) override;
    void ConvertVarBinaryFields() override;
    void ConvertLongVarCharFields() override;
    void ConvertBooleanFields() override;
    void ConvertBlobLikeFields() override;
    void ConvertBinaryLinks() override;
    void RenameTypeColumn() override;
    // System tables first, then user tables.
    void RebuildSegmentFiles() override;
    // No table has full-text indexes until full-text search exists: nothing to convert.
    void ConvertFullTextFormat() override {}
    void MarkCurrentVersion() override;

  private:
    Database_imp& mDatabase;
    std::function<void()> mLoadSchema;
    std::function<void()> mFlush;
};

}  // namespace brik
