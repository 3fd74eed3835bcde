// The type factory: built-in type objects by category, the enumerated type, and their readers.
#include <gtest/gtest.h>

#include "MemorySchema.h"
#include "SchemaKit.h"
#include "Structure/Database/BuiltInTypes.h"
#include "Structure/Database/Type_Enum.h"

namespace brik::dbtest {

TEST(TypeFactory, BuiltInCategoriesAnswerTheirNameAndWidth) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    const struct {
        u32 category;
        const char16_t* name;
        u32 maxChars;
    } cases[] = {{1, u"Integer", 20},  {2, u"UInteger", 20},         {3, u"Real", 40},
                 {4, u"String", 0xFFFFFFFFu}, {5, u"Date", 11},       {6, u"Time", 12},
                 {7, u"DateTime", 24}, {8, u"Binary", 0xFFFFFFFFu},   {12, u"Money", 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        smart_ptr<I_Type> type = NewTypeOfCategory(7, db.get(), c.category);
        ASSERT_TRUE(type);
        EXPECT_EQ(type->get_RefsCount(), 1u);
        EXPECT_EQ(type->get_Category(), c.category);
        EXPECT_EQ(U(type->get_TypeName()), c.name);
        EXPECT_EQ(type->get_MaxChars(), c.maxChars);
        EXPECT_EQ(type->get_ID(), 7u);
        EXPECT_EQ(type->get_Database().get(), db.get());
        EXPECT_TRUE(type->get_IsInstantiable());
        EXPECT_FALSE(type->get_IsFinal());
        EXPECT_FALSE(type->get_BaseType());
        type->put_IsRemote(true);
        EXPECT_FALSE(type->get_IsRemote());
        EXPECT_TRUE(QueryInterfaceAs<I_ForeignPlugin>(type.get(), iid::I_ForeignPlugin));
    }
}

TEST(TypeFactory, OtherCategoriesRaiseOrAnswerNull) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    for (u32 category : {0u, 9u, 10u, 13u}) {
        try {
            NewTypeOfCategory(1, db.get(), category);
            ADD_FAILURE() << category;
        } catch (xTypeError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x96504u);
            EXPECT_EQ(U(e.get_ErrorString()), u"Type \"UNKNOWN\" - unknown type category.");
        }
    }
    EXPECT_EQ(db->get_RefsCount(), 1u);
    EXPECT_FALSE(NewTypeOfCategory(1, db.get(), 14));
    EXPECT_FALSE(NewTypeOfCategory(1, db.get(), 0xFFFFFFFFu));
}

TEST(TypeFactory, SerialsOfConsecutiveTypesDifferByOne) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Type> a = NewTypeOfCategory(1, db.get(), 1);
    smart_ptr<I_Type> b = NewTypeOfCategory(2, db.get(), 11);
    EXPECT_EQ(b->get_TimeStamp(), a->get_TimeStamp() + 1);
}

TEST(TypeFactory, NewEnumeratedTypeIsEmptyUnnamedAndByteSized) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Type> type = NewTypeOfCategory(3, db.get(), 11);
    ASSERT_TRUE(type);
    auto* enumerated = QueryInterfaceAs<I_Type_Enumerated>(type.get(), iid::I_Type_Enumerated);
    ASSERT_TRUE(enumerated);
    EXPECT_EQ(type->get_Category(), 11u);
    EXPECT_EQ(type->get_MaxChars(), 0u);
    EXPECT_EQ(enumerated->get_MaxIdentCount(), 255u);
    EXPECT_EQ(enumerated->get_IdentCount(), 0u);
    EXPECT_TRUE(type->get_TypeName().isEmpty());
    EXPECT_EQ(type->get_RefsCount(), 1u);
    EXPECT_TRUE(QueryInterfaceAs<I_Goods>(type.get(), iid::I_Goods));
}

TEST(TypeFactory, EnumeratedIdentsAreCheckedAndSurviveTheSchema) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Schema> schema(new test::MemorySchema());
    schema->Open();
    Imp(db)->put_Schema(schema);
    smart_ptr<Type_Enum> type(new Type_Enum(5, db.get()));
    type->SetNameUnchecked(String("color"));
    type->Store(false, false);
    ASSERT_NE(type->get_ItemID(), 0u);
    type->AddIdent(String("red"));
    type->AddIdent(String("green"));
    EXPECT_EQ(CodeOf([&] { type->AddIdent(String("red")); }), 0x51508u);
    EXPECT_EQ(CodeOf([&] { type->AddIdent(String("a,b")); }), 0x62509u);
    EXPECT_EQ(CodeOf([&] { type->put_MaxIdentCount(1000); }), 0xA000u);
    EXPECT_EQ(type->get_IdentCount(), 2u);
    EXPECT_EQ(type->get_MaxChars(), 5u);
    EXPECT_EQ(type->get_IdentAsLong(String("green")), 2u);
    EXPECT_TRUE(type->get_IdentAsString(0).isEmpty());
    EXPECT_TRUE(type->get_IdentAsString(3).isEmpty());
    EXPECT_EQ(schema->GetStringProperty(type.get(), kPropTypeEnumIdents, nullptr), String(":en:red,green,"));

    smart_ptr<Type_Enum> loaded(new Type_Enum(0, db.get()));
    loaded->put_ItemID(type->get_ItemID());
    loaded->LoadSchemaItem();
    EXPECT_EQ(loaded->get_ID(), 5u);
    EXPECT_EQ(loaded->get_IdentCount(), 2u);
    EXPECT_EQ(U(loaded->get_IdentAsString(2)), u"green");
    EXPECT_EQ(loaded->get_MaxChars(), 5u);
}

TEST(TypeFactory, LongIdentListsGoToTheTextColumnAndComeBack) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<test::MemorySchema> schema(new test::MemorySchema());
    schema->Open();
    Imp(db)->put_Schema(schema);
    smart_ptr<Type_Enum> type(new Type_Enum(6, db.get()));
    type->Store(false, false);
    for (int i = 0; i < 30; ++i) {
        String ident("identifier_number_");
        ident.addInt(i + 10);
        type->AddIdent(ident);
    }
    EXPECT_TRUE(schema->IsTextValue(type->get_ItemID(), kPropTypeEnumIdents));
    smart_ptr<Type_Enum> loaded(new Type_Enum(0, db.get()));
    loaded->put_ItemID(type->get_ItemID());
    loaded->LoadSchemaItem();
    EXPECT_EQ(loaded->get_IdentCount(), 30u);
    EXPECT_EQ(U(loaded->get_IdentAsString(30)), u"identifier_number_39");
}

TEST(TypeFactory, EnumeratedTypeRefusesTheIdentPastItsMaximum) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<Type_Enum> type(new Type_Enum(1, db.get()));
    for (int i = 0; i < 255; ++i) {
        String ident("v");
        ident.addInt(i);
        type->AddIdent(ident);
    }
    try {
        type->AddIdent(String("last"));
        ADD_FAILURE();
    } catch (xTypeError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x96512u);
        EXPECT_EQ(U(e.get_Param(2)), u"255");
        EXPECT_EQ(U(e.get_Param(3)), u"256");
    }
    type->put_MaxIdentCount(65535);
    type->AddIdent(String("last"));
    EXPECT_EQ(CodeOf([&] { type->put_MaxIdentCount(255); }), 0x96512u);
    EXPECT_EQ(type->get_IdentCount(), 256u);
}

}  // namespace brik::dbtest
