// A field under its table's pair on a database storage: the value and index files hold no plain
// values, read back with the pair after a reopen, and a change of pair rewrites the index too.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BlockEncryptor/Encryptor.h"
#include "Interfaces/I_File_Embedded.h"
#include "FileBytes.h"
#include "ScratchFolder.h"
#include "StoredTableKit.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "UpkeepKit.h"
#include "Cache/Cache.h"
#include "Start/KernelStart.h"
#include "Values/Value_Registry.h"

namespace brik::test::upkeep {
namespace {

smart_ptr<I_Encryptor> Cipher(const char* key, I_Encryptor::EDirection direction) {
    smart_ptr<EncryptionKey> k(new EncryptionKey(reinterpret_cast<const u8*>(key), static_cast<u32>(std::strlen(key))));
    return smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, k, direction));
}

// The file's bytes as stored, past the cache and its deciphering.
std::vector<char> Raw(I_File* file) {
    auto* embedded = QueryInterfaceAs<I_File_Embedded>(file, iid::I_File_Embedded);
    std::vector<char> bytes(static_cast<size_t>(file->get_Length()));
    if (embedded && !bytes.empty()) embedded->ReadStored(bytes.data(), 0, static_cast<u32>(bytes.size()));
    return bytes;
}

bool Holds(const std::vector<char>& bytes, i32 value) {
    char pattern[4];
    std::memcpy(pattern, &value, 4);
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, pattern, 4) == 0) return true;
    return false;
}

constexpr i32 kBase = 0x5A3C1E00;

smart_ptr<EncryptionKey> KeyOf(const char* key) {
    return smart_ptr<EncryptionKey>(new EncryptionKey(reinterpret_cast<const u8*>(key), static_cast<u32>(std::strlen(key))));
}

// A field with a key of its own, as loaded from a schema record that says it is encrypted.
class KeyedLong : public ZLong {
  public:
    using ZLong::ZLong;
    void MarkRoot() { mRoot = 1; }
};

struct Stored {
    Stored(const std::string& path, bool create, const char* key, const char* fieldKey = nullptr) {
        Constraints().clear();
        internal::RegisterStandardValues();
        FieldConstraintHooks hooks;
        hooks.add = &StubAdd;
        hooks.find = &StubFind;
        hooks.remove = &StubRemove;
        SetFieldConstraintHooks(&hooks);
        SetFieldObjectMaker(&MakeLongObject);
        storage = create ? CreateDbStorage(path, false) : OpenDbStorage(path);
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase(storage.get()));
        table = smart_ptr<Table>(new Table(db.get(), String("e"), 23, 0, 0, kStorageSeparate));
        // The database hands its pair to the table before its fields are made, as on open.
        if (key) table->UseEncryptors(Cipher(key, I_Encryptor::kEncrypt), Cipher(key, I_Encryptor::kDecrypt));
        smart_ptr<KeyedLong> f(new KeyedLong(String("v")));
        f->FinishCreate(table.get(), 8, kFldIndexed, nullptr);
        // As the field factory does: the field inherits the table's pair.
        table->AdoptFieldEncryption(f.get());
        if (fieldKey) {
            f->MarkRoot();
            // Creating, the key is there from the start; opening, the files are made without it.
            if (create) f->UseEncryptionKey(KeyOf(fieldKey));
        }
        field = f.get();
        if (create) table->get_TableStorage()->Create();
        else table->get_TableStorage()->Open();
    }
    ~Stored() {
        table->get_TableStorage()->Close();
        field = nullptr;
        table = nullptr;
        storage->Close();
        Constraints().clear();
        SetFieldConstraintHooks(nullptr);
        SetFieldObjectMaker(nullptr);
    }
    FldStorage* Fs() const { return dynamic_cast<FldStorage*>(field->get_FldStorage()); }
    I_File* ValueFile() const { return Fs()->get_ValueFile()->get_FileStorage().get(); }
    I_File* IndexFile() const {
        auto* logical = dynamic_cast<LogicalFile_Imp*>(Fs()->get_Index());
        return logical ? logical->get_FileStorage().get() : nullptr;
    }
    void Flush() {
        table->get_TableStorage()->Flush();
        storage->Flush();
    }
    std::vector<i32> Values() {
        std::vector<i32> out;
        for (bool more = table->FirstRecord(); more; more = table->NextRecord())
            out.push_back(field->get_Value()->get_Long());
        return out;
    }
    smart_ptr<DbStorage> storage;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    KeyedLong* field = nullptr;
};

std::vector<i32> Expected() {
    std::vector<i32> v;
    for (i32 i = 0; i < 300; ++i) v.push_back(kBase + i);
    return v;
}

void Fill(Stored& s) {
    for (i32 v : Expected()) {
        const REC_ID r = AddThroughBuffer(*s.table, [&] { s.field->get_Value(kForAdd)->put_Long(v); });
        s.field->AddToIndex(r, false);
    }
    s.Flush();
}

// Pages are enciphered on their way through a cache: the volumes get process caches of their own.
class FieldEncryption : public ::testing::Test {
  protected:
    void SetUp() override {
        mSaved[0] = gMainCache, mSaved[1] = gCache2, mSaved[2] = gCache3;
        gMainCache = &mData;
        gCache2 = &mTables;
        gCache3 = &mMaps;
    }
    void TearDown() override { gMainCache = mSaved[0], gCache2 = mSaved[1], gCache3 = mSaved[2]; }

  private:
    Cache mData{8388608, 4096, 1};
    Cache mTables{65536, 4096, 2};
    Cache mMaps{4194304, 4096, 3};
    Cache* mSaved[3] = {};
};

TEST_F(FieldEncryption, FilesHoldNoPlainValuesAndReadBackWithThePair) {
    ScratchFolder folder("zfieldencrypt");
    const std::string plain = folder.path() + "/p.zdb";
    const std::string secret = folder.path() + "/s.zdb";
  try {
    {
        // The unencrypted control: the same writes leave the values readable on disk.
        Stored s(plain, true, nullptr);
        Fill(s);
        EXPECT_TRUE(Holds(Raw(s.ValueFile()), kBase + 7));
    }
    {
        Stored s(secret, true, "first key");
        Fill(s);
        ASSERT_NE(s.IndexFile(), nullptr);
        for (i32 v : {kBase, kBase + 7, kBase + 299}) {
            EXPECT_FALSE(Holds(Raw(s.ValueFile()), v)) << v;
            EXPECT_FALSE(Holds(Raw(s.IndexFile()), v)) << v;
        }
    }
    {
        Stored s(secret, false, "first key");
        EXPECT_EQ(s.Values(), Expected());
        smart_ptr<I_RowSet> found = s.field->FindValue(Long(kBase + 42), nullptr, 0);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->get_Count(), 1u);
    }
    {
        // Without the pair the stored bytes are not taken for values.
        Stored s(secret, false, nullptr);
        EXPECT_NE(s.Values(), Expected());
    }
  } catch (xException& e) { FAIL() << MessageOf(e) << std::hex << " " << e.get_ErrorCode(); }
}

TEST_F(FieldEncryption, AChangeOfPairRewritesValuesAndIndex) {
    ScratchFolder folder("zfieldrekey");
    const std::string path = folder.path() + "/k.zdb";
  try {
    {
        Stored s(path, true, "first key");
        Fill(s);
        const std::vector<char> before = Raw(s.IndexFile());
        s.table->ChangeEncryptors(Cipher("second key", I_Encryptor::kEncrypt), Cipher("second key", I_Encryptor::kDecrypt));
        s.Flush();
        EXPECT_NE(Raw(s.IndexFile()), before);
        EXPECT_FALSE(Holds(Raw(s.IndexFile()), kBase + 42));
        EXPECT_EQ(s.Values(), Expected());
    }
    {
        Stored s(path, false, "second key");
        EXPECT_EQ(s.Values(), Expected());
        smart_ptr<I_RowSet> found = s.field->FindValue(Long(kBase + 42), nullptr, 0);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->get_Count(), 1u);
    }
    {
        // The old pair no longer reads them.
        Stored s(path, false, "first key");
        EXPECT_NE(s.Values(), Expected());
    }
  } catch (xException& e) { FAIL() << MessageOf(e) << std::hex << " " << e.get_ErrorCode(); }
}

TEST_F(FieldEncryption, ARootFieldRefusesItsPagesUntilItsKeyIsUsed) {
    ScratchFolder folder("zfieldroot");
    const std::string path = folder.path() + "/r.zdb";
  try {
    {
        Stored s(path, true, nullptr, "field key");
        Fill(s);
        EXPECT_FALSE(Holds(Raw(s.ValueFile()), kBase + 7));
        EXPECT_FALSE(Holds(Raw(s.IndexFile()), kBase + 7));
    }
    {
        Stored s(path, false, nullptr, "field key");
        EXPECT_EQ(ErrorCodeOf([&] { s.Values(); }), 0x61502u);
        EXPECT_EQ(ErrorCodeOf([&] { s.field->FindValue(Long(kBase + 42), nullptr, 0); }), 0x61502u);
        // The storage is closed and opened again around the key: its files take the pair.
        s.field->UseEncryptionKey(KeyOf("field key"));
        EXPECT_EQ(s.Values(), Expected());
        smart_ptr<I_RowSet> found = s.field->FindValue(Long(kBase + 42), nullptr, 0);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->get_Count(), 1u);
    }
  } catch (xException& e) { FAIL() << MessageOf(e) << std::hex << " " << e.get_ErrorCode(); }
}

}  // namespace
}  // namespace brik::test::upkeep
