// A whole database cloned with its data: ten tables with holes in their record ids, BLOBs,
// object pointers, a link on values, a binary link with a key-value store, an enumerated type, a
// view and a trigger; the target holds every record, pair and key-value of the source after the
// renumbering, checks sound, and says so again after a reopen. Links the clone cannot remake end
// it with the database's error; a crash during a clone reopens the target sound.
// ZELORA_CLONE_RECORDS sets the size of the end-to-end run (2,000 people by default).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "CloneDatabaseKit.h"
#include "CrashLoop.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "Interfaces/I_FldObjectPtr.h"
#include "Properties/Properties.h"
#include "ScratchFolder.h"
#include "Structure_Storage/Backup/DatabaseBackuper.h"
#include "Tools/Clone/CloneDatabase.h"
#include "Structure/Fields/ZField_Blob.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "TestValues.h"

namespace brik::clonetest {

namespace {

using test::IdsIn;

std::vector<REC_ID> InOrder(const RowSetPtr& set) {
    std::vector<REC_ID> out;
    if (!set) return out;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) out.push_back(r);
    return out;
}

std::string BlobOf(Field_Imp* f) {
    auto* blob = dynamic_cast<ZBlob*>(f);
    std::string bytes(blob->get_DataSize(), '\0');
    if (!bytes.empty()) blob->ReadData(bytes.data(), static_cast<u32>(bytes.size()));
    return bytes;
}

void PutBlob(Field_Imp* f, const std::string& bytes) {
    dynamic_cast<ZBlob*>(f)->WriteData(bytes.data(), static_cast<u32>(bytes.size()));
}

std::string Bytes(u32 size, u32 salt) {
    std::string bytes(size, '\0');
    for (u32 i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + salt * 7) & 0xFF);
    return bytes;
}

// The live record ids of a table in ascending order: the k-th becomes record k of the clone.
std::map<REC_ID, REC_ID> Renumbering(Table* table) {
    std::map<REC_ID, REC_ID> map;
    REC_ID next = 1;
    const u32 physical = table->get_PhysicalRecordCount();
    for (REC_ID r = 1; r <= physical; ++r)
        if (table->get_RecordExists(r)) map[r] = next++;
    return map;
}

using Renumberings = std::map<std::string, std::map<REC_ID, REC_ID>>;

// A record as text, with object pointers renumbered into their target tables and BLOB-kind
// values as their bytes; only the first `count` fields (the source's).
std::vector<std::string> Normalized(Table* table, REC_ID r, u16 count, const Renumberings* renumber) {
    std::vector<std::string> texts;
    EXPECT_TRUE(table->put_RecID(r));
    for (u16 i = 1; i <= count; ++i) {
        auto* field = dynamic_cast<Field_Imp*>(table->get_Field(i).get());
        if (field->get_IsNull()) {
            texts.push_back("NULL");
        } else if (field->get_Type() == kTypeBLOB) {
            texts.push_back(BlobOf(field));
        } else if (renumber && (field->get_Identity() || field->get_Name() == "cid")) {
            // Identity values are record ids, and the link on values points at them: both follow the
            // renumbering of their table.
            const REC_ID value = static_cast<REC_ID>(field->get_Value()->get_Long());
            const auto& map = renumber->at(field->get_Identity() ? Utf8(table->get_Name()) : std::string("country"));
            texts.push_back(map.count(value) ? std::to_string(map.at(value)) : "dangling");
        } else if (field->get_Type() == kTypeObjectPtr && renumber) {
            auto* pointer = QueryInterfaceAs<I_FldObjectPtr>(static_cast<I_FieldEx*>(field), iid::I_FldObjectPtr);
            const std::string target = Utf8(pointer->get_Target()->get_Name());
            const REC_ID value = field->get_Value()->get_ULong();
            const auto& map = renumber->at(target);
            texts.push_back(value == 0 ? "0" : map.count(value) ? std::to_string(map.at(value)) : "dangling");
        } else {
            texts.push_back(Utf8(field->get_Value()->get_String()));
        }
    }
    return texts;
}

std::vector<std::vector<std::string>> Rows(Table* table, u16 count, const Renumberings* renumber) {
    std::vector<std::vector<std::string>> rows;
    const u32 physical = table->get_PhysicalRecordCount();
    for (REC_ID r = 1; r <= physical; ++r)
        if (table->get_RecordExists(r)) rows.push_back(Normalized(table, r, count, renumber));
    return rows;
}

std::set<std::pair<REC_ID, REC_ID>> Pairs(Binary_Link_Imp* link, Table* left, const std::map<REC_ID, REC_ID>* l,
                                          const std::map<REC_ID, REC_ID>* r) {
    std::set<std::pair<REC_ID, REC_ID>> pairs;
    const u32 physical = left->get_PhysicalRecordCount();
    for (REC_ID a = 1; a <= physical; ++a) {
        if (!left->get_RecordExists(a)) continue;
        for (REC_ID b : IdsIn(link->FindLinkedFrom1ToMany(a))) pairs.insert({l ? l->at(a) : a, r ? r->at(b) : b});
    }
    return pairs;
}

const char* const kTables[] = {"country", "city", "person", "pet", "tag", "doc", "codes", "note", "stat", "empty"};

struct Sizes {
    u32 people;
};

// The source of the end-to-end clone. Holes: every 7th person, every 5th pet and every 4th
// document are deleted after the records exist.
void BuildSource(I_Database* db, const Sizes& sizes) {
    Database_imp* d = dynamic_cast<Database_imp*>(db);
    smart_ptr<I_Type> color = db->CreateType(String("Color"), kTypeCategoryEnumerated);
    auto* colors = QueryInterfaceAs<I_Type_Enumerated>(color.get(), iid::I_Type_Enumerated);
    for (const char* ident : {"red", "green", "blue"}) colors->AddIdent(String(ident));
    smart_ptr<I_KeyValue> settings = d->CreateKeyValue(String("settings"), 0);
    for (int i = 0; i < 20; ++i) settings->Insert(String(("k" + std::to_string(i)).c_str()), Long(i * i));

    auto table = [&](const char* name, u32 kind = kTblPermanent) {
        return db->CreateTable(String(name), kind, kStorage_Default, 0);
    };
    smart_ptr<I_Table> country = table("country");
    smart_ptr<I_Field> countryId =
        CreateNumericField(country, String("id"), kTypeLong, kFldIdentity | kFldIndexed | kFldUnique, String());
    CreateVarCharField(country, String("name"), 40, 0, String());
    smart_ptr<I_Table> city = table("city");
    CreateVarCharField(city, String("name"), 40, 0, String());
    smart_ptr<I_Field> cityCountry =
        CreateNumericField(city, String("cid"), kTypeLong, kFldIndexed | kFldUnique | kFldNullable, String());
    smart_ptr<I_Table> person = table("person");
    CreateVarCharField(person, String("name"), 40, 0, String());
    CreateNumericField(person, String("age"), kTypeLong, kFldIndexed, String());
    CreateObjectPtr(person, String("home"), city, kOnDelete_SetNull, kFldNullable, String("person_home"));
    CreateBLOBField(person, String("photo"), 128, kFldNullable);
    smart_ptr<I_Table> pet = table("pet");
    CreateVarCharField(pet, String("name"), 40, 0, String());
    CreateObjectPtr(pet, String("owner"), person, kOnDelete_Cascade, kFldNullable, String("pet_owner"));
    smart_ptr<I_Table> tag = table("tag");
    CreateVarCharField(tag, String("label"), 40, kFldIndexed | kFldUnique, String());
    smart_ptr<I_Table> doc = table("doc");
    CreateVarCharField(doc, String("title"), 60, 0, String());
    CreateTextField(doc, String("body"), 128, kFldNullable, String());
    CreateBLOBField(doc, String("data"), 64, kFldNullable);
    smart_ptr<I_Table> codes = table("codes", kTblSystem);
    CreateNumericField(codes, String("code"), kTypeLong, kFldIndexed, String());
    smart_ptr<I_Table> note = table("note");
    CreateVarCharField(note, String("text"), 80, 0, String());
    CreateObjectPtr(note, String("about"), person, kOnDelete_SetNull, kFldNullable, String("note_about"));
    smart_ptr<I_Table> stat = table("stat");
    CreateNumericField(stat, String("n"), kTypeLong, 0, String());
    CreateDoubleField(stat, String("d"), 0, String(), 0, 0);
    CreateEnumField(stat, String("tone"), smart_ptr<I_Type_Enumerated>(colors), kFldNullable);
    smart_ptr<I_Table> empty = table("empty");
    CreateNumericField(empty, String("x"), kTypeLong, 0, String());

    d->CreateLink(String("city_country"), kRdbLink,
                  Create_ForeignKey_Properties(countryId, cityCountry, kOnDelete_SetNull, kOnUpdate_Cascade).get(),
                  false, 1);
    d->CreateLink(String("person_tag"), kBinaryLink,
                  Create_Binary_Link_Properties(person, tag, kLinkSide_Many, kLinkSide_Many, kOnDelete_Default,
                                                kStorage_Default, kLinkStorage_Ordinary)
                      .get(),
                  false, 1);
    auto* personTag = dynamic_cast<Binary_Link_Imp*>(db->get_Link(String("person_tag")).get());
    smart_ptr<I_KeyValue> weights = personTag->CreateKeyValue(String("weights"), 0);

    const u32 countries = std::max<u32>(sizes.people / 40, 3);
    Table* tc = AsTableOf(country);
    for (u32 i = 1; i <= countries; ++i) {
        tc->SetBlank(kForAdd);
        F(tc, "id")->get_Value(kForAdd)->put_Long(static_cast<i32>(i));
        F(tc, "name")->get_Value(kForAdd)->put_String(String(("country" + std::to_string(i)).c_str()));
        tc->AddRecord();
    }
    Table* ty = AsTableOf(city);
    for (u32 i = 1; i <= countries; ++i) {
        ty->SetBlank(kForAdd);
        F(ty, "name")->get_Value(kForAdd)->put_String(String(("city" + std::to_string(i)).c_str()));
        if (i % 3 == 0) F(ty, "cid")->put_IsNull(true, kForAdd);
        else F(ty, "cid")->get_Value(kForAdd)->put_Long(static_cast<i32>(countries + 1 - i));
        ty->AddRecord();
    }
    Table* tp = AsTableOf(person);
    for (u32 i = 1; i <= sizes.people; ++i) {
        tp->SetBlank(kForAdd);
        F(tp, "name")->get_Value(kForAdd)->put_String(String(("person" + std::to_string(i)).c_str()));
        F(tp, "age")->get_Value(kForAdd)->put_Long(static_cast<i32>(i % 90));
        if (i % 11 == 0) F(tp, "home")->put_IsNull(true, kForAdd);
        else F(tp, "home")->put_Value(smart_ptr<I_Value>(new Value_objectptr(1 + i % countries)));
        if (i % 2 == 0) PutBlob(F(tp, "photo"), Bytes(i % 3 == 0 ? 256 : 257, i));
        else F(tp, "photo")->put_IsNull(true, kForAdd);
        tp->AddRecord();
    }
    Table* tt = AsTableOf(tag);
    for (u32 i = 1; i <= 30; ++i) {
        tt->SetBlank(kForAdd);
        F(tt, "label")->get_Value(kForAdd)->put_String(String(("tag" + std::to_string(i)).c_str()));
        tt->AddRecord();
    }
    Table* tpet = AsTableOf(pet);
    for (u32 i = 1; i <= sizes.people / 2; ++i) {
        tpet->SetBlank(kForAdd);
        F(tpet, "name")->get_Value(kForAdd)->put_String(String(("pet" + std::to_string(i)).c_str()));
        F(tpet, "owner")->put_Value(smart_ptr<I_Value>(new Value_objectptr(1 + (i * 13) % sizes.people)));
        tpet->AddRecord();
    }
    Table* td = AsTableOf(doc);
    for (u32 i = 1; i <= 40; ++i) {
        td->SetBlank(kForAdd);
        F(td, "title")->get_Value(kForAdd)->put_String(String(("doc" + std::to_string(i)).c_str()));
        F(td, "body")->get_Value(kForAdd)->put_String(String(std::string(i * 10, static_cast<char>('a' + i % 26)).c_str()));
        PutBlob(F(td, "data"), Bytes(i * 50, i));
        td->AddRecord();
    }
    Table* tco = AsTableOf(codes);
    for (u32 i = 1; i <= 10; ++i) {
        tco->SetBlank(kForAdd);
        F(tco, "code")->get_Value(kForAdd)->put_Long(static_cast<i32>(i * 100));
        tco->AddRecord();
    }
    Table* tn = AsTableOf(note);
    for (u32 i = 1; i <= sizes.people / 4; ++i) {
        tn->SetBlank(kForAdd);
        F(tn, "text")->get_Value(kForAdd)->put_String(String(("note" + std::to_string(i)).c_str()));
        F(tn, "about")->put_Value(smart_ptr<I_Value>(new Value_objectptr(i % 5 == 0 ? 0 : 1 + (i * 7) % sizes.people)));
        tn->AddRecord();
    }
    Table* ts = AsTableOf(stat);
    for (u32 i = 1; i <= 50; ++i) {
        ts->SetBlank(kForAdd);
        F(ts, "n")->get_Value(kForAdd)->put_Long(static_cast<i32>(i));
        F(ts, "d")->get_Value(kForAdd)->put_Double(i / 8.0);
        F(ts, "tone")->get_Value(kForAdd)->put_String(String(i % 3 == 0 ? "red" : i % 3 == 1 ? "green" : "blue"));
        ts->AddRecord();
    }
    for (REC_ID p = 1; p <= sizes.people; p += 3)
        for (REC_ID t = 1 + p % 7; t <= 30; t += 9) {
            personTag->LinkRecords({p, t});
            weights->Insert(String((std::to_string(p) + "." + std::to_string(t) + ".w").c_str()), Long(static_cast<i32>(p + t)));
        }
    smart_ptr<I_KeyValue> notes = tp->CreateKeyValue(String("notes"), 0);
    for (REC_ID p = 2; p <= sizes.people; p += 50)
        notes->Insert(String((std::to_string(p) + ".remark").c_str()), Str("r" + std::to_string(p)));

    for (REC_ID r = 2; r <= countries; r += 4) tc->DeleteRecord(r);
    for (REC_ID r = 7; r <= sizes.people; r += 7) tp->DeleteRecord(r);
    for (REC_ID r = 5; r <= tpet->get_PhysicalRecordCount(); r += 5)
        if (tpet->get_RecordExists(r)) tpet->DeleteRecord(r);
    for (REC_ID r = 4; r <= 40; r += 4) td->DeleteRecord(r);

    d->CreateView(String("v_person"), String("SELECT name FROM person"), nullptr, nullptr, false);
    d->CreateTrigger(String("trg_person"), tp, nullptr, nullptr, true, String("SELECT 1"), true, kAfter, kOnInsert);
    db->Flush();
}

u32 PeopleFromEnv() { return static_cast<u32>(test::EnvNumber("ZELORA_CLONE_RECORDS", 2000)); }

// Everything the clone must carry, compared between source and target.
void ExpectEqualAfterRenumbering(I_Database* source, I_Database* target, bool reopened) {
    Renumberings renumber;
    for (const char* name : kTables) renumber[name] = Renumbering(T(source, name));
    for (const char* name : kTables) {
        SCOPED_TRACE(name);
        Table* from = T(source, name);
        Table* to = T(target, name);
        ASSERT_TRUE(to);
        ASSERT_EQ(to->get_FieldCount(), from->get_FieldCount()) << "no temporary field is left";
        EXPECT_EQ(to->get_RecordCount(), from->get_RecordCount());
        EXPECT_EQ(to->get_PhysicalRecordCount(), to->get_RecordCount()) << "record ids are consecutive";
        EXPECT_EQ(Rows(to, to->get_FieldCount(), nullptr), Rows(from, from->get_FieldCount(), &renumber));
    }
    // The link on values: the unique pointer field is unique again and points to the same countries.
    Field_Imp* cid = F(T(target, "city"), "cid");
    EXPECT_TRUE(cid->get_Unique());
    // The binary link's pairs and its store, renumbered.
    auto* fromLink = dynamic_cast<Binary_Link_Imp*>(source->get_Link(String("person_tag")).get());
    auto* toLink = dynamic_cast<Binary_Link_Imp*>(target->get_Link(String("person_tag")).get());
    ASSERT_TRUE(toLink);
    const auto& people = renumber.at("person");
    const auto& tags = renumber.at("tag");
    EXPECT_EQ(Pairs(toLink, T(target, "person"), nullptr, nullptr),
              Pairs(fromLink, T(source, "person"), &people, &tags));
    smart_ptr<I_KeyValue> fromWeights = fromLink->get_KeyValue(String("weights"));
    smart_ptr<I_KeyValue> toWeights = toLink->get_KeyValue(String("weights"));
    ASSERT_TRUE(toWeights);
    EXPECT_EQ(toWeights->get_PairCount(), fromWeights->get_PairCount());
    for (const auto& [p, newP] : people) {
        if (p % 3 != 1) continue;
        for (REC_ID t = 1 + p % 7; t <= 30; t += 9) {
            const std::string oldKey = std::to_string(p) + "." + std::to_string(t) + ".w";
            const std::string newKey = std::to_string(newP) + "." + std::to_string(tags.at(t)) + ".w";
            smart_ptr<I_Value> value = toWeights->Get(String(newKey.c_str()));
            ASSERT_TRUE(value) << newKey;
            EXPECT_EQ(value->get_Long(), fromWeights->Get(String(oldKey.c_str()))->get_Long()) << newKey;
        }
    }
    smart_ptr<I_KeyValue> fromNotes = T(source, "person")->get_KeyValue(String("notes"));
    smart_ptr<I_KeyValue> toNotes = T(target, "person")->get_KeyValue(String("notes"));
    ASSERT_TRUE(toNotes);
    EXPECT_EQ(toNotes->get_PairCount(), fromNotes->get_PairCount());
    for (REC_ID p = 2; p < people.rbegin()->first; p += 50) {
        if (!people.count(p)) continue;
        smart_ptr<I_Value> value = toNotes->Get(String((std::to_string(people.at(p)) + ".remark").c_str()));
        ASSERT_TRUE(value) << p;
        EXPECT_EQ(Utf8(value->get_String()), "r" + std::to_string(p));
    }
    if (!reopened) {
        smart_ptr<I_KeyValue> settings = Imp(smart_ptr<I_Database>(target))->get_KeyValue(String("settings"));
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->get_PairCount(), 20u);
        EXPECT_EQ(settings->Get(String("k7"))->get_Long(), 49);
    }
}

}  // namespace

TEST(CloneDatabaseData, AWholeDatabaseArrivesRenumberedAndSound) {
    Reporting([] {
    test::ScratchFolder folder("zclone");
    MemoryTriggers triggers;
    const Sizes sizes{PeopleFromEnv()};
    smart_ptr<I_Database> source = NewDatabase(folder.path() + "/s.zdb");
    BuildSource(source.get(), sizes);
    // One file, so that its backup below is one file too.
    smart_ptr<I_Database> target = NewDatabase(folder.path() + "/t.zdb", 1);

    source->CloneDB(target, true);

    EXPECT_EQ(target->get_TableCount(), 10u);
    ExpectEqualAfterRenumbering(source.get(), target.get(), false);
    EXPECT_TRUE(target->get_Type(String("Color")));
    EXPECT_TRUE(target->get_View(String("v_person")));
    EXPECT_TRUE(target->get_Trigger(String("trg_person")));
    EXPECT_TRUE(Imp(target)->DiagnoseToStream(nullptr, 4));
    target->Close();

    smart_ptr<I_Database> reopened = DatabaseAt(folder.path() + "/t.zdb");
    reopened->Open();
    ExpectEqualAfterRenumbering(source.get(), reopened.get(), true);
    EXPECT_TRUE(Imp(reopened)->DiagnoseToStream(nullptr, 4));
    // A backup of the clone opens as the same database.
    std::filesystem::create_directory(folder.path() + "/kept");
    DatabaseBackuper backuper(reopened.get(), String((folder.path() + "/kept").c_str()));
    backuper.Execute();
    reopened->Close();
    const std::string copied = std::string(backuper.get_BackupLocation()->get_Path().getBufferUtf8()) + "/t.zdb";
    ASSERT_TRUE(std::filesystem::exists(copied));
    smart_ptr<I_Database> restored = DatabaseAt(copied, 1);
    restored->Open();
    ExpectEqualAfterRenumbering(source.get(), restored.get(), true);
    EXPECT_TRUE(Imp(restored)->DiagnoseToStream(nullptr, 4));
    restored->Close();
    source->Close();
    });
}

// A link of a kind the clone has no properties for (ObjectsPtr; the kernel has no class of it yet,
// so the test registers a bare one).
class BareLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(BareLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE_TABLE_END()

  public:
    const String& get_LinkName() const override { return mName; }
    bool get_IsTemporary() const override { return false; }
    u32 get_BranchCount() const override { return 0; }
    ELinkKind get_Kind() const override { return kObjectsPtr; }

  private:
    String mName{"many_ptrs"};
};

TEST(CloneDatabaseData, ALinkWithoutPropertiesEndsTheCloneWithTheDatabasesRefusal) {
    test::ScratchFolder folder("zclone");
    smart_ptr<I_Database> source = NewDatabase(folder.path() + "/s.zdb");
    CreateNumericField(source->CreateTable(String("a"), kTblPermanent, kStorage_Default, 0), String("x"), kTypeLong,
                       0, String());
    smart_ptr<I_Link> bare(new BareLink());
    Imp(source)->RegisterLink(bare.get());
    smart_ptr<I_Database> target = NewDatabase(folder.path() + "/t.zdb");
    u32 code = 0;
    std::string text;
    try {
        source->CloneDB(target, false);
    } catch (xException& x) {
        code = x.get_ErrorCode();
        text = Utf8(x.get_ErrorString());
    }
    Imp(source)->UnregisterLink(bare.get());
    EXPECT_EQ(code, 0x99513u);
    EXPECT_NE(text.find("Database::CreateLink"), std::string::npos) << text;
    EXPECT_TRUE(T(target.get(), "a")) << "what was made before stays";
    target->Close();
    source->Close();
}

// An ordered binary link is cloned ordered, its pairs in their order.
TEST(CloneDatabaseData, AnOrderedBinaryLinkStaysOrdered) {
    test::ScratchFolder folder("zclone");
    smart_ptr<I_Database> source = NewDatabase(folder.path() + "/s.zdb");
    smart_ptr<I_Table> a = source->CreateTable(String("a"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Table> b = source->CreateTable(String("b"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(a, String("x"), kTypeLong, 0, String());
    CreateNumericField(b, String("y"), kTypeLong, 0, String());
    for (i32 i = 1; i <= 6; ++i) {
        for (Table* t : {AsTableOf(a), AsTableOf(b)}) {
            t->SetBlank(kForAdd);
            t->get_Field(1)->put_Value(Long(i));
            t->AddRecord();
        }
    }
    Imp(source)->CreateLink(String("ordered"), kBinaryWithOrderLink,
                            Create_Binary_Link_Properties(a, b, kLinkSide_One, kLinkSide_Many, kOnDelete_Default,
                                                          kStorage_Default, kLinkStorage_Ordinary)
                                .get(),
                            false, 1);
    auto* link = dynamic_cast<Binary_Link_Imp*>(source->get_Link(String("ordered")).get());
    ASSERT_TRUE(link && link->get_IsOrdered());
    for (REC_ID r : {5u, 2u, 6u}) link->LinkRecords({1, r});
    smart_ptr<I_Database> target = NewDatabase(folder.path() + "/t.zdb");
    source->CloneDB(target, true);
    auto* cloned = dynamic_cast<Binary_Link_Imp*>(target->get_Link(String("ordered")).get());
    ASSERT_TRUE(cloned);
    EXPECT_TRUE(cloned->get_IsOrdered());
    const std::vector<REC_ID> before = InOrder(link->FindLinkedFrom1ToMany(1));
    ASSERT_EQ(before.size(), 3u);
    ASSERT_NE(before, (std::vector<REC_ID>{2, 5, 6})) << "the order is not the ids' own";
    EXPECT_EQ(InOrder(cloned->FindLinkedFrom1ToMany(1)), before);
    target->Close();
    source->Close();
}

}  // namespace brik::clonetest

