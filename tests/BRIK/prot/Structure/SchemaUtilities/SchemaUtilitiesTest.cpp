// Database lookups, key and link questions, field-name texts, the index decision and dirty fields.
#include <gtest/gtest.h>

#include "ProgramKernel.h"

#include "../../Indexes/String/StringKit.h"
#include "../Database/SchemaKit.h"
#include "Services/Seams/SchemaSeams.h"
#include "Structure/SchemaUtilities/SchemaUtilities.h"
#include "Start/KernelStart.h"
#include "Sets/BitSet.h"
#include "Files/Location.h"
#include "Registries/DatabaseManager.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Values/Value_string.h"

namespace brik::dbtest {

namespace {

[[maybe_unused]] ::testing::Environment* const kUtilitiesKernel = test::AddProgramKernel(
    "zschemautil", [] { SetTableMaker(&MakeKitTable); }, [] { SetTableMaker(nullptr); });

// The key the reader answers: table t with fields a and b, or only a.
struct KeyOfTest {
    static inline I_Table* table = nullptr;
    static inline std::vector<I_Field*> fields;
    static PrimaryKeyInfo Read(I_Table* t) {
        PrimaryKeyInfo info;
        if (t != table) return info;
        info.exists = true;
        info.fields = fields;
        info.name = String("pk_t");
        return info;
    }
};

}  // namespace

TEST(SchemaUtilities, DatabaseNameAndRegistryLookups) {
    EXPECT_EQ(U(GetDatabaseName(nullptr)), u"");
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    EXPECT_EQ(U(GetDatabaseName(db)), u"");
    Imp(db)->get_Storage()->put_Location(smart_ptr<I_Location>(CreateDiskLocation("/nonexistent/sales.zdb")));
    EXPECT_EQ(U(GetDatabaseName(db)), u"/nonexistent/sales.zdb");
    EXPECT_FALSE(get_IsProject(db));
    EXPECT_TRUE(get_IsProject(String("a/b.ZSP")));

    DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
    manager->RegisterDatabase(db.get());
    const u32 at = manager->FindIndex(db.get());
    EXPECT_EQ(get_Database(at).get(), db.get());
    EXPECT_EQ(get_Database(L"SALES").get(), db.get());
    EXPECT_FALSE(get_Database(L"other"));
    EXPECT_FALSE(get_Database(at + 1));
    manager->UnRegisterDatabase(db.get());
}

TEST(SchemaUtilities, PrimaryKeysAnswerThroughTheKeyReader) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Table> t = Imp(db)->MakeNewTable(String("t"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> a = t->CreateField(String("a"), 0, 0, nullptr);
    smart_ptr<I_Field> b = t->CreateField(String("b"), 0, 0, nullptr);
    // The kernel start installs the tables' own reader: a table without constraints has no key.
    EXPECT_FALSE(IsPrimaryKey(a));
    SetPrimaryKeyReader(nullptr);
    EXPECT_EQ(CodeOf([&] { IsPrimaryKey(a); }), 0xA000u);
    SetPrimaryKeyReader(&KeyOfTest::Read);
    KeyOfTest::table = t.get();
    KeyOfTest::fields = {a.get(), b.get()};
    EXPECT_FALSE(IsPrimaryKey(a));
    EXPECT_FALSE(IsPrimaryKey(b));
    EXPECT_EQ(U(PrimaryKeyFieldNames(t.get())), u"a b");
    EXPECT_EQ(U(PrimaryKeyName(t.get())), u"pk_t");
    KeyOfTest::fields = {a.get()};
    EXPECT_TRUE(IsPrimaryKey(a));
    EXPECT_FALSE(IsPrimaryKey(b));
    KeyOfTest::table = nullptr;
    EXPECT_FALSE(IsPrimaryKey(a));
    EXPECT_EQ(U(PrimaryKeyFieldNames(t.get())), u"");
    SetPrimaryKeyReader(nullptr);
}

TEST(SchemaUtilities, LinkDirectionAndTablesText) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    smart_ptr<I_Table> t = imp->MakeNewTable(String("T"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Table> x = imp->MakeNewTable(String("X"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Table> y = imp->MakeNewTable(String("Y"), kTblPermanent, kStorage_Default, 0);
    KitLink self("self", false, t.get(), t.get());
    KitLink tx("tx", false, t.get(), x.get());
    const struct {
        KitLink* link;
        I_Table* a;
        I_Table* b;
        int direction;
    } cases[] = {{&self, x.get(), t.get(), 4}, {&self, y.get(), t.get(), 4}, {&self, t.get(), t.get(), 4},
                 {&self, t.get(), x.get(), 5}, {&tx, t.get(), x.get(), 1},   {&tx, x.get(), t.get(), 2},
                 {&tx, t.get(), y.get(), 5}};
    for (const auto& c : cases) EXPECT_EQ(GetLinkDirection(c.link, c.a, c.b), c.direction) << U(c.link->get_LinkName()).size();
    EXPECT_EQ(U(LinkTablesText(&tx)), u"T X ");
}

TEST(SchemaUtilities, FieldNameListsRoundTrip) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Table> t = Imp(db)->MakeNewTable(String("t"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> a = t->CreateField(String("a"), 0, 0, nullptr);
    smart_ptr<I_Field> b = t->CreateField(String("b"), 0, 0, nullptr);
    std::vector<smart_ptr<I_Field>> read = ParseFieldNameList(t.get(), String("a,b,"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].get(), a.get());
    EXPECT_EQ(read[1].get(), b.get());
    EXPECT_EQ(ParseFieldNameList(t.get(), String("b,tail")).size(), 1u);  // text after the last comma
    EXPECT_EQ(CodeOf([&] { ParseFieldNameList(t.get(), String("a,zz,")); }), 0x99000u);
}

namespace {

// A string field of a table, of a given maximal length, over a field storage with the given flags.
class SearchField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SearchField)
    BRIK_INTERFACE(I_Field, iid::I_Field)
    BRIK_INTERFACE_TABLE_END()

  public:
    SearchField(I_Table* table, u32 maxLength) : mTable(table), mMax(maxLength), mName("s") {}
    ~SearchField() override { mStorage = nullptr; }
    // Once the field is held: the storage keeps it borrowed.
    void Bind(u16 flags) { mStorage = new FldStorage(smart_ptr<I_Field>(this), nullptr, flags); }
    u32 get_Type() const override { return kTypeString; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
    const String& get_Name() const override { return mName; }
    I_Table* get_Table() const override { return mTable; }
    I_FldStorage* get_FldStorage() const override { return mStorage.get(); }
    u32 get_MaxLength() const override { return mMax; }

  private:
    I_Table* mTable;
    u32 mMax;
    String mName;
    smart_ptr<FldStorage> mStorage;
};

smart_ptr<SearchField> MakeSearchField(I_Table* table, u32 maxLength, u16 flags) {
    smart_ptr<SearchField> field(new SearchField(table, maxLength));
    field->Bind(flags);
    return field;
}

smart_ptr<I_Value> Text(u32 units) {
    smart_ptr<I_Value> v(new Value_string(static_cast<int>(units + 1), nullptr));
    const std::u16string text(units, u'w');
    v->put_String(text.data(), text.data() + text.size());
    return v;
}

}  // namespace

TEST(SchemaUtilities, TheIndexAnswersOnlyWhatItCan) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Table> table = Imp(db)->MakeNewTable(String("T"), kTblPermanent, kStorage_Default, 0);
    string_test::StringIndex plainIndex(test::Held::Ram, string_test::StyleOptions{});
    string_test::StringIndex wordsIndex(test::Held::Ram, string_test::StyleOptions{true});
    I_Index* plain = plainIndex.index.get();
    I_Index* words = wordsIndex.index.get();
    smart_ptr<SearchField> shortField = MakeSearchField(table.get(), 40, kFldIndexed);
    smart_ptr<SearchField> hashed = MakeSearchField(table.get(), 40, kFldIndexed | 0x0200);
    smart_ptr<SearchField> longField = MakeSearchField(table.get(), 200, kFldIndexed);
    smart_ptr<SearchField> byWords = MakeSearchField(table.get(), 200, kFldIndexed | 0x0008);
    smart_ptr<I_Value> v100 = Text(100), v150 = Text(150), v10 = Text(10);
    const struct {
        const char* what;
        I_Field* field;
        I_Index* index;
        const I_Value* value;
        u32 preference;
        u32 flags;
        bool answer;
    } cases[] = {
        {"no index", shortField.get(), nullptr, v10.get(), 0, 0, false},
        {"preference", shortField.get(), plain, v10.get(), 1, 0, false},
        {"hashed FindRange", hashed.get(), plain, v10.get(), 0, 4, false},
        {"hashed FindValue", hashed.get(), plain, v10.get(), 0, 0, true},
        {"long field, 150", longField.get(), plain, v150.get(), 0, 0, false},
        {"long field, 100", longField.get(), plain, v100.get(), 0, 0, true},
        {"long field, no value", longField.get(), plain, nullptr, 0, 0, false},
        {"long field pattern", longField.get(), plain, v10.get(), 0, 7, false},
        {"short field pattern", shortField.get(), plain, v10.get(), 0, 7, true},
        {"by words, refused", byWords.get(), words, v150.get(), 0, 2, false},
        {"by words, long value", byWords.get(), words, v150.get(), 0, 0, true},
        {"by words FindRegEx", byWords.get(), words, v10.get(), 0, 7, false},
    };
    WarningsCapture warnings;
    gWarningsMode.set(0);
    for (const auto& c : cases) EXPECT_EQ(CanSearchByIndex(c.field, c.index, c.value, c.preference, c.flags, "Find"), c.answer) << c.what;
    EXPECT_TRUE(warnings.Entries().empty());

    // With warnings on, a two-word value on a by-words index warns and is still answered.
    gWarningsMode.set(kLogToList);
    smart_ptr<I_Value> twoWords = wordsIndex.Text(u"red apple");
    smart_ptr<I_Value> oneWord = wordsIndex.Text(u"red");
    EXPECT_TRUE(CanSearchByIndex(byWords.get(), words, oneWord.get(), 0, 0, "FindValue"));
    EXPECT_TRUE(warnings.Entries().empty());
    EXPECT_TRUE(CanSearchByIndex(byWords.get(), words, twoWords.get(), 0, 0, "FindValue"));
    ASSERT_EQ(warnings.Entries().size(), 1u);
    EXPECT_NE(warnings.Entries()[0].find(u"Multiple/NULL words Index-By_Words search"), std::u16string::npos);
    EXPECT_NE(warnings.Entries()[0].find(u"FindValue T::s"), std::u16string::npos);
    EXPECT_FALSE(CanSearchByIndex(byWords.get(), words, twoWords.get(), 0, 7, "FindRegEx"));
    EXPECT_EQ(warnings.Entries().size(), 1u);
}

TEST(SchemaUtilities, NothingDirtyGivesNoSet) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Table> t = Imp(db)->MakeNewTable(String("t"), kTblPermanent, kStorage_Default, 0);
    t->CreateField(String("a"), 0, 0, nullptr);
    EXPECT_FALSE(CollectDirtyFields(t.get(), 1, true));
    EXPECT_FALSE(CollectDirtyFields(t.get(), 0, false));
}

}  // namespace brik::dbtest
