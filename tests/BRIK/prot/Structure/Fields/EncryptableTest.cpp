#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "BlockEncryptor/Encryptor.h"
#include "Locks/GlobalEngineLocker.h"
#include "MemorySchema.h"
#include "SchemaTestNodes.h"

namespace brik {
namespace {

using test::ErrorCodeOf;

using test::EncryptableNode;
using test::MakeKey;
using Role = EncryptableNode::Role;

constexpr i32 kTableFlag = 61;
constexpr i32 kTableCheck = 62;

// A database with one table of two fields, stored in a fresh schema.
struct Tree {
    Tree() : schema(new test::MemorySchema()) {
        schema->Create();
        db = smart_ptr<EncryptableNode>(new EncryptableNode(nullptr, Role::Database));
        db->put_Schema(smart_ptr<I_Schema>(schema.get()));
        db->Store(false, false);
        table = smart_ptr<EncryptableNode>(new EncryptableNode(db.get(), Role::Table));
        table->Store(false, false);
        db->RegisterChildObject(table.get());
        for (auto* field : {&f1, &f2}) {
            *field = smart_ptr<EncryptableNode>(new EncryptableNode(table.get(), Role::Field));
            (*field)->Store(false, false);
            table->RegisterChildObject(field->get());
        }
    }

    // The same objects read back from the schema, as a database opens them: roots know they are
    // roots, no key is in use.
    void Reload() {
        auto reloaded = [&](EncryptableNode* parent, Role role, u32 itemId) {
            smart_ptr<EncryptableNode> node(new EncryptableNode(parent, role));
            node->put_ItemID(itemId);
            node->Load();
            return node;
        };
        smart_ptr<EncryptableNode> newDb = reloaded(nullptr, Role::Database, 0);
        newDb->put_Schema(smart_ptr<I_Schema>(schema.get()));
        newDb->put_ItemID(db->get_ItemID());
        newDb->Load();
        smart_ptr<EncryptableNode> newTable = reloaded(newDb.get(), Role::Table, table->get_ItemID());
        newDb->RegisterChildObject(newTable.get());
        smart_ptr<EncryptableNode> newF1 = reloaded(newTable.get(), Role::Field, f1->get_ItemID());
        smart_ptr<EncryptableNode> newF2 = reloaded(newTable.get(), Role::Field, f2->get_ItemID());
        newTable->RegisterChildObject(newF1.get());
        newTable->RegisterChildObject(newF2.get());
        db = newDb;
        table = newTable;
        f1 = newF1;
        f2 = newF2;
    }

    smart_ptr<test::MemorySchema> schema;
    smart_ptr<EncryptableNode> db, table, f1, f2;
};

// Counts the waits before a missing key is refused, instead of sleeping.
struct CountedWait {
    static inline std::atomic<int> waits{0};
    static void Wait() { ++waits; }
    CountedWait() {
        waits = 0;
        Encryptable_Imp::SetKeyFailureWait(&Wait);
    }
    ~CountedWait() { Encryptable_Imp::SetKeyFailureWait(nullptr); }
};

TEST(Encryptable, FourStatesAnswerAsTheirTableSays) {
    struct Case {
        const char* state;
        bool encrypted, requiresKey, keyReady;
    };
    const Case cases[] = {
        {"plain", false, false, true},
        {"inherited", true, false, true},
        {"root with key", true, true, true},
        {"root without key", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Tree tree;
        EncryptableNode* object = tree.table.get();
        const std::string state = c.state;
        if (state == "inherited") {
            tree.table->Encrypt(MakeKey("secret"));
            object = tree.f1.get();
        } else if (state == "root with key") {
            tree.table->Encrypt(MakeKey("secret"));
        } else if (state == "root without key") {
            tree.table->Encrypt(MakeKey("secret"));
            tree.Reload();
            object = tree.table.get();
        }
        EXPECT_EQ(object->get_IsEncrypted(), c.encrypted);
        EXPECT_EQ(object->RequiresEncryptionKey(), c.requiresKey);
        EXPECT_EQ(object->get_IsKeyReady(), c.keyReady);
        EXPECT_EQ(object->get_IsEncryptionRoot(), c.requiresKey);
    }
}

TEST(Encryptable, EncryptStoresTheStateAndPassesThePairDown) {
    Tree tree;
    auto key = MakeKey("secret");
    tree.table->Encrypt(key);
    const u32 item = tree.table->get_ItemID();
    EXPECT_EQ(tree.schema->GetIntProperty(item, kTableFlag, nullptr), 1u);
    const String check = tree.schema->GetStringProperty(item, kTableCheck, nullptr);
    ASSERT_EQ(check.length(), 8);
    smart_ptr<I_Encryptor> probe(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
    EXPECT_EQ(check, String(probe->get_KeyCheck(), 8));
    // Fields take the table's pair without becoming roots; the data is re-encrypted first.
    for (EncryptableNode* field : {tree.f1.get(), tree.f2.get()}) {
        EXPECT_TRUE(field->get_IsEncrypted());
        EXPECT_FALSE(field->RequiresEncryptionKey());
        EXPECT_EQ(field->get_Encryptor().get(), tree.table->get_Encryptor().get());
        EXPECT_EQ(field->changes, 1u);
        EXPECT_EQ(field->uses, 1u);
    }
    EXPECT_TRUE(tree.table->CanBeEncrypted());

    tree.table->Decrypt(key);
    EXPECT_EQ(tree.schema->GetIntProperty(item, kTableFlag, nullptr), 0u);
    bool found = false;
    EXPECT_TRUE(tree.schema->GetStringProperty(item, kTableCheck, &found).isEmpty());
    EXPECT_TRUE(found);
    EXPECT_FALSE(tree.table->get_IsEncrypted());
    EXPECT_FALSE(tree.table->RequiresEncryptionKey());
    EXPECT_FALSE(tree.f1->get_IsEncrypted());
}

TEST(Encryptable, RefusedChangesLeaveTheObjectAsItWas) {
    Tree tree;
    auto key = MakeKey("secret");
    // A root below.
    tree.f1->Encrypt(key);
    EXPECT_FALSE(tree.table->CanBeEncrypted());
    EXPECT_EQ(ErrorCodeOf([&] { tree.table->Encrypt(MakeKey("other")); }), 0x61503u);
    EXPECT_FALSE(tree.table->get_IsEncrypted());
    tree.f1->Decrypt(key);

    // Below a root.
    tree.table->Encrypt(key);
    EXPECT_EQ(ErrorCodeOf([&] { tree.f2->Encrypt(MakeKey("other")); }), 0x61503u);
    EXPECT_EQ(ErrorCodeOf([&] { tree.f2->Decrypt(key); }), 0x61503u);
    EXPECT_EQ(ErrorCodeOf([&] { tree.f2->UseEncryptionKey(MakeKey("")); }), 0x61504u);
    EXPECT_EQ(tree.f2->get_Encryptor().get(), tree.table->get_Encryptor().get());

    // A wrong key: no change.
    EXPECT_EQ(ErrorCodeOf([&] { tree.table->Decrypt(MakeKey("wrong")); }), 0x61502u);
    EXPECT_TRUE(tree.table->get_IsEncrypted());
    EXPECT_TRUE(tree.f1->get_IsEncrypted());
    // An old key for a plain object.
    EXPECT_EQ(ErrorCodeOf([&] { tree.db->ChangeEncryptionKey(key, MakeKey("new")); }), 0x61502u);
    // A key on an object whose pair is not in use.
    EXPECT_EQ(ErrorCodeOf([&] { tree.db->VerifyEncryptionKey(key); }), 0x61501u);

    // Closed and read-only stores refuse before looking at the keys.
    tree.schema->Close();
    try {
        tree.db->ChangeEncryptionKey(nullptr, nullptr);
        FAIL();
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(test::ErrorTextOf(e), "\"Encrypt/Decrypt closed database\" is not supported.");
    }
    tree.schema->Open();
    tree.schema->put_IsReadOnly(true);
    EXPECT_EQ(ErrorCodeOf([&] { tree.db->ChangeEncryptionKey(nullptr, nullptr); }), 0x51503u);
    EXPECT_EQ(ErrorCodeOf([&] { tree.table->Decrypt(key); }), 0x51503u);
    EXPECT_TRUE(tree.table->get_IsEncrypted());
    tree.schema->put_IsReadOnly(false);

    // Neither key (an empty key counts as none): nothing happens, nothing is written.
    const u64 changes = tree.schema->get_ChangeCount();
    tree.db->Encrypt(MakeKey(""));
    tree.db->ChangeEncryptionKey(nullptr, nullptr);
    EXPECT_EQ(tree.schema->get_ChangeCount(), changes);
    EXPECT_FALSE(tree.db->get_IsEncrypted());
}

TEST(Encryptable, LoadedRootWithoutKeyFailsEveryAccessUntilItsKey) {
    Tree tree;
    auto key = MakeKey("secret");
    tree.table->Encrypt(key);
    tree.Reload();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ErrorCodeOf([&] { tree.table->CheckEncryptionKey(); }), 0x61502u);
    // Fields of the table hold no pair either.
    EXPECT_FALSE(tree.f1->get_IsEncrypted());

    EXPECT_EQ(ErrorCodeOf([&] { tree.table->UseEncryptionKey(MakeKey("wrong")); }), 0x61502u);
    EXPECT_FALSE(tree.table->get_IsEncrypted());
    EXPECT_EQ(ErrorCodeOf([&] { tree.table->CheckEncryptionKey(); }), 0x61502u);

    tree.table->UseEncryptionKey(key);
    EXPECT_TRUE(tree.table->get_IsKeyReady());
    EXPECT_TRUE(tree.f1->get_IsEncrypted());
    EXPECT_TRUE(tree.f2->get_IsEncrypted());
    tree.table->CheckEncryptionKey();
    // Checked once: later accesses skip the check.
    EXPECT_FALSE(tree.table->get_IsCheckPending());
    tree.table->UseEncryptors(nullptr, nullptr);
    tree.table->CheckEncryptionKey();
}

TEST(Encryptable, ServedClientWithoutKeyIsRefusedAfterItsHandler) {
    Tree tree;
    auto key = MakeKey("secret");
    tree.table->Encrypt(key);
    tree.Reload();
    smart_ptr<test::FakeClientHandler> handler(new test::FakeClientHandler());
    test::ServingClient serving(handler.get());

    // The client sent no key: the handler does nothing, the access must still fail.
    EXPECT_EQ(ErrorCodeOf([&] { tree.table->CheckEncryptionKey(); }), 0x61502u);
    EXPECT_EQ(handler->calls, 1u);
    EXPECT_FALSE(tree.table->get_IsEncrypted());

    // A plain object is not passed to the handler.
    tree.db->CheckEncryptionKey();
    EXPECT_EQ(handler->calls, 1u);

    handler->sentKey = key;
    tree.table->CheckEncryptionKey();
    EXPECT_EQ(handler->calls, 2u);
    EXPECT_TRUE(tree.table->get_IsEncrypted());
    EXPECT_TRUE(tree.f1->get_IsEncrypted());
    tree.table->CheckEncryptionKey();
}

TEST(Encryptable, MissingKeyWaitsWithTheEngineLockReleased) {
    Tree tree;
    tree.table->Encrypt(MakeKey("secret"));
    static std::atomic<bool> otherThreadEntered{false};
    static std::atomic<bool> heldDuringWait{true};
    struct Hook {
        static void Wait() {
            heldDuringWait = gIsGlobalLockTaken.get();
            // Only then: a thread waiting for a lock that is still held would never end.
            if (heldDuringWait) return;
            std::thread other([] {
                GlobalEngineLocker lock;
                otherThreadEntered = lock.get_HoldsLock();
            });
            other.join();
        }
    };
    otherThreadEntered = false;
    heldDuringWait = true;
    Encryptable_Imp::SetKeyFailureWait(&Hook::Wait);
    {
        // Entered twice, as an engine operation calling another would.
        GlobalEngineLocker outer;
        GetGlobalEngineLock().lock();
        // A new key for a root in use without the old one: refused after the wait.
        EXPECT_EQ(ErrorCodeOf([&] { tree.table->Encrypt(MakeKey("new")); }), 0x61502u);
        EXPECT_TRUE(gIsGlobalLockTaken.get());
        EXPECT_EQ(GetGlobalEngineLock().get_Depth(), 2);
        GetGlobalEngineLock().unlock();
    }
    Encryptable_Imp::SetKeyFailureWait(nullptr);
    EXPECT_FALSE(heldDuringWait.load());
    EXPECT_TRUE(otherThreadEntered.load());
    EXPECT_TRUE(tree.table->get_IsEncrypted());
}

TEST(Encryptable, KeyChecksThatNeedNoWait) {
    CountedWait counted;
    Tree tree;
    // Nothing to verify on a plain object.
    tree.table->VerifyEncryptionKey(nullptr);
    auto key = MakeKey("secret");
    tree.table->Encrypt(key);
    tree.table->VerifyEncryptionKey(key);
    // Re-keying with the old key verifies without waiting.
    tree.table->ChangeEncryptionKey(key, MakeKey("next"));
    EXPECT_EQ(CountedWait::waits.load(), 0);
    EXPECT_EQ(ErrorCodeOf([&] { tree.table->VerifyEncryptionKey(nullptr); }), 0x61502u);
    EXPECT_EQ(CountedWait::waits.load(), 1);
    tree.table->VerifyEncryptionKey(MakeKey("next"));
}

TEST(Encryptable, ChildrenAndCopiedEncryption) {
    Tree tree;
    EXPECT_EQ(tree.table->RegisterChildObject(tree.f1.get()), 2u);
    smart_ptr<EncryptableNode> stranger(new EncryptableNode(nullptr, Role::Field));
    EXPECT_EQ(tree.table->UnRegisterChildObject(stranger.get()), 2u);
    EXPECT_EQ(stranger->UnRegisterChildObject(tree.f1.get()), 0u);
    EXPECT_FALSE(stranger->get_ChildObjects());

    // A converted field takes over the encryption of the one it replaces.
    tree.table->Encrypt(MakeKey("secret"));
    smart_ptr<EncryptableNode> copy(new EncryptableNode(tree.table.get(), Role::Field));
    copy->CopyEncryptionFrom(tree.f1.get());
    EXPECT_TRUE(copy->get_IsEncrypted());
    EXPECT_FALSE(copy->get_IsEncryptionRoot());
    // From a source without encryptor the whole pair goes, not only the encryptor.
    copy->CopyEncryptionFrom(stranger.get());
    EXPECT_FALSE(copy->get_Encryptor());
    EXPECT_FALSE(copy->get_Decryptor());
    EXPECT_TRUE(copy->get_IsKeyReady());
}

}  // namespace
}  // namespace brik
