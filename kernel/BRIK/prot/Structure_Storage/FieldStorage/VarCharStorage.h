// The field storage of var-char and var-binary fields: one item per record in a var-char file
// (kind 3) with its reference file (kind 12).
#pragma once

#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"

namespace brik {

class VarCharStorage : public FldStorage {
  public:
    using FldStorage::FldStorage;
    ~VarCharStorage() override = default;

    bool get_Exists() const override;
    void Close() override;
    void SetRecordCount(u32 n) override;
    void CreateFiles() override;
    void RenameFiles() override;
    void TakeFilesFrom(smart_ptr<I_FldStorage> other) override;

    // Puts a var-char file rebuilt under field id 0xFFFF (with its reference file) in place of
    // the current files, which are deleted from the volume; the new ones take this field's names.
    void ReplaceVarCharFile(smart_ptr<VarCharFile> file);

    VarCharFile* get_VarCharFile() const { return mVarCharFile; }

  private:
    VarCharFile* mVarCharFile = nullptr;  // held by the value-file member
};

}  // namespace brik
