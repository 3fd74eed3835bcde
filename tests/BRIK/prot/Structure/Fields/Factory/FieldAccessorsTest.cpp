// The common field accessors every class inherits: temporary state, nullability by force, the
// consumer description and the flags test.
#include <gtest/gtest.h>

#include "FactoryTestKit.h"
#include "Structure/Fields/FieldFactory.h"

namespace brik::test {
namespace {

class FieldAccessors : public FactoryTable {};

TEST_F(FieldAccessors, TemporaryComesFromTheFlagOrTheTable) {
    smart_ptr<Table> temporary = MakeMemoryTable(db.get(), "tmp", 4, kTblTemporary);
    smart_ptr<I_Field> inTemporary = temporary->CreateField(String("a"), 8, 0, nullptr);
    smart_ptr<I_Field> flagged = table->CreateField(String("b"), 8, 0x0100, nullptr);
    smart_ptr<I_Field> plain = table->CreateField(String("c"), 8, 0, nullptr);
    EXPECT_FALSE(FieldImp(inTemporary)->HasFlags(0x0100));
    EXPECT_TRUE(FieldImp(inTemporary)->get_IsTemporary());
    EXPECT_TRUE(FieldImp(flagged)->get_IsTemporary());
    EXPECT_FALSE(FieldImp(plain)->get_IsTemporary());
    EXPECT_FALSE(FieldImp(inTemporary)->get_IsPersistent());
    EXPECT_FALSE(FieldImp(flagged)->get_IsPersistent());
    EXPECT_TRUE(FieldImp(plain)->get_IsPersistent());
}

TEST_F(FieldAccessors, NullableByForceWinsOverTheFlags) {
    smart_ptr<I_FieldEx> f(FieldEx(table->CreateField(String("n"), 10, 0, nullptr)));
    EXPECT_FALSE(f->get_Nullable());
    EXPECT_FALSE(f->get_IsAlwaysNullable());
    f->MakeAlwaysNullable();
    EXPECT_TRUE(f->get_Nullable());
    EXPECT_TRUE(f->get_IsAlwaysNullable());
}

TEST_F(FieldAccessors, ConsumerDescriptionNamesTableAndField) {
    smart_ptr<Table> goods = MakeMemoryTable(db.get(), "Goods", 5);
    smart_ptr<I_Field> price = goods->CreateField(String("Price"), 37, 0, nullptr);
    auto* imp = FieldImp(price);
    EXPECT_EQ(Utf8(imp->get_Description()), "field 'Goods.Price'");
    EXPECT_EQ(imp->get_Kind(), ESchemaObjectKind::kField);
    smart_ptr<I_FieldEx> loose = NewFieldOfType(String("Price"), 37);
    EXPECT_EQ(Utf8(dynamic_cast<Field_Imp*>(loose.get())->get_Description()), "field 'Price'");
}

TEST_F(FieldAccessors, HasFlagsWantsEveryBitOfTheMask) {
    struct Case {
        u16 flags;
        bool indexedUnique;
    };
    // Unique brings indexed with it.
    const Case cases[] = {{0x0000, false}, {0x0002, false}, {0x0004, true}, {0x0006, true}, {0x0001, false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "h" + std::to_string(n++);
        smart_ptr<I_Field> f = table->CreateField(String(name.c_str()), 8, c.flags, nullptr);
        auto* imp = FieldImp(f);
        EXPECT_EQ(imp->HasFlags(0x0006), c.indexedUnique) << c.flags;
        EXPECT_EQ(imp->get_Indexed(), (c.flags & 0x0006) != 0) << c.flags;
        EXPECT_EQ(imp->get_Unique(), (c.flags & 0x0004) != 0) << c.flags;
        EXPECT_EQ(imp->get_Nullable(), (c.flags & 0x0001) != 0) << c.flags;
    }
}

}  // namespace
}  // namespace brik::test
