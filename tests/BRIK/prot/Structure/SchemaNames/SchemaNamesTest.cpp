// Name checks, hiding warnings, routine names, sequence parameters, types in use, default names,
// category keywords and enumerated identifiers.
#include <gtest/gtest.h>

#include "ProgramKernel.h"

#include "../Database/SchemaKit.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Start/KernelStart.h"
#include "Structure/Database/BuiltInTypes.h"
#include "Structure/Database/Type_Enum.h"
#include "Structure/Tables/Sequence.h"

namespace brik::dbtest {

namespace {

[[maybe_unused]] ::testing::Environment* const kNamesKernel = test::AddProgramKernel(
    "zschemanames", [] { SetTableMaker(&MakeKitTable); }, [] { SetTableMaker(nullptr); });

// A database with table T, link L, view V, trigger R, type Y and sequence S.
class Names : public ::testing::Test {
  protected:
    void SetUp() override {
        db = CreateDatabase(kStorage_Default, false);
        imp = Imp(db);
        imp->put_Schema(nullptr);
        table = imp->MakeNewTable(String("T"), kTblPermanent, kStorage_Default, 0);
        table->CreateField(String("f"), 0, 0, nullptr);
        link = new KitLink("L");
        imp->RegisterLink(link.get());
        view = new KitView("V");
        imp->RegisterView(view.get());
        trigger = new KitTrigger("R");
        imp->AddTrigger(trigger.get());
        type = new Type_Imp_Storable(imp->GetNextTypeID(), db.get(), nullptr, kTypeCategoryString);
        type->SetNameUnchecked(String("Y"));
        imp->AddType(type.get());
        sequence = new Sequence(db.get(), String("S"), 1, false, true, 1, 10, 1, false, 1);
        imp->RegisterSequence(sequence.get());
    }

    smart_ptr<I_Database> db;
    Database_imp* imp = nullptr;
    smart_ptr<I_Table> table;
    smart_ptr<I_Link> link;
    smart_ptr<I_View> view;
    smart_ptr<I_Trigger> trigger;
    smart_ptr<Type_Imp_Storable> type;
    smart_ptr<I_Sequence> sequence;
};

}  // namespace

TEST_F(Names, EachKindRefusesATakenNameWithItsCode) {
    I_Database* d = db.get();
    const struct {
        const char* what;
        std::function<void(const String&)> check;
        const char* taken;
        u32 code;
    } cases[] = {
        {"table/table", [&](const String& n) { CheckNewTableName(d, n); }, "t", 0x70506},
        {"table/link", [&](const String& n) { CheckNewTableName(d, n); }, "L", 0x70506},
        {"link/table", [&](const String& n) { CheckNewLinkName(d, n); }, "T", 0x81501},
        {"link/link", [&](const String& n) { CheckNewLinkName(d, n); }, "L", 0x81501},
        {"view", [&](const String& n) { CheckNewViewName(d, n); }, "V", 0x88502},
        {"trigger", [&](const String& n) { CheckNewTriggerName(d, n); }, "R", 0x91502},
        {"type", [&](const String& n) { CheckNewTypeName(d, n); }, "Y", 0x96502},
        {"sequence", [&](const String& n) { CheckNewSequenceName(d, n); }, "S", 0x52502},
        {"field", [&](const String& n) { CheckNewFieldName(table.get(), n); }, "F", 0x80501},
    };
    WarningsCapture warnings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CodeOf([&] { c.check(String(c.taken)); }), c.code);
        EXPECT_EQ(CodeOf([&] { c.check(String("free")); }), 0u);
        // A failed check leaves the thread's warnings mode as it was.
        EXPECT_EQ(gWarningsMode.get(), kLogToList);
    }
    // The lookups expected to miss logged nothing.
    EXPECT_TRUE(warnings.Entries().empty());
    try {
        CheckNewTableName(d, String("L"));
    } catch (xTableError& e) {
        EXPECT_EQ(U(e.get_ErrorString()), u"Table name \"L\" is not unique.");
    }
}

TEST_F(Names, TablesAndViewsWarnOnceAboutHidingOnlyWithWarningsOn) {
    {
        WarningsCapture warnings;
        CheckNewTableName(db.get(), String("V"));
        CheckNewViewName(db.get(), String("T"));
        CheckNewViewName(db.get(), String("W"));
        const auto entries = warnings.Entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_NE(entries[0].find(u"Table name is unique but it will be hiden by the view with name "), std::u16string::npos);
        EXPECT_NE(entries[0].find(u"V"), std::u16string::npos);
        EXPECT_NE(entries[1].find(u"View name is unique but it hides the table with name "), std::u16string::npos);
    }
    WarningsCapture silent;
    gWarningsMode.set(0);
    CheckNewTableName(db.get(), String("V"));
    CheckNewViewName(db.get(), String("T"));
    EXPECT_TRUE(silent.Entries().empty());
}

TEST_F(Names, RoutinesShareTheBuiltInFunctionsNameSpace) {
    EXPECT_FALSE(IsRoutineNameFree(db.get(), String("ABS")));
    EXPECT_FALSE(IsRoutineNameFree(nullptr, String("ABS")));
    EXPECT_FALSE(IsRoutineNameFree(nullptr, String("my_proc")));
    EXPECT_TRUE(IsRoutineNameFree(db.get(), String("my_proc")));
    imp->RegisterAggregateName(String("my_aggr"), this);
    EXPECT_FALSE(IsRoutineNameFree(db.get(), String("MY_AGGR")));
    EXPECT_EQ(CodeOf([&] { CheckNewProcedureName(db.get(), String("Abs")); }), 0x92502u);
    EXPECT_EQ(CodeOf([&] { CheckNewProcedureName(db.get(), String("my_proc")); }), 0u);
}

TEST(SchemaNames, SequenceParametersAreCheckedInOrder) {
    const struct {
        i64 min, max, inc, start;
        u32 code;
        const char16_t* param;
    } cases[] = {
        {1, 10, 0, 5, 0x52507, u"0"},   {10, 1, 1, 5, 0x52505, nullptr}, {1, 10, -1, 11, 0x52506, u"11"},
        {1, 10, -1, 10, 0, nullptr},    {1, 10, 0, 50, 0x52507, u"0"},   {-5, -5, 3, -5, 0, nullptr},
        {1, 10, 1, 0, 0x52506, u"0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        try {
            CheckSequenceParameters(String("s"), c.min, c.max, c.inc, c.start);
            EXPECT_EQ(c.code, 0u);
        } catch (const xSequenceError& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.code);
            EXPECT_EQ(U(e.get_Param(1)), u"s");
            if (c.param) {
                EXPECT_EQ(U(e.get_Param(2)), c.param);
            }
        }
    }
}

TEST_F(Names, DefaultNamesAppendTheNumberAgainWhileTaken) {
    smart_ptr<I_Link> l12(new KitLink("Link_12"));
    imp->RegisterLink(l12.get());
    EXPECT_EQ(U(MakeLinkName(db.get(), 12)), u"Link_1212");
    smart_ptr<I_Link> l1212(new KitLink("Link_1212"));
    imp->RegisterLink(l1212.get());
    EXPECT_EQ(U(MakeLinkName(db.get(), 12)), u"Link_121212");
    EXPECT_EQ(U(MakeLinkName(db.get(), 3)), u"Link_3");

    // Tables and links are one name space for the temporary table and link names.
    smart_ptr<I_Link> tmpLink(new KitLink("tmp_table_5"));
    imp->RegisterLink(tmpLink.get());
    smart_ptr<I_Table> tmpTable = imp->MakeNewTable(String("tmp_table_55"), kTblPermanent, kStorage_Default, 0);
    EXPECT_EQ(U(MakeUniqueTmpTableName(db.get(), 5)), u"tmp_table_555");
    smart_ptr<I_Link> lnk(new KitLink("_LNK_7"));
    imp->RegisterLink(lnk.get());
    EXPECT_EQ(U(MakeTempLinkName(db.get(), 7)), u"_LNK_77");

    smart_ptr<I_Sequence> s1(new Sequence(db.get(), String("Sequence_1"), 2, false, true, 1, 10, 1, false, 1));
    imp->RegisterSequence(s1.get());
    EXPECT_EQ(U(MakeSequenceName(db.get(), 1)), u"Sequence_11");
    EXPECT_EQ(U(MakeIndexName(db.get(), 4)), u"Index_4");
}

TEST(SchemaNames, CategoryKeywords) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    const struct {
        u32 category;
        const char16_t* keyword;
    } builtIn[] = {{1, u"zcIntegerType"}, {2, u"zcUIntegerType"}, {3, u"zcRealType"}, {4, u"zcStringType"},
                   {5, u"zcDateType"},    {6, u"zcTimeType"},     {7, u"zcDateTimeType"}, {8, u"zcBinaryType"},
                   {12, u"zcMoneyType"}};
    for (const auto& c : builtIn) {
        smart_ptr<I_Type> type = NewTypeOfCategory(1, db.get(), c.category);
        EXPECT_EQ(U(TypeCategoryKeyword(type.get())), c.keyword);
    }
    smart_ptr<Type_Enum> enumerated(new Type_Enum(2, db.get()));
    EXPECT_EQ(U(TypeCategoryKeyword(enumerated.get())), u"zcEnumeratedType8");
    enumerated->put_MaxIdentCount(65535);
    EXPECT_EQ(U(TypeCategoryKeyword(enumerated.get())), u"zcEnumeratedType16");
    for (u32 category : {0u, 9u, 13u, 14u}) {
        smart_ptr<Type_Imp_Storable> odd(new Type_Imp_Storable(3, db.get(), nullptr, category));
        EXPECT_EQ(CodeOf([&] { TypeCategoryKeyword(odd.get()); }), 0x96504u) << category;
    }
    smart_ptr<Type_Imp_Storable> composite(new Type_Imp_Storable(4, db.get(), nullptr, 10));
    EXPECT_EQ(U(TypeCategoryKeyword(composite.get())), u"zcCompositeType");
}

TEST(SchemaNames, EnumIdentifiers) {
    const std::u16string longest(128, u'a');
    const std::u16string tooLong(129, u'a');
    const struct {
        const char16_t* text;
        bool valid;
    } cases[] = {{longest.c_str(), true}, {tooLong.c_str(), false}, {u"", false},     {u"red", true},
                 {u"a,b", false},         {u"it's", false},         {u"a:b", false},  {u"a\"b", false},
                 {u"a\\b", false},        {u"grün 2", true}};
    for (const auto& c : cases) EXPECT_EQ(IsValidEnumIdent(c.text), c.valid) << std::u16string(c.text).size();
    EXPECT_FALSE(IsValidEnumIdent(nullptr));
}

namespace {

// Records the order of DropType; a dropped type leaves its base.
class DropRecorder : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(DropRecorder)
    BRIK_INTERFACE(I_Database, iid::I_Database)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type> type) override {
        dropped.push_back(U(type->get_TypeName()));
        if (smart_ptr<I_Type> base = type->get_BaseType()) base->UnRegisterDerivedType(type.get());
    }
    DTFormat* get_DTFormat() override { return nullptr; }
    std::vector<std::u16string> dropped;
};

class TypeUser : public Consumer_Imp {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(TypeUser)

  public:
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kView; }
    String get_Description() const override { return String("view 'v'"); }
};

smart_ptr<Type_Imp_Storable> Derived(I_Database* db, const char* name, Type_Imp_Storable* base) {
    smart_ptr<Type_Imp_Storable> type(new Type_Imp_Storable(0, db, nullptr, kTypeCategoryEnumerated));
    type->SetNameUnchecked(String(name));
    if (base) {
        type->RegisterBaseType(base);
        base->RegisterDerivedType(type.get());
    }
    return type;
}

}  // namespace

namespace {

// Answers the index names it was given; counts the lookups made with warnings on.
class IndexNames : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(IndexNames)
    BRIK_INTERFACE(I_Database, iid::I_Database)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }
    bool HasIndexNamed(const String& name) const override {
        if (gWarningsMode.get() != 0) ++loud;
        for (const char16_t* n : names)
            if (name == String(n)) return true;
        return false;
    }
    std::vector<const char16_t*> names;
    mutable int loud = 0;
};

}  // namespace

TEST(SchemaNames, ConstraintsAndIndexesShareTheIndexNames) {
    smart_ptr<IndexNames> db(new IndexNames());
    db->names = {u"Index_4", u"pk"};
    WarningsCapture warnings;
    EXPECT_EQ(CodeOf([&] { CheckNewConstraintName(db.get(), String("pk")); }), 0x2350Au);
    EXPECT_EQ(CodeOf([&] { CheckNewConstraintName(db.get(), String("free")); }), 0u);
    EXPECT_EQ(U(MakeIndexName(db.get(), 4)), u"Index_44");
    EXPECT_EQ(db->loud, 0);
}

TEST(SchemaNames, DerivedTypesAreCheckedAndDroppedBottomUp) {
    smart_ptr<DropRecorder> db(new DropRecorder());
    smart_ptr<Type_Imp_Storable> root = Derived(db.get(), "root", nullptr);
    smart_ptr<Type_Imp_Storable> first = Derived(db.get(), "first", root.get());
    smart_ptr<Type_Imp_Storable> second = Derived(db.get(), "second", root.get());
    smart_ptr<Type_Imp_Storable> grandchild = Derived(db.get(), "grandchild", first.get());

    String user;
    EXPECT_TRUE(FindDerivedTypeConsumer(db.get(), root.get(), user));
    EXPECT_EQ(CodeOf([&] { CheckTypeNotUsed(root.get()); }), 0u);
    {
        TypeUser viewUser;
        viewUser.AddGoods(grandchild.get());
        EXPECT_FALSE(FindDerivedTypeConsumer(db.get(), root.get(), user));
        EXPECT_EQ(U(user), u"view 'v'");
        EXPECT_EQ(CodeOf([&] { CheckTypeNotUsed(grandchild.get()); }), 0x96509u);
        // The type itself is not examined.
        EXPECT_TRUE(FindDerivedTypeConsumer(db.get(), grandchild.get(), user));
        viewUser.RemoveAllGoods();
    }

    DropDerivedTypes(db.get(), root.get());
    EXPECT_EQ(db->dropped, (std::vector<std::u16string>{u"grandchild", u"first", u"second"}));
    EXPECT_EQ(root->get_DerivedTypeCount(), 0u);
    // Let the children drop their bases so no cycle outlives the test.
    for (auto* t : {first.get(), second.get(), grandchild.get()}) t->RegisterBaseType(nullptr);
}

}  // namespace brik::dbtest
