// Structure encryption: the two system tables under a key of their own, its check text in the
// header, key verification and the refusals that change nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "BlockEncryptor/Encryptor.h"
#include "Records/EncryptionKey.h"
#include "FileBytes.h"
#include "MemorySchema.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "UpkeepKit.h"

namespace brik::upkeeptest {

namespace {

using Calls = std::vector<std::string>;

smart_ptr<EncryptionKey> Key(const char* text) {
    return smart_ptr<EncryptionKey>(new EncryptionKey(reinterpret_cast<const u8*>(text), static_cast<u32>(std::strlen(text))));
}

u32 gWaits = 0;

class StructureKeyTest : public UpkeepTest {
  protected:
    std::vector<const char*> SystemTableNames() const override { return {"sysItem", "sysItemDescription"}; }
    void SetUp() override {
        UpkeepTest::SetUp();
        gWaits = 0;
        Encryptable_Imp::SetKeyFailureWait([] { ++gWaits; });
    }
    void TearDown() override {
        Encryptable_Imp::SetKeyFailureWait(nullptr);
        UpkeepTest::TearDown();
    }
    const DatabaseHeaderImage& Header() const {
        return dynamic_cast<DbStorage*>(db()->get_Storage())->Header().get_Image();
    }
    std::string HeaderCheck() const { return std::string(Header().keyCheck, Header().keyCheckLength); }
    static std::string CheckOf(const char* key) {
        smart_ptr<I_Encryptor> e(CreateEncryptor(kEncryptorBlowfish, Key(key), I_Encryptor::kEncrypt));
        return std::string(e->get_KeyCheck(), e->get_KeyCheckLength());
    }
    test::MemorySchema* Schema() const { return static_cast<test::MemorySchema*>(mSchema.get()); }
    static u32 CodeOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const xException& e) {
            return e.get_ErrorCode();
        }
        return 0;
    }
};

TEST_F(StructureKeyTest, EncryptWritesHeaderAndRewritesDescriptionsFirst) {
    OpenFiles();
    db()->EncryptStructure(Key("alpha"));
    EXPECT_EQ(gCalls, (Calls{"encipher:sysItemDescription", "encipher:sysItem"}));
    EXPECT_TRUE(db()->get_IsStructureEncrypted());
    EXPECT_EQ(Header().structureEncrypted, 1u);
    EXPECT_EQ(Header().keyCheckLength, 8u);
    EXPECT_EQ(HeaderCheck(), CheckOf("alpha"));
    EXPECT_EQ(Schema()->get_LastPairEncryptor(), db()->get_StructureEncryptor().get());
    // Written at once by the main volume.
    const std::vector<u8> bytes = test::ReadAll(Path());
    ASSERT_GE(bytes.size(), 1024u + 16u + 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[1024 + 16]), 8), CheckOf("alpha"));

    db()->VerifyStructureEncryptionKey(Key("alpha"));
    EXPECT_EQ(CodeOf([&] { db()->VerifyStructureEncryptionKey(Key("beta")); }), 0x61502u);
    EXPECT_EQ(CodeOf([&] { db()->VerifyStructureEncryptionKey(nullptr); }), 0x61502u);
    EXPECT_EQ(gWaits, 1u);

    gCalls.clear();
    db()->ChangeStructureEncryptionKey(Key("alpha"), Key("gamma"));
    EXPECT_EQ(gCalls, (Calls{"encipher:sysItemDescription", "encipher:sysItem"}));
    EXPECT_EQ(HeaderCheck(), CheckOf("gamma"));
    gCalls.clear();
    db()->DecryptStructure(Key("gamma"));
    EXPECT_EQ(gCalls, (Calls{"decipher:sysItemDescription", "decipher:sysItem"}));
    EXPECT_FALSE(db()->get_IsStructureEncrypted());
    EXPECT_EQ(Header().structureEncrypted, 0u);
    EXPECT_EQ(Header().keyCheckLength, 0u);
}

TEST_F(StructureKeyTest, WrongOldKeyChangesNothing) {
    OpenFiles();
    db()->EncryptStructure(Key("alpha"));
    I_Encryptor* holderPair = Schema()->get_LastPairEncryptor();
    smart_ptr<I_Encryptor> before = db()->get_StructureEncryptor();
    gCalls.clear();
    EXPECT_EQ(CodeOf([&] { db()->ChangeStructureEncryptionKey(Key("beta"), Key("gamma")); }), 0x61502u);
    EXPECT_EQ(CodeOf([&] { db()->ChangeStructureEncryptionKey(Key(""), Key("gamma")); }), 0x61502u);
    EXPECT_EQ(CodeOf([&] { db()->DecryptStructure(Key("beta")); }), 0x61502u);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(db()->get_StructureEncryptor().get(), before.get());
    EXPECT_EQ(Schema()->get_LastPairEncryptor(), holderPair);
    EXPECT_EQ(HeaderCheck(), CheckOf("alpha"));
    EXPECT_TRUE(db()->get_Storage()->get_IsOpen());
}

// An empty key is no key in every operation.
TEST_F(StructureKeyTest, EmptyKeyIsNoKey) {
    OpenFiles();
    struct Case {
        const char* what;
        std::function<void(Database_imp*, smart_ptr<EncryptionKey>)> call;
        u32 plainCode;
        u32 encryptedCode;
    };
    const Case cases[] = {
        {"verify", [](Database_imp* d, smart_ptr<EncryptionKey> k) { d->VerifyStructureEncryptionKey(k); }, 0, 0x61502},
        {"encrypt", [](Database_imp* d, smart_ptr<EncryptionKey> k) { d->EncryptStructure(k); }, 0, 0},
        // Neither key: nothing happens.
        {"decrypt", [](Database_imp* d, smart_ptr<EncryptionKey> k) { d->DecryptStructure(k); }, 0, 0},
        {"use", [](Database_imp* d, smart_ptr<EncryptionKey> k) { d->UseStructureEncryptionKey(k); }, 0, 0},
    };
    for (const Case& c : cases) {
        for (bool encrypted : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (encrypted ? " encrypted" : " plain"));
            if (encrypted) db()->EncryptStructure(Key("alpha"));
            for (smart_ptr<EncryptionKey> none : {smart_ptr<EncryptionKey>(), Key("")}) {
                if (encrypted && !db()->get_IsStructureEncrypted()) db()->UseStructureEncryptionKey(Key("alpha"));
                const bool before = db()->get_IsStructureEncrypted();
                gCalls.clear();
                EXPECT_EQ(CodeOf([&] { c.call(db(), none); }), encrypted ? c.encryptedCode : c.plainCode);
                EXPECT_TRUE(gCalls.empty());
                if (std::string(c.what) != "use") EXPECT_EQ(db()->get_IsStructureEncrypted(), before);
                else EXPECT_FALSE(db()->get_IsStructureEncrypted());
            }
            if (encrypted) {
                db()->UseStructureEncryptionKey(Key("alpha"));
                db()->DecryptStructure(Key("alpha"));
            }
        }
    }
}

TEST_F(StructureKeyTest, KeyOnPlainStructureAndPlainDecrypt) {
    OpenFiles();
    EXPECT_EQ(CodeOf([&] { db()->VerifyStructureEncryptionKey(Key("alpha")); }), 0x61501u);
    dynamic_cast<DbStorage*>(db()->get_Storage())->Header().Image().keyCheckLength = 3;
    db()->DecryptStructure(Key("alpha"));
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(Header().structureEncrypted, 0u);
    EXPECT_EQ(Header().keyCheckLength, 0u);
}

TEST_F(StructureKeyTest, ClosedDatabaseRefusesEveryChange) {
    smart_ptr<I_Encryptor> e(CreateEncryptor(kEncryptorBlowfish, Key("k"), I_Encryptor::kEncrypt));
    smart_ptr<I_Encryptor> d(CreateEncryptor(kEncryptorBlowfish, Key("k"), I_Encryptor::kDecrypt));
    const std::function<void()> calls[] = {
        [&] { db()->EncryptStructure(Key("k")); },
        [&] { db()->DecryptStructure(Key("k")); },
        [&] { db()->ChangeStructureEncryptionKey(Key("k"), Key("l")); },
        [&] { db()->EncryptStructureWith(e, d); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const xFeatureError& error) {
            EXPECT_EQ(error.get_ErrorCode(), 0xA000u);
            EXPECT_EQ(Narrow(error.get_Param(1)), "Encrypt/Decrypt closed database");
        }
    }
    EXPECT_EQ(db()->GetEncryptionPropertyID(0), 39u);
    EXPECT_EQ(db()->GetEncryptionPropertyID(1), 40u);
    EXPECT_EQ(db()->GetEncryptionPropertyID(2), 0u);
}

// A failure half-way through the rewrite: the call raises, nothing more reaches the files and
// the database is closed; the header on disk still names no structure key.
TEST_F(StructureKeyTest, FailedRewriteClosesWithoutWriting) {
    OpenFiles();
    db()->get_Storage()->Flush();
    const std::vector<u8> before = test::ReadAll(Path());
    gFailing = {"sysItem"};
    EXPECT_EQ(CodeOf([&] { db()->EncryptStructure(Key("alpha")); }), 0xA000u);
    EXPECT_EQ(gCalls, (Calls{"encipher:sysItemDescription", "encipher:sysItem"}));
    EXPECT_FALSE(db()->get_IsStructureEncrypted());
    EXPECT_FALSE(db()->get_IsOpen());
    EXPECT_EQ(test::ReadAll(Path()), before);
}

}  // namespace

}  // namespace brik::upkeeptest
