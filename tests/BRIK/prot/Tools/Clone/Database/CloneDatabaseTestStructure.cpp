// The structure side of a database clone: every schema object arrives in the target, settings
// that are not carried keep the target's defaults, a target with tables is refused, a field that
// cannot be copied stops the clone, and the encoding rule of a clone to a location.
#include <gtest/gtest.h>

#include "CloneDatabaseKit.h"
#include "Properties/Properties.h"
#include "ScratchFolder.h"
#include "Tools/Clone/CloneDatabase.h"
#include "Structure/Properties/StoredProperty.h"
#include "Services/Seams/FullTextCatalog.h"
#include "Services/Seams/SqlDatabase.h"
#include "Interfaces/I_Constraint.h"
#include "Structure/Tables/QueryStatistics.h"
#include "Structure/Tables/StoredProcedure.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::clonetest {

namespace {

// A stored property of a schema object, kept in its schema.
void AddStored(I_SchemaStorable_Impl* owner, const smart_ptr<I_PropertyContainer>& set, const char* name,
               const char* value) {
    smart_ptr<StoredProperty> made(new StoredProperty(String(name)));
    set->Add(smart_ptr<I_Property>(made.get()));
    made->put_String(String(value));
    made->put_ParentStorable(owner);
    made->put_Schema(owner->get_Schema());
    made->Store(false, false);
}

std::string StoredValue(const smart_ptr<I_PropertyContainer>& set, const char* name) {
    smart_ptr<I_Property> property = set ? set->get_Property(String(name)) : nullptr;
    return property ? Utf8(property->get_String()) : std::string("<none>");
}

// A source with one object of every kind the clone carries (links aside), and records in its
// system table and its permanent table.
void BuildSchema(I_Database* db) {
    Database_imp* d = dynamic_cast<Database_imp*>(db);
    smart_ptr<I_Type> color = db->CreateType(String("Color"), kTypeCategoryEnumerated);
    auto* colors = QueryInterfaceAs<I_Type_Enumerated>(color.get(), iid::I_Type_Enumerated);
    for (const char* ident : {"red", "green", "blue"}) colors->AddIdent(String(ident));
    ArrayOfClasses<String> german;
    for (const char* ident : {"rot", "gruen", "blau"}) german.AddItem(String(ident));
    colors->AddLocale(String("de"), &german);

    smart_ptr<I_Sequence> sequence = d->CreateSequence(String("seq"), 0, false, 1, 1000, 5, false, 10);
    sequence->put_Value(35);
    db->CreateIndexStyle(String("style1"), false);
    smart_ptr<I_KeyValue> settings = d->CreateKeyValue(String("settings"), 0);
    settings->Insert(String("theme"), Str("dark"));
    settings->Insert(String("size"), Long(12));

    smart_ptr<I_Table> person = db->CreateTable(String("person"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> id = CreateNumericField(person, String("id"), kTypeLong, kFldIndexed | kFldUnique, String());
    smart_ptr<I_Field> name = CreateVarCharField(person, String("name"), 40, kFldNullable | kFldIndexed, String());
    smart_ptr<I_Field> tone = CreateEnumField(person, String("tone"), smart_ptr<I_Type_Enumerated>(colors), kFldNullable);
    CreateNumericField(person, String("twice"), kTypeLong, 0, String("id"));
    CreateBLOBField(person, String("photo"), 512, kFldNullable);
    Table* p = dynamic_cast<Table*>(person.get());
    smart_ptr<I_PropertyContainer> key(new PropertyContainer());
    key->Add(smart_ptr<I_Property>(new Prop_PrimaryKey(id)));
    p->CreateConstraint(String("pk_person"), 0, false, key);
    p->CreateIndex(String("ix_name_tone"), {name.get(), tone.get()}, false);
    p->CreateKeyValue(String("notes"), 0);
    AddStored(p, p->I_SchemaStorable_Impl::get_Properties(), "hint", "people");
    AddStored(F(p, "name"), F(p, "name")->get_SchemaProperties(), "label", "Full name");
    for (i32 i = 1; i <= 3; ++i) {
        p->SetBlank(kForAdd);
        F(p, "id")->get_Value(kForAdd)->put_Long(i);
        F(p, "name")->get_Value(kForAdd)->put_String(String(("n" + std::to_string(i)).c_str()));
        p->AddRecord();
    }

    smart_ptr<I_Table> codes = db->CreateTable(String("codes"), kTblSystem, kStorage_Default, 0);
    CreateNumericField(codes, String("code"), kTypeLong, kFldIndexed, String());
    CreateVarCharField(codes, String("label"), 20, kFldNullable, String());
    Table* c = dynamic_cast<Table*>(codes.get());
    for (i32 i = 1; i <= 4; ++i) {
        c->SetBlank(kForAdd);
        F(c, "code")->get_Value(kForAdd)->put_Long(i * 100);
        F(c, "label")->get_Value(kForAdd)->put_String(String(("c" + std::to_string(i)).c_str()));
        c->AddRecord();
    }
    db->CreateTable(String("scratch"), kTblTemporary, kStorage_Default, 0);

    d->CreateView(String("v_person"), String("SELECT * FROM person"), nullptr, nullptr, false);
    smart_ptr<I_StoredProcedure> procedure =
        d->CreateStoredProcedure(String("proc1"), String("BEGIN END"), String(), kSP_SQL);
    procedure->put_IsUDF(true);
    procedure->put_DeterministicLevel(3);
    procedure->put_UDFResultLength(20);
    db->Flush();
}

struct Pair {
    std::string source;
    std::string target;
};

}  // namespace

TEST(CloneDatabaseStructure, WithoutDataEveryObjectArrivesAndOnlySystemRecords) {
    test::ScratchFolder folder("zclone");
    MemoryTriggers triggers;
    smart_ptr<I_Database> source = NewDatabase(folder.path() + "/s.zdb");
    BuildSchema(source.get());
    Database_imp* s = Imp(source);
    s->CreateTrigger(String("trg_person"), T(source.get(), "person"), nullptr, nullptr, true, String("SELECT 1"),
                     false, 1, 2);
    s->CreateTrigger(String("trg_db"), nullptr, nullptr, nullptr, false, String("SELECT 2"), true, kAfter, kOnDB_StartUp);
    smart_ptr<I_Database> target = NewDatabase(folder.path() + "/t.zdb");

    source->CloneDB(target, false);

    Database_imp* t = Imp(target);
    ASSERT_EQ(target->get_TableCount(), 2u) << "permanent and system tables, never temporary ones";
    for (const char* name : {"person", "codes"}) {
        Table* from = T(source.get(), name);
        Table* to = T(target.get(), name);
        ASSERT_TRUE(to) << name;
        EXPECT_EQ(to->get_TableKind(), from->get_TableKind()) << name;
        ASSERT_EQ(to->get_FieldCount(), from->get_FieldCount()) << name;
        for (u16 i = 1; i <= from->get_FieldCount(); ++i) {
            auto* a = dynamic_cast<Field_Imp*>(from->get_Field(i).get());
            auto* b = dynamic_cast<Field_Imp*>(to->get_Field(i).get());
            EXPECT_EQ(Utf8(b->get_Name()), Utf8(a->get_Name())) << name << " field " << i;
            EXPECT_EQ(b->get_Type(), a->get_Type()) << Utf8(a->get_Name());
            EXPECT_EQ(FlagsOf(b), FlagsOf(a)) << Utf8(a->get_Name());
        }
    }
    Table* person = T(target.get(), "person");
    EXPECT_EQ(person->get_RecordCount(), 0u) << "permanent tables get no records without the data flag";
    EXPECT_EQ(TableTexts(T(target.get(), "codes")), TableTexts(T(source.get(), "codes")));
    EXPECT_EQ(T(target.get(), "codes")->get_RecordCount(), 4u);

    // Constraints, compound index and the table's store.
    ASSERT_EQ(person->get_ConstraintCount(), T(source.get(), "person")->get_ConstraintCount());
    smart_ptr<I_Constraint> pk = person->get_Constraint(String("pk_person"));
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->get_Kind(), 0u);
    EXPECT_EQ(Utf8(pk->get_Field(1)->get_Name()), "id");
    EXPECT_EQ(pk->get_Field(1), static_cast<I_Field*>(F(person, "id"))) << "the key is on the target's own field";
    ASSERT_EQ(person->get_IndexCount(), 1u);
    EXPECT_EQ(Utf8(person->get_Index(1)->get_Name()), "ix_name_tone");
    ASSERT_EQ(person->get_Index(1)->get_FieldCount(), 2u);
    EXPECT_EQ(person->get_Index(1)->get_Field(1), static_cast<I_FieldEx*>(F(person, "name")));
    EXPECT_EQ(person->get_Index(1)->get_Field(2), static_cast<I_FieldEx*>(F(person, "tone")));
    EXPECT_TRUE(person->get_KeyValue(String("notes")));

    // Stored properties of the table and of a field.
    EXPECT_EQ(StoredValue(person->I_SchemaStorable_Impl::get_Properties(), "hint"), "people");
    EXPECT_EQ(StoredValue(F(person, "name")->get_SchemaProperties(), "label"), "Full name");

    // A calculated field stays calculated.
    EXPECT_TRUE(F(person, "twice")->get_IsMethod());
    EXPECT_EQ(Utf8(F(person, "twice")->get_MethodText()), "id");

    // Database-level objects.
    smart_ptr<I_Type> color = target->get_Type(String("Color"));
    ASSERT_TRUE(color);
    auto* colors = QueryInterfaceAs<I_Type_Enumerated>(color.get(), iid::I_Type_Enumerated);
    ASSERT_TRUE(colors);
    ASSERT_EQ(colors->get_IdentCount(), 3u);
    EXPECT_EQ(Utf8(colors->get_IdentAsString(3)), "blue");
    EXPECT_EQ(Utf8(colors->get_LocaleIdentAsString(String("de"), 2)), "gruen");
    smart_ptr<I_Sequence> sequence = target->get_Sequence(String("seq"));
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->get_Value(), 35);
    EXPECT_EQ(sequence->get_IncrementValue(), 5);
    EXPECT_EQ(sequence->get_MaxValue(), 1000);
    EXPECT_TRUE(target->get_IndexStyle(String("style1")));
    smart_ptr<I_View> view = target->get_View(String("v_person"));
    ASSERT_TRUE(view);
    EXPECT_EQ(Utf8(view->get_Text()), "SELECT * FROM person");
    smart_ptr<I_StoredProcedure> procedure = target->get_StoredProcedure(String("proc1"));
    ASSERT_TRUE(procedure);
    EXPECT_EQ(Utf8(procedure->get_Text()), "BEGIN END");
    EXPECT_TRUE(procedure->get_IsUDF());
    EXPECT_EQ(procedure->get_DeterministicLevel(), 3);
    EXPECT_EQ(procedure->get_UDFResultLength(), 20u);

    // The database store's pairs come over even without the data flag.
    smart_ptr<I_KeyValue> settings = t->get_KeyValue(String("settings"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->get_PairCount(), 2u);
    EXPECT_EQ(Utf8(settings->Get(String("theme"))->get_String()), "dark");
    EXPECT_EQ(settings->Get(String("size"))->get_Long(), 12);

    // Triggers, with their settings.
    ASSERT_EQ(target->get_TriggerCount(), 2u);
    smart_ptr<I_Trigger> onPerson = target->get_Trigger(String("trg_person"));
    ASSERT_TRUE(onPerson);
    EXPECT_EQ(onPerson->get_SubjectTable().get(), static_cast<I_Table*>(person));
    EXPECT_EQ(Utf8(onPerson->get_Text()), "SELECT 1");
    EXPECT_FALSE(onPerson->get_IsEnabled());
    EXPECT_TRUE(onPerson->get_ForEachRow());
    EXPECT_EQ(onPerson->get_ActionTime(), 1u);
    EXPECT_EQ(onPerson->get_Events(), 2u);
    smart_ptr<I_Trigger> onDb = target->get_Trigger(String("trg_db"));
    ASSERT_TRUE(onDb);
    EXPECT_EQ(onDb->get_SubjectKind(), kTriggerOnDatabase);
    EXPECT_EQ(Utf8(onDb->get_Text()), "SELECT 2");

    EXPECT_TRUE(target->get_IsOpen()) << "a target that was open stays open";
    EXPECT_TRUE(source->get_IsOpen());
    EXPECT_TRUE(t->DiagnoseToStream(nullptr, 4));
    target->Close();
    source->Close();
}

TEST(CloneDatabaseStructure, CreateTableAsSelectMakesCalculatedFieldsPlain) {
    test::ScratchFolder folder("zclone");
    smart_ptr<I_Database> db = NewDatabase(folder.path() + "/s.zdb");
    smart_ptr<I_Table> from = db->CreateTable(String("src"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(from, String("id"), kTypeLong, kFldIdentity, String());
    CreateNumericField(from, String("twice"), kTypeLong, kFldIndexed, String("id"));
    for (const bool dropMethods : {false, true}) {
        const std::string name = dropMethods ? "as_select" : "clone";
        smart_ptr<I_Table> to = db->CreateTable(String(name.c_str()), kTblPermanent, kStorage_Default, 0);
        CopyTableFields(from.get(), to.get(), dropMethods);
        Field_Imp* twice = F(AsTableOf(to), "twice");
        ASSERT_TRUE(twice) << name;
        EXPECT_EQ(twice->get_IsMethod(), !dropMethods) << name;
        EXPECT_EQ(twice->get_Properties()->get_Property(u"METHOD_TEXT") != nullptr, !dropMethods) << name;
        EXPECT_EQ(FlagsOf(twice) & 0x0002, 0x0002) << name << ": the other flags stay";
        EXPECT_TRUE(F(AsTableOf(to), "id")->get_Identity()) << name;
    }
    db->Close();
}

// The mend of the silent skip: a field the target table refuses stops the copy with its error.
TEST(CloneDatabaseStructure, AFieldThatCannotBeCopiedRaises) {
    test::ScratchFolder folder("zclone");
    smart_ptr<I_Database> db = NewDatabase(folder.path() + "/s.zdb");
    smart_ptr<I_Table> from = db->CreateTable(String("src"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(from, String("a"), kTypeLong, 0, String());
    CreateNumericField(from, String("b"), kTypeLong, 0, String());
    CreateNumericField(from, String("c"), kTypeLong, 0, String());
    smart_ptr<I_Table> to = db->CreateTable(String("dst"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(to, String("b"), kTypeLong, 0, String());
    EXPECT_NE(ErrorCodeOf([&] { CopyTableFields(from.get(), to.get(), false); }), 0u);
    EXPECT_FALSE(F(AsTableOf(to), "c")) << "nothing after the failing field";
    db->Close();
}

// The mend of the silent return: a target with a table is refused with its path, and nothing of
// the source reaches it.
TEST(CloneDatabaseStructure, ATargetWithTablesIsRefusedAndUnchanged) {
    test::ScratchFolder folder("zclone");
    smart_ptr<I_Database> source = NewDatabase(folder.path() + "/s.zdb");
    BuildSchema(source.get());
    const std::string targetPath = folder.path() + "/t.zdb";
    smart_ptr<I_Database> target = NewDatabase(targetPath);
    target->CreateTable(String("mine"), kTblPermanent, kStorage_Default, 0);
    target->Flush();
    try {
        source->CloneDB(target, true);
        ADD_FAILURE() << "the clone went ahead";
    } catch (xException& x) {
        EXPECT_EQ(x.get_ErrorCode(), ERR_DATABASE_ALREADY_EXISTS);
        EXPECT_NE(Utf8(x.get_ErrorString()).find(targetPath), std::string::npos) << Utf8(x.get_ErrorString());
    }
    EXPECT_EQ(target->get_TableCount(), 1u);
    EXPECT_EQ(Imp(target)->get_KeyValueCount(), 0u);
    EXPECT_EQ(target->get_SequenceCount(), 0u);
    EXPECT_EQ(target->get_ViewCount(), 0u);
    EXPECT_FALSE(target->get_Type(String("Color")));
    target->Close();
    source->Close();
}

// Settings the clone carries arrive; those it does not carry keep the target's defaults.
TEST(CloneDatabaseStructure, CarriedSettingsArriveOthersKeepTheirDefaults) {
    test::ScratchFolder folder("zclone");
    smart_ptr<I_Database> source = NewDatabase(folder.path() + "/s.zdb");
    Database_imp* s = Imp(source);
    smart_ptr<I_Database> fresh = NewDatabase(folder.path() + "/f.zdb");
    Database_imp* f = Imp(fresh);
    s->put_DateFormat(f->get_DateFormat() == 2 ? 1 : 2);
    s->put_DateSep(u'#');
    s->put_TimeSep(u'!');
    s->put_CenturyBound(static_cast<u16>(f->get_CenturyBound() + 7));
    s->put_KeyDelimiter(u'|');
    s->put_IdentsCaseSensitive(!f->get_IdentsCaseSensitive());
    source->put_SchemaVersion(static_cast<u16>(fresh->get_SchemaVersion() + 3));
    s->put_Century1(f->get_Century1() + 100);
    s->put_Century2(f->get_Century2() + 100);
    source->put_Journaled(false);
    u32 state = 0;
    SetQueryStatisticsMonitored(source.get(), true, state);
    ASSERT_TRUE(QueryStatisticsMonitored(source.get()));
    CreateNumericField(source->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0), String("n"), kTypeLong,
                       0, String());

    smart_ptr<I_Database> target = NewDatabase(folder.path() + "/t.zdb");
    source->CloneDB(target, false);
    Database_imp* t = Imp(target);

    struct Setting {
        const char* name;
        u64 got;
        u64 want;
    };
    const Setting carried[] = {
        {"DateFormat", t->get_DateFormat(), s->get_DateFormat()},
        {"DateSep", t->get_DateSep(), s->get_DateSep()},
        {"TimeSep", t->get_TimeSep(), s->get_TimeSep()},
        {"CenturyBound", t->get_CenturyBound(), s->get_CenturyBound()},
        {"KeyDelimiter", t->get_KeyDelimiter(), s->get_KeyDelimiter()},
        {"IdentsCaseSensitive", t->get_IdentsCaseSensitive(), s->get_IdentsCaseSensitive()},
        {"SchemaVersion", target->get_SchemaVersion(), source->get_SchemaVersion()},
        {"Century1 (default)", t->get_Century1(), f->get_Century1()},
        {"Century2 (default)", t->get_Century2(), f->get_Century2()},
        {"Journaled (default)", target->get_Journaled(), fresh->get_Journaled()},
        {"IsMonitored (default)", QueryStatisticsMonitored(target.get()), QueryStatisticsMonitored(fresh.get())},
    };
    for (const Setting& setting : carried) EXPECT_EQ(setting.got, setting.want) << setting.name;
    EXPECT_EQ(target->get_TableCount(), 1u) << "the monitoring table stays behind";
    target->Close();
    fresh->Close();
    source->Close();
}

// A clone to a location takes the source's storage encoding unless it is big-endian. The new
// database is seen through the database maker, as it was made.
TEST(CloneDatabaseStructure, ABigEndianEncodingIsNotCarriedToANewTarget) {
    static smart_ptr<I_Database> made;
    SetSqlDatabaseMaker([] {
        made = CreateDatabase(kStorage_Default, false);
        return made;
    });
    test::ScratchFolder folder("zclone");
    smart_ptr<I_Database> fresh = NewDatabase(folder.path() + "/fresh.zdb");
    const std::string byDefault = Utf8(Imp(fresh)->get_StorageEncoding());
    fresh->Close();
    const Pair cases[] = {{"UTF-32BE", byDefault}, {"UTF-16LE", "UTF-16LE"}, {"UTF-8", "UTF-8"},
                          {"ISO-8859-1", "ISO-8859-1"}};
    int n = 0;
    for (const Pair& c : cases) {
        const std::string base = folder.path() + "/e" + std::to_string(n++);
        smart_ptr<I_Database> source = NewDatabase(base + "s.zdb");
        Imp(source)->put_StorageEncoding(String(c.source.c_str()));
        ASSERT_EQ(Utf8(Imp(source)->get_StorageEncoding()), c.source);
        CreateVarCharField(source->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0), String("s"), 20, 0,
                           String());
        source->CloneDB(DiskAt(base + "t.zdb"), false);
        ASSERT_TRUE(made) << c.source;
        EXPECT_FALSE(made->get_IsOpen()) << "the new target is closed at the end";
        EXPECT_EQ(Utf8(Imp(made)->get_StorageEncoding()), c.target) << c.source;
        made = nullptr;
        source->Close();
    }
    SetSqlDatabaseMaker(nullptr);
}

// A closed source is opened for the clone and closed again; the new target opens with the table.
TEST(CloneDatabaseStructure, AClosedSourceIsOpenedAndClosedAgain) {
    test::ScratchFolder folder("zclone");
    smart_ptr<I_Database> source = NewDatabase(folder.path() + "/s.zdb");
    CreateVarCharField(source->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0), String("s"), 20, 0,
                       String());
    source->Close();
    source->CloneDB(DiskAt(folder.path() + "/t.zdb"), false);
    EXPECT_FALSE(source->get_IsOpen());
    smart_ptr<I_Database> target = DatabaseAt(folder.path() + "/t.zdb");
    target->Open();
    Table* t = T(target.get(), "t");
    ASSERT_TRUE(t);
    ASSERT_TRUE(F(t, "s"));
    EXPECT_EQ(F(t, "s")->get_Type(), static_cast<u32>(kTypeVarChar));
    target->Close();
}

// Full-text indexes go through the catalog: each entry's fields by their source ids, by name in
// the target; ids without a field are left out.
TEST(CloneDatabaseStructure, FullTextIndexesFollowTheCatalog) {
    struct Made {
        std::string table;
        std::vector<std::string> fields;
        std::string name;
        std::string options;
    };
    static std::vector<Made> made;
    made.clear();
    SetFullTextCatalogHooks(
        [](I_Table* table) {
            std::vector<FtsCatalogEntry> entries;
            if (table->get_Name() == "docs") {
                Table* own = dynamic_cast<Table*>(table);
                const u16 title = own->get_Field(String("title"))->get_ID();
                const u16 body = own->get_Field(String("body"))->get_ID();
                entries.push_back({String("fts_all"), {body, 999, title}, String("stem=en")});
            }
            return entries;
        },
        [](I_Table* table, const std::vector<I_Field*>& fields, const String& name, const String& options) {
            Made m{Utf8(table->get_Name()), {}, Utf8(name), Utf8(options)};
            for (I_Field* f : fields) m.fields.push_back(Utf8(f->get_Name()));
            made.push_back(m);
        });
    test::ScratchFolder folder("zclone");
    smart_ptr<I_Database> source = NewDatabase(folder.path() + "/s.zdb");
    smart_ptr<I_Table> docs = source->CreateTable(String("docs"), kTblPermanent, kStorage_Default, 0);
    CreateVarCharField(docs, String("title"), 40, 0, String());
    CreateVarCharField(docs, String("body"), 40, 0, String());
    smart_ptr<I_Database> target = NewDatabase(folder.path() + "/t.zdb");
    source->CloneDB(target, false);
    SetFullTextCatalogHooks(nullptr, nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].table, "docs");
    EXPECT_EQ(made[0].fields, (std::vector<std::string>{"body", "title"}));
    EXPECT_EQ(made[0].name, "fts_all");
    EXPECT_EQ(made[0].options, "stem=en");
    target->Close();
    source->Close();
}

}  // namespace brik::clonetest
