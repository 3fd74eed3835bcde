// The format upgrade of an encrypted database for a BLOB field: its references go plain and its
// chains are stored under the field's pair; every value reads back with the key after a reopen,
// and without it the chains are not the plain bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "BlobFieldKit.h"
#include "BlockEncryptor/Encryptor.h"
#include "Interfaces/I_File_Embedded.h"
#include "ScratchFolder.h"
#include "StoredTableKit.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik::test {
namespace blob_reencrypt {

smart_ptr<EncryptionKey> Key() {
    const u8 bytes[] = "sixteen byte key";
    return smart_ptr<EncryptionKey>(new EncryptionKey(bytes, 16));
}

smart_ptr<I_Encryptor> Encryptor(I_Encryptor::EDirection direction) {
    return smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, Key(), direction));
}

I_File_Embedded* Embedded(LogicalFile_Imp* file) {
    smart_ptr<I_File> storage = file->get_FileStorage();
    return QueryInterfaceAs<I_File_Embedded>(storage.get(), iid::I_File_Embedded);
}

struct Stored {
    explicit Stored(const std::string& path, bool create) {
        storage = create ? CreateDbStorage(path, false) : OpenDbStorage(path);
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase(storage.get()));
        table = smart_ptr<Table>(new Table(db.get(), String("r"), 31, 0, 0, kStorageSeparate));
        field = dynamic_cast<ZBlob*>(table->CreateField(String("b"), kTypeBLOB, 0, nullptr).get());
        if (create) table->get_TableStorage()->Create();
        else table->get_TableStorage()->Open();
    }
    ~Stored() {
        table->get_TableStorage()->Close();
        field = nullptr;
        table = nullptr;
        storage->Close();
    }
    LogicalFile_Imp* Values() const { return dynamic_cast<FldStorage*>(field->get_FldStorage())->get_ValueFile(); }
    smart_ptr<DbStorage> storage;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    ZBlob* field = nullptr;
};

TEST(BlobReencrypt, ChainsGoUnderTheFieldsPairAndReferencesGoPlain) {
    ScratchFolder folder("zblobreencrypt");
    const std::string path = folder.path() + "/r.zdb";
    std::map<REC_ID, std::string> model;
  try {
    {
        Stored s(path, true);
        // The older format: the references under the field's pair, the chains plain.
        I_File_Embedded* values = Embedded(s.Values());
        ASSERT_NE(values, nullptr);
        values->put_Encryptor(Encryptor(I_Encryptor::kEncrypt).get(), 0);
        values->put_Encryptor(Encryptor(I_Encryptor::kDecrypt).get(), 1);
        values->put_EncryptionRequired(true);
        for (u32 i = 1; i <= 6; ++i) {
            const std::string data = Pattern(700 * i, i);
            model[AddRecordInOrder(*s.table, [&] { PutBlob(*s.field, data); })] = data;
        }
        // The field holds the pair it inherits from its table.
        s.field->UseEncryptors(Encryptor(I_Encryptor::kEncrypt), Encryptor(I_Encryptor::kDecrypt));
        s.field->ReencryptSegmentFile();
        for (const auto& [r, data] : model) {
            ASSERT_TRUE(s.table->put_RecID(r));
            EXPECT_EQ(BlobBytes(*s.field), data) << r;
        }
        s.table->get_TableStorage()->Flush();
        s.storage->Flush();
    }
    {
        // With the pair on the chains only, every value reads back.
        Stored s(path, false);
        I_File_Embedded* chains = Embedded(s.field->get_SegmentFile());
        chains->put_Encryptor(Encryptor(I_Encryptor::kEncrypt).get(), 0);
        chains->put_Encryptor(Encryptor(I_Encryptor::kDecrypt).get(), 1);
        chains->put_EncryptionRequired(true);
        for (const auto& [r, data] : model) {
            ASSERT_TRUE(s.table->put_RecID(r));
            EXPECT_EQ(BlobBytes(*s.field), data) << r;
        }
    }
    {
        // Without it the references still read, the chains do not give the plain bytes.
        Stored s(path, false);
        ASSERT_TRUE(s.table->put_RecID(model.begin()->first));
        ASSERT_NE(s.field->get_FirstSegment(), 0u);
        std::string head(16, '\0');
        s.field->get_SegmentFile()->Read(head.data(), SegmentFile::kHeaderArea + SegmentFile::kSegmentHeaderSize, 16);
        EXPECT_NE(head, model.begin()->second.substr(0, 16));
    }
  } catch (xException& e) { FAIL() << MessageOf(e) << std::hex << " " << e.get_ErrorCode(); }
}

}  // namespace blob_reencrypt
}  // namespace brik::test
