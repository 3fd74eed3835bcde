#include <gtest/gtest.h>

#include <vector>

#include "MemorySchema.h"
#include "SchemaTestNodes.h"

// A database, a table and two fields stored in a schema, encrypted, and read back as a database
// opens them: through the loads of the storable parts, with the children made and registered by
// their owners.
namespace brik {
namespace {

using test::ErrorCodeOf;

using test::EncryptableNode;
using test::MakeKey;
using Role = EncryptableNode::Role;

// An owner that makes its children when it loads, as a database makes its tables and a table its
// fields, and registers them for the encryption tree.
class Owner : public EncryptableNode {
  public:
    Owner(I_SchemaStorable* parent, Role role) : EncryptableNode(parent, role), mRole(role) {}

    smart_ptr<I_SchemaStorable> CreateChild(i32 kind, u32) override {
        const Role childRole = kind == schema_kind::kTable ? Role::Table : Role::Field;
        smart_ptr<Owner> child(new Owner(this, childRole));
        children.push_back(child);
        RegisterChildObject(child.get());
        return smart_ptr<I_SchemaStorable>(child.get());
    }
    void LoadChildren() override {
        EncryptableNode::LoadChildren();
        LoadChildrenOfKind(mRole == Role::Database ? schema_kind::kTable : schema_kind::kField);
    }
    smart_ptr<Owner> Add(Role role) {
        smart_ptr<Owner> child(new Owner(this, role));
        child->Store(false, false);
        children.push_back(child);
        RegisterChildObject(child.get());
        return child;
    }

    std::vector<smart_ptr<Owner>> children;

  private:
    Role mRole;
};

TEST(EncryptionTree, EncryptedTableOpensOnlyWithItsKey) {
    smart_ptr<test::MemorySchema> schema(new test::MemorySchema());
    schema->Create();
    auto key = MakeKey("table key");
    u32 dbItem = 0;
    {
        smart_ptr<Owner> db(new Owner(nullptr, Role::Database));
        db->put_Schema(smart_ptr<I_Schema>(schema.get()));
        db->Store(false, false);
        dbItem = db->get_ItemID();
        smart_ptr<Owner> table = db->Add(Role::Table);
        table->Add(Role::Field);
        table->Add(Role::Field);
        table->Encrypt(key);
        for (const auto& field : table->children) {
            EXPECT_TRUE(field->get_IsEncrypted());
            EXPECT_FALSE(field->get_IsEncryptionRoot());
        }
        EXPECT_FALSE(db->get_IsEncrypted());
    }

    smart_ptr<Owner> db(new Owner(nullptr, Role::Database));
    db->put_Schema(smart_ptr<I_Schema>(schema.get()));
    db->put_ItemID(dbItem);
    db->Load();
    ASSERT_EQ(db->children.size(), 1u);
    Owner* table = db->children[0].get();
    ASSERT_EQ(table->children.size(), 2u);
    Owner* field = table->children[0].get();
    EXPECT_TRUE(table->RequiresEncryptionKey());
    EXPECT_FALSE(field->RequiresEncryptionKey());

    EXPECT_EQ(ErrorCodeOf([&] { table->CheckEncryptionKey(); }), 0x61502u);
    db->CheckEncryptionKey();
    EXPECT_EQ(ErrorCodeOf([&] { table->UseEncryptionKey(MakeKey("wrong")); }), 0x61502u);
    EXPECT_FALSE(field->get_IsEncrypted());
    EXPECT_EQ(ErrorCodeOf([&] { table->CheckEncryptionKey(); }), 0x61502u);

    table->UseEncryptionKey(key);
    table->CheckEncryptionKey();
    for (const auto& f : table->children) EXPECT_TRUE(f->get_IsEncrypted());
    // The key opens the data: what the table enciphers, its fields decipher.
    char block[8] = {'z', 'e', 'l', 'o', 'r', 'a', '!', '!'};
    table->get_Encryptor()->EncryptBlockInPlace(block);
    field->get_Decryptor()->EncryptBlockInPlace(block);
    EXPECT_EQ(std::string(block, 8), "zelora!!");
}

}  // namespace
}  // namespace brik
