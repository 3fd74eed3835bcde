// The integer and money fields: the flags they can never carry, one count shared by every part,
// and the index kind each asks for.
#include <gtest/gtest.h>

#include "FactoryTestKit.h"
#include "Indexes/Byte/Index_Byte.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/Unique/Index_Unique.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/ZField_Numeric.h"
#include "Records/I_ForeignPlugin.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik::test {
namespace {

class NumericFields : public FactoryTable {
  protected:
    // Through the table, which also makes the field's files (and so its index).
    smart_ptr<I_FieldEx> Make(const char* name, u32 type, u16 flags) {
        return smart_ptr<I_FieldEx>(FieldEx(table->CreateField(String(name), type, flags, nullptr)));
    }
};

TEST_F(NumericFields, OnlyTheWideIntegersAndMoneyMayBeIdentities) {
    struct Case {
        u32 type;
        u16 alwaysOff;
    };
    const Case cases[] = {{3, 0x0240}, {4, 0x0240}, {5, 0x0240}, {6, 0x0200}, {7, 0x0200}, {8, 0x0200},
                          {9, 0x0200}, {10, 0x0200}, {11, 0x0200}, {37, 0x0200}};
    for (const Case& c : cases) {
        smart_ptr<I_FieldEx> f = NewFieldOfType(String("f"), c.type);
        auto* imp = dynamic_cast<Field_Imp*>(f.get());
        ASSERT_NE(imp, nullptr) << c.type;
        EXPECT_EQ(imp->get_FlagsAlwaysOFF(), c.alwaysOff) << c.type;
    }
    // A hashed index is dropped from what a numeric field is asked for.
    smart_ptr<I_FieldEx> hashed = Make("h", 8, 0x0200 | 0x0002);
    EXPECT_FALSE(dynamic_cast<Field_Imp*>(hashed.get())->get_IndexHashed());
    EXPECT_TRUE(dynamic_cast<Field_Imp*>(hashed.get())->get_Indexed());
}

// Counts its destructions.
int gDestroyed = 0;
class CountedLong : public ZLong {
  public:
    using ZLong::ZLong;
    ~CountedLong() override { ++gDestroyed; }
};

TEST_F(NumericFields, EveryPartSharesOneCount) {
    gDestroyed = 0;
    auto* f = new CountedLong(String("n"));
    void* field = f->QueryInterface(iid::I_Field);
    EXPECT_EQ(f->QueryInterface(iid::I_FieldEx), field);
    EXPECT_EQ(field, static_cast<void*>(static_cast<I_Field*>(f)));
    EXPECT_EQ(f->QueryInterface(iid::I_Unknown), field);
    // The schema part is a face of its own over the same object.
    void* schema = f->QueryInterface(iid::I_SchemaStorable);
    ASSERT_NE(schema, nullptr);
    EXPECT_NE(schema, field);
    auto* consumer = static_cast<I_Consumer*>(f->QueryInterface(iid::I_Consumer));
    auto* encryptable = static_cast<I_Encryptable*>(f->QueryInterface(iid::I_Encryptable));
    auto* encryptableEx = static_cast<I_EncryptableEx*>(f->QueryInterface(iid::I_EncryptableEx));
    auto* plugin = static_cast<I_ForeignPlugin*>(f->QueryInterface(iid::I_ForeignPlugin));
    ASSERT_TRUE(consumer && encryptable && encryptableEx && plugin);
    EXPECT_EQ(consumer, static_cast<I_Consumer*>(f));
    EXPECT_EQ(encryptable, static_cast<I_Encryptable*>(f));
    EXPECT_NE(static_cast<void*>(consumer), field);
    EXPECT_EQ(f->get_RefsCount(), 0u);
    EXPECT_EQ(static_cast<I_Field*>(f)->AddRef(), 1u);
    EXPECT_EQ(consumer->AddRef(), 2u);
    EXPECT_EQ(encryptableEx->AddRef(), 3u);
    EXPECT_EQ(plugin->AddRef(), 4u);
    EXPECT_EQ(encryptable->get_RefsCount(), 4u);
    EXPECT_EQ(plugin->Release(), 3u);
    EXPECT_EQ(encryptable->Release(), 2u);
    EXPECT_EQ(static_cast<I_Field*>(f)->Release(), 1u);
    EXPECT_EQ(gDestroyed, 0);
    // The last release through a part that is not the field's own destroys the field, once.
    EXPECT_EQ(consumer->Release(), 0u);
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(NumericFields, IndexKindFollowsTheClassRule) {
    struct Case {
        const char* what;
        u32 type;
        u16 flags;
        bool forced;
        u32 kind;
    };
    const Case cases[] = {
        {"unique byte", 3, 0x0004, false, 2},    {"unique byte forced", 3, 0x0004, true, 1},
        {"byte", 3, 0x0002, false, 1},           {"byte forced", 3, 0x0002, true, 1},
        {"unique long", 8, 0x0004, false, 2},    {"unique long forced", 8, 0x0004, true, 3},
        {"long", 8, 0x0002, false, 3},           {"long forced", 8, 0x0002, true, 3},
        {"unique short", 4, 0x0004, false, 2},   {"unique money forced", 37, 0x0004, true, 3},
        {"unique ullong", 11, 0x0004, false, 2}, {"umedium", 7, 0x0002, false, 3},
        // The string and binary classes choose by hashing first.
        {"unique string", 19, 0x0004, false, 5}, {"unique string forced", 19, 0x0004, true, 4},
        {"hashed unique string", 19, 0x0204, false, 7}, {"hashed string", 19, 0x0202, false, 6},
        {"hashed unique varbinary", 22, 0x0204, false, 7}, {"unique varbinary", 22, 0x0004, false, 2},
        // Text chooses like a string that is never hashed.
        {"text forced", 24, 0x0002, true, 4},    {"unique text", 24, 0x0004, false, 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "f" + std::to_string(n++);
        smart_ptr<I_FieldEx> f = Make(name.c_str(), c.type, c.flags);
        EXPECT_EQ(f->GetIndexKind(c.forced), c.kind) << c.what;
    }
}

TEST_F(NumericFields, StorageBuildsTheIndexOfTheKindTheFieldAsks) {
    struct Case {
        u32 type;
        u16 flags;
        const std::type_info& index;
    };
    const Case cases[] = {{3, 0x0002, typeid(Index_Byte)},
                          {3, 0x0004, typeid(Index_Unique)},
                          {8, 0x0002, typeid(Index_NotUnique)},
                          {10, 0x0004, typeid(Index_Unique)},
                          {37, 0x0002, typeid(Index_NotUnique)}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "i" + std::to_string(n++);
        smart_ptr<I_FieldEx> f = Make(name.c_str(), c.type, c.flags);
        auto* storage = dynamic_cast<FldStorage*>(f->get_FldStorage());
        ASSERT_NE(storage, nullptr);
        ASSERT_NE(storage->get_Index(), nullptr) << c.type;
        EXPECT_EQ(typeid(*storage->get_Index()), c.index) << c.type << " " << c.flags;
    }
}

}  // namespace
}  // namespace brik::test
