#include "Structure_Storage/FieldStorage/VarCharStorage.h"

#include "Interfaces/I_Field.h"
#include "Locks/GlobalEngineLocker.h"
#include "Structure_Storage/FieldStorage/LongValueStorages.h"

namespace brik {

bool VarCharStorage::get_Exists() const {
    GlobalEngineLocker lock;
    return mDataFile && mDataFile->get_Exists() && mDataFile->get_IsOpen() && FldStorage::get_Exists();
}

void VarCharStorage::Close() {
    GlobalEngineLocker lock;
    mVarCharFile = nullptr;
    FldStorage::Close();
}

void VarCharStorage::SetRecordCount(u32 n) {
    if (mVarCharFile) mVarCharFile->SetRecordCount(n);
    if (mNullsFile) mNullsFile->put_BitCount(n, true);
}

void VarCharStorage::CreateFiles() {
    FldStorage::CreateFiles();
    if ((mFlags & kFldMethod) || !mValueFile || mVarCharFile) return;
    mVarCharFile = MakeVarCharFiles(mField, mTableStorage, get_IsTemporary(), mValueFile, mDataFile);
    mVarCharFile->put_FieldID(mField->get_ID());
    mVarCharFile->put_FieldName(mField->get_Name());
}

void VarCharStorage::RenameFiles() {
    FldStorage::RenameFiles();
    if ((mFlags & kFldMethod) || !mValueFile || !mVarCharFile || !mDataFile || !mTableStorage) return;
    RenameOne(mDataFile.get(), kFileKindVarCharRefs);
}

void VarCharStorage::TakeFilesFrom(smart_ptr<I_FldStorage> other) {
    FldStorage::TakeFilesFrom(std::move(other));
    mVarCharFile = dynamic_cast<VarCharFile*>(mValueFile.get());
}

void VarCharStorage::ReplaceVarCharFile(smart_ptr<VarCharFile> file) {
    for (LogicalFile_Imp* old : {mValueFile.get(), mDataFile.get()}) {
        if (!old || !old->get_IsOpen()) continue;
        old->Close();
        old->ThrowOut();
    }
    mVarCharFile = file.get();
    mValueFile = smart_ptr<LogicalFile_Imp>(file.get());
    mDataFile = smart_ptr<LogicalFile_Imp>(file ? file->get_RefFile() : nullptr);
    RenameFiles();
}

}  // namespace brik
