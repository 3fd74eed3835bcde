// The field's side of encryption: the pair in use reaches the embedded files under the field's
// value file and index, and the repair question asked of the database.
#include <vector>

#include "Interfaces/I_File_Embedded.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "LogicalFile/LogicalFile.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik {

namespace {

I_File_Embedded* EmbeddedFileOf(I_File* file) {
    return QueryInterfaceAs<I_File_Embedded>(file, iid::I_File_Embedded);
}

// The index is a logical file itself: its pages live in the embedded file below it.
I_File* IndexFileOf(I_Index* index) {
    auto* logical = dynamic_cast<LogicalFile_Imp*>(index);
    return logical ? logical->get_FileStorage().get() : nullptr;
}

IsRepairDueQuery gRepairDueQuery = nullptr;

}  // namespace

void Field_Imp::PassEncryptionToFile(I_File* file, bool opened) {
    I_File_Embedded* embedded = EmbeddedFileOf(file);
    if (!embedded) return;
    embedded->put_Encryptor(mEncryptor.get(), 0);
    embedded->put_Encryptor(mDecryptor.get(), 1);
    // Pages of a root without its key are refused rather than read as noise.
    embedded->put_EncryptionRequired(mRoot != 0 || mEncryptor);
    if (opened) embedded->put_PagesRewritten(true);
}

void Field_Imp::PrepareFile(I_File* file) { ApplyEncryptionToFile(file); }

void Field_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> key) {
    GlobalEngineLocker lock;
    // The files are made anew on open and take the pair through PrepareFile then.
    const bool wasOpen = mStorage && mStorage->get_ValueFile() && mStorage->get_ValueFile()->get_IsOpen();
    if (wasOpen) mStorage->Close();
    try {
        Encryptable_Imp::UseEncryptionKey(key);
    } catch (...) {
        if (wasOpen) mStorage->Open();
        throw;
    }
    if (wasOpen) mStorage->Open();
    if (mRoot) PropagateEncryptors();
}

void Field_Imp::CollectEncryptedFiles(std::vector<smart_ptr<I_File>>& files, bool makeIndex) {
    if (!mStorage) return;
    if (LogicalFile_Imp* values = mStorage->get_ValueFile()) files.push_back(values->get_FileStorage());
    // A binary-extended field's segment file took the pair when it was made: it follows its changes.
    if (LogicalFile_Imp* extra = mStorage->get_ExtraFile()) files.push_back(extra->get_FileStorage());
    I_Index* index = makeIndex ? mStorage->EnsureIndex(true) : mStorage->get_Index();
    if (I_File* file = IndexFileOf(index)) files.push_back(smart_ptr<I_File>(file));
}

void Field_Imp::PropagateEncryptorChange() {
    Encryptable_Imp::PropagateEncryptorChange();
    std::vector<smart_ptr<I_File>> files;
    CollectEncryptedFiles(files, true);
    for (const smart_ptr<I_File>& f : files) {
        I_File* file = f.get();
        PassEncryptionToFile(file, false);
        if (I_File_Embedded* embedded = EmbeddedFileOf(file)) embedded->RewriteAllPages();
    }
}

void Field_Imp::PropagateEncryptors() {
    Encryptable_Imp::PropagateEncryptors();
    std::vector<smart_ptr<I_File>> files;
    CollectEncryptedFiles(files, false);
    for (const smart_ptr<I_File>& file : files) ApplyEncryptionToFile(file.get());
}

// ---------------------------------------------------------------------------------------------
// Repair

void SetIsRepairDueQuery(IsRepairDueQuery query) { gRepairDueQuery = query; }

bool Field_Imp::IsRepairDue() const {
    // The database's schema data object answers code 4; until databases carry one, no repair is due.
    I_Table* table = get_Table();
    return gRepairDueQuery && table && gRepairDueQuery(table->get_Database());
}

}  // namespace brik
