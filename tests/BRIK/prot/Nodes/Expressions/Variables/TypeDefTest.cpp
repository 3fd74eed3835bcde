#include "Nodes/Expressions/TypeDefs/ENode_TypeDef.h"

#include "Nodes/Expressions/TypeDefs/MakeConstantForTypeDef.h"
#include "VariablesTestKit.h"

namespace brik::vartest {
namespace {

smart_ptr<EnumIdents> Idents(const std::vector<std::string>& texts) {
    smart_ptr<EnumIdents> list(new EnumIdents(10, true));
    for (const std::string& text : texts) list->AddItem(new String(text.c_str(), static_cast<int>(text.size())));
    return list;
}

smart_ptr<ENode_TypeDef> Def(const char* typeName, u32 dataType) {
    smart_ptr<ENode_TypeDef> def(new ENode_TypeDef());
    def->mTypeName = String(typeName);
    def->mDataType = static_cast<i32>(dataType);
    return def;
}

TEST(TypeDef, IdentifiersAreCheckedForLengthAndForbiddenCharacters) {
    struct Case {
        std::string ident;
        bool passes;
    };
    const Case cases[] = {
        {std::string(128, 'a'), true}, {"a", true},    {std::string(129, 'a'), false}, {"", false},
        {"a'b", false},                {"a,b", false}, {"a:b", false},                 {"a\"b", false},
        {"a\\b", false},
    };
    smart_ptr<ENode_TypeDef> def = Def("Colour", kTypeEnum8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ident);
        if (c.passes) {
            EXPECT_NO_THROW(def->ValidateEnumIdents(Idents({c.ident})));
            continue;
        }
        try {
            def->ValidateEnumIdents(Idents({"ok", c.ident}));
            ADD_FAILURE() << "accepted";
        } catch (const xValueError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x62509u);
            EXPECT_EQ(Param(e, 1), c.ident);
            EXPECT_EQ(Param(e, 2), "Colour");
        }
    }
}

TEST(TypeDef, RepeatedIdentifierIsAmbiguousAndEmptyListPasses) {
    smart_ptr<ENode_TypeDef> def = Def("Colour", kTypeEnum8);
    try {
        def->ValidateEnumIdents(Idents({"x", "y", "x"}));
        FAIL();
    } catch (const xDBError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51508u);
        EXPECT_EQ(MessageOf(e), "Identifier \"x\" is ambiguous.");
    }
    EXPECT_NO_THROW(def->ValidateEnumIdents(Idents({})));
    EXPECT_NO_THROW(def->ValidateEnumIdents(nullptr));
}

TEST(TypeDef, LocaleIdentifiers) {
    smart_ptr<ENode_TypeDef> def = Def("Colour", kTypeEnum8);
    def->AddLocaleIdents(String("ru"), Idents({"krasnyj"}));
    try {
        def->AddLocaleIdents(String("ru"), Idents({"sinij"}));
        FAIL();
    } catch (const xTypeError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x96513u);
        EXPECT_EQ(MessageOf(e), "Locale name \"ru\" is not unique for type \"Colour\".");
    }
    ASSERT_EQ(def->mLocaleNames->get_Count(), 1u);
    EXPECT_EQ(def->mLocaleIdents->get_Count(), 1u);

    // The empty locale is the default list; a second one replaces it.
    def->AddLocaleIdents(String(), Idents({"red"}));
    smart_ptr<EnumIdents> second = Idents({"green", "blue"});
    def->AddLocaleIdents(String(), second);
    EXPECT_EQ(def->mEnumIdents.get(), second.get());
    EXPECT_EQ(def->mLocaleNames->get_Count(), 1u);
}

TEST(TypeDef, UserTypeResolvesToEnumerationWidth) {
    smart_ptr<TypesDatabase> db(new TypesDatabase());
    db->mTypes["E8"] = smart_ptr<I_Type>(new UserType(kTypeCategoryEnumerated, 255));
    db->mTypes["E16"] = smart_ptr<I_Type>(new UserType(kTypeCategoryEnumerated, 65535));
    db->mTypes["E1000"] = smart_ptr<I_Type>(new UserType(kTypeCategoryEnumerated, 1000));
    db->mTypes["Other"] = smart_ptr<I_Type>(new UserType(3, 255));
    Environment env(smart_ptr<I_Database>(db.get()), nullptr, nullptr);

    struct Case {
        const char* name;
        i32 dataType;
        u32 error;
        const char* message;
    };
    const Case cases[] = {
        {"E8", kTypeEnum8, 0, ""},
        {"E16", kTypeEnum16, 0, ""},
        {"Other", 0, 0x96501, "Type \"Other\" not found."},
        {"Missing", 0, 0x96501, "Type \"Missing\" not found."},
        {"E1000", 0, 0xA000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smart_ptr<ENode_TypeDef> def = Def("", kTypeUserDefined);
        def->mUserTypeName = String(c.name);
        try {
            EXPECT_EQ(def->Preprocess(env), nullptr);
            EXPECT_EQ(c.error, 0u);
            EXPECT_EQ(def->mDataType, c.dataType);
            EXPECT_EQ(def->get_BoundObject().get(), static_cast<I_Unknown*>(db->mTypes[c.name].get()));
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.error);
            if (c.error == 0x96501) {
                EXPECT_EQ(MessageOf(e), c.message);
            } else {
                EXPECT_EQ(Param(e, 1), "Not enum8 or enum16");
            }
            // A failed resolution leaves the data type as it was.
            EXPECT_EQ(def->mDataType, static_cast<i32>(kTypeUserDefined));
        }
    }

    // A built-in type is not looked up at all.
    smart_ptr<ENode_TypeDef> builtIn = Def("INT", kTypeLong);
    EXPECT_EQ(builtIn->Preprocess(env), nullptr);
    EXPECT_EQ(builtIn->mDataType, static_cast<i32>(kTypeLong));
    EXPECT_EQ(builtIn->get_Level(), kStable);
}

TEST(TypeDef, Dumps) {
    smart_ptr<ENode_TypeDef> varchar = Def("VARCHAR", kTypeVarChar);
    EXPECT_EQ(DumpText(*varchar), "ENode_TypeDef\nPRDEFINED_TYPE\nDataType = 20\n\tVARCHAR\n");
    varchar->mLength = 30;
    EXPECT_EQ(DumpText(*varchar), "ENode_TypeDef\nPRDEFINED_TYPE\nDataType = 20\n\tVARCHAR\n\tmLength = 30\n");

    smart_ptr<ENode_TypeDef> enumeration = Def("Colour", kTypeEnum8);
    enumeration->mUserTypeName = String("Colour");
    enumeration->mEnumWidth = 255;
    enumeration->AddLocaleIdents(String(), Idents({"red", "green"}));
    EXPECT_EQ(DumpText(*enumeration), "ENode_TypeDef\nTYPE ENUM\n\tred, green\n\t255\n");

    smart_ptr<ENode_TypeDef> user = Def("", kTypeUserDefined);
    user->mUserTypeName = String("Point");
    smart_ptr<ENode_TypeDef> attribute = Def("INT", kTypeLong);
    user->AddAttribute(attribute);
    EXPECT_EQ(DumpText(*user),
              "ENode_TypeDef\nUSER_TYPE OR ATTRIBUTE of USER_TYPE\nPoint\nDataType = 100\n"
              "\tENode_TypeDef\n\tPRDEFINED_TYPE\n\tDataType = 8\n\t\tINT\n\t\n\n");
}

TEST(TypeDef, CloneCopiesTheDeclarationAndSharesAttributeListsOfOneRun) {
    smart_ptr<ENode_TypeDef> first = Def("", kTypeUserDefined);
    first->mUserTypeName = String("Point");
    first->mLength = 7;
    first->mExtraNode = smart_ptr<I_Node>(new ENode_Int(1));
    first->AddAttribute(Def("INT", kTypeLong));
    first->AddLocaleIdents(String(), Idents({"a"}));
    first->AddLocaleIdents(String("ru"), Idents({"b"}));
    smart_ptr<ENode_TypeDef> second = Def("", kTypeUserDefined);
    second->mAttributes = first->mAttributes;

    smart_ptr<ENode_TypeDef> firstCopy, secondCopy;
    {
        NodeCloneRun run;
        firstCopy = CloneShared(first);
        secondCopy = CloneShared(second);
    }
    ASSERT_TRUE(firstCopy->mAttributes);
    EXPECT_NE(firstCopy->mAttributes.get(), first->mAttributes.get());
    EXPECT_EQ(firstCopy->mAttributes.get(), secondCopy->mAttributes.get());
    EXPECT_NE((*firstCopy->mAttributes)[0], (*first->mAttributes)[0]);
    EXPECT_EQ(firstCopy->mLength, 7u);
    EXPECT_EQ(firstCopy->mExtraNode, nullptr);

    // Identifier lists are the copy's own.
    *(*first->mEnumIdents)[0] = String("changed");
    EXPECT_EQ(Narrow(*(*firstCopy->mEnumIdents)[0]), "a");
    ASSERT_EQ(firstCopy->mLocaleNames->get_Count(), 1u);
    EXPECT_NE(firstCopy->mLocaleIdents.get(), first->mLocaleIdents.get());
    first->mExtraNode = nullptr;
    EXPECT_EQ(DumpText(*firstCopy), DumpText(*first));
}

TEST(TypeDef, ConstantOfDeclaredTypeIsANullValueOfThatType) {
    smart_ptr<UserType> colour(new UserType(kTypeCategoryEnumerated, 255));
    struct Case {
        u32 dataType;
        u32 items;
        i32 exprType;
    };
    const Case cases[] = {
        {kTypeLong, 0, kExpr_INT},       {kTypeULLong, 0, kExpr_INT},     {kTypeDouble, 0, kExpr_DOUBLE},
        {kTypeMoney, 0, kExpr_MONEY},    {kTypeVarChar, 0, kExpr_STRING}, {kTypeDate, 0, kExpr_DATE},
        {kTypeDateTime, 0, kExpr_DATETIME}, {kTypeLong, 5, kExpr_ARRAY}, {kTypeEnum8, 0, kExpr_ENUM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataType);
        smart_ptr<ENode_TypeDef> def = Def("", c.dataType);
        def->mArrayItemsCount = c.items;
        if (c.dataType == kTypeEnum8) {
            def->mDataType = static_cast<i32>(kTypeUserDefined);
            def->mUserTypeName = String("Colour");
            smart_ptr<TypesDatabase> db(new TypesDatabase());
            db->mTypes["Colour"] = smart_ptr<I_Type>(static_cast<I_Type*>(colour.get()));
            Environment env(smart_ptr<I_Database>(db.get()), nullptr, nullptr);
            def->Preprocess(env);
        }
        smart_ptr<ENode> node = MakeConstantForTypeDef(def);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->get_Type(), c.exprType);
        EXPECT_TRUE(node->get_IsNull());
    }
    // An unresolved user type has no constant.
    smart_ptr<ENode_TypeDef> unresolved = Def("", kTypeUserDefined);
    EXPECT_THROW(MakeConstantForTypeDef(unresolved), xFeatureError);
}

}  // namespace
}  // namespace brik::vartest
