// The data side of a clone between two databases whose identical schema the test makes: records
// renumbered, pointers rewritten through the temporary fields, BLOB bytes, binary link pairs and
// key-values following their records, losses counted, switches back after a failure.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "CloneDataKit.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Properties/Properties.h"
#include "Tools/Clone/CloneData.h"
#include "Tools/Clone/TmpFields.h"
#include "Structure/Fields/ZField_Blob.h"
#include "Structure/KeyValues/I_KeyValueEx.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Structure/Links/LinkOnValues/Link_On_Values_N.h"
#include "Interfaces/I_Constraint.h"
#include "Interfaces/I_FldStorage.h"
#include "Localization/I_Localizable.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::clonetest {
namespace {

constexpr u32 kNull = 0xFFFFFFFFu;

// T(v ULong, b BLOB, c compressed BLOB), P(n ULong, p -> T), S system (x ULong).
void MakeBasicSchema(const smart_ptr<I_Database>& db) {
    Table* t = MakeTable(db, "T");
    MakeField(t, "v", kTypeULong);
    MakeField(t, "b", kTypeBLOB, 0x0001);
    MakeField(t, "c", kTypeBLOB, 0x0011);
    Table* p = MakeTable(db, "P");
    MakeField(p, "n", kTypeULong);
    CreateObjectPtr(db->get_Table(String("P")), String("p"), db->get_Table(String("T")), kOnDelete_SetNull, 0x0001,
                    String("P_T"));
    Table* s = MakeTable(db, "S", kTblSystem);
    MakeField(s, "x", kTypeULong);
}

Table* T(const smart_ptr<I_Database>& db, const char* name) { return AsTable(db->get_Table(String(name))); }

// What the structure copy does for an object pointer when data are copied.
void PrepareObjectPtr(const smart_ptr<I_Database>& target, const char* table, const char* field) {
    Field_Imp* pointer = FieldOf(T(target, table), field);
    smart_ptr<I_FieldEx> tmp = CreateTmpFieldsForObjectPtr(smart_ptr<I_FieldEx>(pointer));
    ASSERT_TRUE(tmp);
    pointer->put_UserPointer(tmp.get());
}

std::string BlobAt(Table* table, REC_ID r, const char* name, bool* isNull) {
    EXPECT_TRUE(table->put_RecID(r));
    auto* blob = dynamic_cast<ZBlob*>(FieldOf(table, name));
    *isNull = blob->get_IsNull();
    std::string bytes(blob->get_DataSize(), '\0');
    if (!bytes.empty()) blob->ReadData(bytes.data(), static_cast<u32>(bytes.size()));
    return bytes;
}

std::string Pattern(size_t size, u32 seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 251);
    return bytes;
}

class CloneDataTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (smart_ptr<I_Database>* db : {&target, &source})
            if (*db && (*db)->get_IsOpen()) (*db)->Close();
    }
    void MakeBoth(void (*schema)(const smart_ptr<I_Database>&), const char* sourceEncoding = nullptr,
                  const char* targetEncoding = nullptr) {
        source = NewDatabase(folder, "source.zdb", sourceEncoding);
        target = NewDatabase(folder, "target.zdb", targetEncoding);
        schema(source);
        schema(target);
    }

    test::ScratchFolder folder{"zclonedata"};
    smart_ptr<I_Database> source;
    smart_ptr<I_Database> target;
    CloneLosses losses;
};

TEST_F(CloneDataTest, HolesGiveConsecutiveIdsAndPointersFollowTheirRecords) {
    MakeBoth(MakeBasicSchema);
    Table* st = T(source, "T");
    for (u32 v : {10u, 20u, 30u, 40u, 50u, 60u}) AddULongs(st, {"v"}, {v});
    st->DeleteRecord(2);
    st->DeleteRecord(4);
    Table* sp = T(source, "P");
    // Source ids of T: 1, 3, 5, 6 -> 1, 2, 3, 4.
    struct Row {
        u32 n;
        u32 pointer;
        u32 expected;
    } rows[] = {{1, 5, 3}, {2, 1, 1}, {3, 0, 0}, {4, 6, 4}, {5, 3, 2}, {6, kNull, kNull}};
    for (const Row& row : rows) AddULongs(sp, {"n", "p"}, {row.n, row.pointer});
    sp->DeleteRecord(2);
    PrepareObjectPtr(target, "P", "p");

    CopyCloneData(source.get(), target.get(), true, losses);

    EXPECT_EQ(losses.skipped, 0u);
    Table* tt = T(target, "T");
    ASSERT_EQ(RecordIDs(tt), (std::vector<REC_ID>{1, 2, 3, 4}));
    const u32 values[] = {10, 30, 50, 60};
    for (REC_ID r = 1; r <= 4; ++r) EXPECT_EQ(ULongAt(tt, r, "v"), values[r - 1]) << r;
    Table* tp = T(target, "P");
    ASSERT_EQ(RecordIDs(tp), (std::vector<REC_ID>{1, 2, 3, 4, 5}));
    REC_ID r = 0;
    for (const Row& row : rows) {
        if (row.n == 2) continue;
        ++r;
        EXPECT_EQ(ULongAt(tp, r, "n"), row.n);
        EXPECT_EQ(ULongAt(tp, r, "p"), row.expected) << "source pointer " << row.pointer;
    }
    // The temporary fields are gone; the pointer field's companion with them.
    EXPECT_EQ(FieldNames(tt), FieldNames(st));
    EXPECT_EQ(FieldNames(tp), FieldNames(sp));
    // The pointer is a working link again: deleting a target record clears its pointers.
    tt->DeleteRecord(3);
    EXPECT_EQ(ULongAt(tp, 1, "p"), kNull);
}

TEST_F(CloneDataTest, WithoutCopyDataSystemTablesOnlyAndDatabaseStoresAlways) {
    MakeBoth(MakeBasicSchema);
    Table* ss = T(source, "S");
    for (u32 x : {7u, 8u, 9u}) AddULongs(ss, {"x"}, {x});
    ss->DeleteRecord(1);
    AddULongs(T(source, "T"), {"v"}, {1});
    smart_ptr<I_KeyValue> settings = Imp(source)->CreateKeyValue(String("settings"), 0u);
    settings->Insert(String("a"), smart_ptr<I_Value>(new Value_ulong(1)));
    settings->Insert(String("b"), nullptr);
    Imp(target)->CreateKeyValue(String("settings"), 0u);

    CopyCloneData(source.get(), target.get(), false, losses);
    CopyDatabaseKeyValueContents(source.get(), target.get(), losses);

    EXPECT_EQ(losses.skipped, 0u);
    Table* ts = T(target, "S");
    ASSERT_EQ(RecordIDs(ts), (std::vector<REC_ID>{1, 2}));
    EXPECT_EQ(ULongAt(ts, 1, "x"), 8u);
    EXPECT_EQ(ULongAt(ts, 2, "x"), 9u);
    EXPECT_EQ(T(target, "T")->get_RecordCount(), 0u);
    smart_ptr<I_KeyValue> copied = Imp(target)->get_KeyValue(String("settings"));
    EXPECT_EQ(copied->get_PairCount(), 2u);
    smart_ptr<I_Value> a = copied->Get(String("a"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->get_ULong(), 1u);
    smart_ptr<I_Value> b = copied->Get(String("b"));
    EXPECT_TRUE(!b || b->get_IsNull());
}

TEST_F(CloneDataTest, BlobValuesCopyWholeCompressedOrNot) {
    MakeBoth(MakeBasicSchema);
    // Around the fixed 256-byte buffer, empty, NULL, and values of several segments.
    const std::vector<long> sizes = {-1, 0, 1, 255, 256, 257, 4000, 70000};
    Table* st = T(source, "T");
    for (size_t i = 0; i < sizes.size(); ++i) {
        st->SetBlank(kForAdd);
        FieldOf(st, "v")->get_Value(kForAdd)->put_ULong(static_cast<u32>(i));
        for (const char* name : {"b", "c"}) {
            auto* blob = dynamic_cast<ZBlob*>(FieldOf(st, name));
            if (sizes[i] < 0) {
                blob->put_IsNull(true, kForAdd);
                continue;
            }
            const std::string bytes = Pattern(static_cast<size_t>(sizes[i]), static_cast<u32>(i));
            blob->WriteData(bytes.data(), static_cast<u32>(bytes.size()));
        }
        st->AddRecord();
    }
    st->DeleteRecord(1);

    CopyCloneData(source.get(), target.get(), true, losses);

    EXPECT_EQ(losses.skipped, 0u);
    Table* tt = T(target, "T");
    ASSERT_EQ(tt->get_RecordCount(), sizes.size() - 1);
    for (REC_ID r = 1; r <= tt->get_RecordCount(); ++r) {
        const size_t i = ULongAt(tt, r, "v");
        ASSERT_EQ(i, r) << "records in the source's order";
        for (const char* name : {"b", "c"}) {
            bool isNull = false;
            const std::string bytes = BlobAt(tt, r, name, &isNull);
            EXPECT_EQ(bytes, Pattern(static_cast<size_t>(sizes[i]), static_cast<u32>(i))) << name << " size " << sizes[i];
        }
        // Bulk mode is off again: a new value written through the field is stored as usual.
    }
    auto* blob = dynamic_cast<ZBlob*>(FieldOf(tt, "b"));
    EXPECT_FALSE(blob->get_RawCopyMode());
    // A compressed source chain stays compressed in the target (moved as stored).
    Table* st2 = T(source, "T");
    ASSERT_TRUE(st2->put_RecID(8));
    auto* sourceC = dynamic_cast<ZBlob*>(FieldOf(st2, "c"));
    ASSERT_TRUE(tt->put_RecID(7));
    auto* targetC = dynamic_cast<ZBlob*>(FieldOf(tt, "c"));
    EXPECT_EQ(targetC->get_StoredDataSize(), sourceC->get_StoredDataSize());
    EXPECT_LT(targetC->get_StoredDataSize(), 70000u);
}

// Databases of different storage encodings copy by navigation and values: texts arrive as they were,
// and the temporary key field takes each record's id from the source's current record.
void MakeTextSchema(const smart_ptr<I_Database>& db) {
    Table* t = MakeTable(db, "T");
    MakeField(t, "v", kTypeULong);
    MakeField(t, "txt", kTypeText, 0x0001);
    MakeTable(db, "R");
    CreateObjectPtr(db->get_Table(String("R")), String("p"), db->get_Table(String("T")), kOnDelete_SetNull, 0x0001,
                    String("R_T"));
}

TEST_F(CloneDataTest, DifferentEncodingsCopyByNavigation) {
    MakeBoth(MakeTextSchema, "UTF-8", "UTF-16");
    ASSERT_NE(Text(dynamic_cast<I_Localizable*>(Imp(source))->get_StorageEncoding()),
              Text(dynamic_cast<I_Localizable*>(Imp(target))->get_StorageEncoding()));
    Table* st = T(source, "T");
    const char* texts[] = {"plain", "", "na\xc3\xafve caf\xc3\xa9 \xe2\x82\xac", "x"};
    for (u32 i = 0; i < 4; ++i) {
        st->SetBlank(kForAdd);
        FieldOf(st, "v")->get_Value(kForAdd)->put_ULong(i);
        FieldOf(st, "txt")->get_Value(kForAdd)->put_String(String(texts[i]));
        st->AddRecord();
    }
    st->DeleteRecord(1);
    // Navigation fills the temporary key field from the current record: pointers follow too.
    Table* sr = T(source, "R");
    for (u32 p : {4u, 2u, 0u}) AddULongs(sr, {"p"}, {p});
    PrepareObjectPtr(target, "R", "p");

    CopyCloneData(source.get(), target.get(), true, losses);

    EXPECT_EQ(losses.skipped, 0u);
    Table* tt = T(target, "T");
    ASSERT_EQ(RecordIDs(tt), (std::vector<REC_ID>{1, 2, 3}));
    for (REC_ID r = 1; r <= 3; ++r) {
        ASSERT_TRUE(tt->put_RecID(r));
        EXPECT_EQ(Text(FieldOf(tt, "txt")->get_Value()->get_String()), texts[r]);
    }
    Table* tr = T(target, "R");
    const u32 pointers[] = {3, 1, 0};
    for (REC_ID r = 1; r <= 3; ++r) EXPECT_EQ(ULongAt(tr, r, "p"), pointers[r - 1]) << r;
    EXPECT_EQ(FieldNames(tr), FieldNames(sr));
}

TEST_F(CloneDataTest, TextOfAnotherFieldEncodingIsStoredAgain) {
    MakeBoth(MakeTextSchema);
    // One database encoding (the fast path), but the source field keeps its text in UTF-8.
    Table* st = T(source, "T");
    dynamic_cast<I_Localizable*>(FieldOf(st, "txt"))->put_StorageEncoding("UTF-8");
    Table* tt = T(target, "T");
    ASSERT_NE(Text(dynamic_cast<I_Localizable*>(FieldOf(st, "txt"))->get_StorageEncoding()),
              Text(dynamic_cast<I_Localizable*>(FieldOf(tt, "txt"))->get_StorageEncoding()));
    const char* texts[] = {"caf\xc3\xa9", "plain words", ""};
    for (const char* text : texts) {
        st->SetBlank(kForAdd);
        FieldOf(st, "txt")->get_Value(kForAdd)->put_String(String(text));
        st->AddRecord();
    }

    CopyCloneData(source.get(), target.get(), true, losses);

    EXPECT_EQ(losses.skipped, 0u);
    ASSERT_EQ(tt->get_RecordCount(), 3u);
    for (REC_ID r = 1; r <= 3; ++r) {
        ASSERT_TRUE(tt->put_RecID(r));
        EXPECT_EQ(Text(FieldOf(tt, "txt")->get_Value()->get_String()), texts[r - 1]);
    }
}

// The three kinds of field that keep their text in a storage encoding.
constexpr const char* kTextKinds[] = {"s", "vc", "tx"};

void MakeTextKindsSchema(const smart_ptr<I_Database>& db) {
    MakeTable(db, "W");
    smart_ptr<I_Table> w = db->get_Table(String("W"));
    CreateStringField(w, String("s"), 40, kFldNullable, String());
    CreateVarCharField(w, String("vc"), 40, kFldNullable, String());
    CreateTextField(w, String("tx"), 512, kFldNullable, String());
}

// One record with the text (null: NULL) in every text kind.
REC_ID AddTexts(Table* table, const char* text) {
    table->SetBlank(kForAdd);
    for (const char* name : kTextKinds) {
        if (text) FieldOf(table, name)->get_Value(kForAdd)->put_String(String(text));
        else FieldOf(table, name)->put_IsNull(true, kForAdd);
    }
    return table->AddRecord();
}

std::string TextAt(Table* table, REC_ID r, const char* name) {
    if (!table->put_RecID(r)) return "<no record>";
    Field_Imp* f = FieldOf(table, name);
    return f->get_IsNull() ? "NULL" : Text(f->get_Value()->get_String());
}

// Text the target's storage encoding cannot hold is stored as any write stores it (with the
// encoding's substitutes) and counted as one lost value per value; the record is copied. Text the
// encoding can hold, and any text into an encoding of every character, is no loss.
TEST_F(CloneDataTest, TextTheTargetEncodingCannotHoldIsALostValue) {
    struct Case {
        const char* label;
        const char* sourceEncoding;       // the databases' (null: UTF-16)
        const char* targetEncoding;
        const char* targetFieldEncoding;  // the target fields' own, or null
        std::vector<const char*> texts;   // null: NULL
        REC_ID lossy;                     // the record whose text does not fit, or 0
    };
    const Case cases[] = {
        {"UTF-16 into ISO-8859-1, Latin-1 only", nullptr, "ISO-8859-1", nullptr,
         {"caf\xc3\xa9", "", nullptr, "na\xc3\xafve \xc3\xbf\xc2\xa0\x1a"}, 0},
        {"UTF-16 into ISO-8859-1, O with macron", nullptr, "ISO-8859-1", nullptr,
         {"caf\xc3\xa9", "\xc5\x8csaka", "plain"}, 2},
        {"UTF-16 into windows-1252: the euro sign fits, O with macron not", nullptr, "windows-1252", nullptr,
         {"\xe2\x82\xac 5", "\xe2\x82\xac \xc5\x8c"}, 2},
        {"UTF-8 into UTF-16", "UTF-8", nullptr, nullptr,
         {"\xc5\x8csaka", "\xe2\x82\xac", "\xe4\xb8\xad\xe6\x96\x87", "\xf0\x9f\x98\x80", nullptr}, 0},
        {"one database encoding, target fields in ISO-8859-1", nullptr, nullptr, "ISO-8859-1",
         {"ok", "\xe4\xb8\xad"}, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string suffix = std::to_string(++n);
        smart_ptr<I_Database> from = NewDatabase(folder, ("tfrom" + suffix + ".zdb").c_str(), c.sourceEncoding);
        smart_ptr<I_Database> into = NewDatabase(folder, ("tinto" + suffix + ".zdb").c_str(), c.targetEncoding);
        MakeTextKindsSchema(from);
        MakeTextKindsSchema(into);
        Table* st = T(from, "W");
        Table* tt = T(into, "W");
        if (c.targetFieldEncoding)
            for (const char* name : kTextKinds)
                dynamic_cast<I_Localizable*>(FieldOf(tt, name))->put_StorageEncoding(c.targetFieldEncoding);
        for (const char* text : c.texts) AddTexts(st, text);
        CloneLosses lost;
        std::vector<std::string> entries;
        {
            WarningsCapture capture;
            CopyCloneData(from.get(), into.get(), true, lost);
            entries = capture.Entries();
        }

        const u64 expected = c.lossy ? std::size(kTextKinds) : 0;
        EXPECT_EQ(lost.skipped, expected);
        EXPECT_EQ(tt->get_RecordCount(), c.texts.size()) << "every record is copied";
        for (REC_ID r = 1; r <= c.texts.size(); ++r) {
            const char* text = c.texts[r - 1];
            for (const char* name : kTextKinds) {
                if (r != c.lossy) {
                    EXPECT_EQ(TextAt(tt, r, name), text ? text : "NULL") << name << " " << r;
                    continue;
                }
                EXPECT_NE(TextAt(tt, r, name), text) << name;
            }
        }
        EXPECT_EQ(entries.size(), expected);
        for (size_t i = 0; i < entries.size() && i < std::size(kTextKinds); ++i) {
            EXPECT_NE(entries[i].find("Exception caught during cloning"), std::string::npos) << entries[i];
            const std::string where =
                std::string("W.") + kTextKinds[i] + ". RecID " + std::to_string(c.lossy) + ". Invalid character set.";
            EXPECT_NE(entries[i].find(where), std::string::npos) << entries[i];
        }
        if (c.lossy) {
            // The lost value is kept as an ordinary write of the same text stores it.
            const REC_ID plain = AddTexts(tt, c.texts[c.lossy - 1]);
            for (const char* name : kTextKinds) EXPECT_EQ(TextAt(tt, c.lossy, name), TextAt(tt, plain, name)) << name;
        }
        into->Close();
        from->Close();
    }
}

TEST_F(CloneDataTest, TemporaryFieldsLeaveEveryTableAndNoCompanionIsLeftBehind) {
    MakeBoth(MakeBasicSchema);
    // P has records, the T they could point into has none: T still carries a key field to drop.
    AddULongs(T(source, "P"), {"n", "p"}, {1, 0});
    PrepareObjectPtr(target, "P", "p");
    Field_Imp* pointer = FieldOf(T(target, "P"), "p");
    ASSERT_NE(pointer->get_UserPointer(), nullptr);

    CopyCloneData(source.get(), target.get(), true, losses);

    EXPECT_EQ(FieldNames(T(target, "T")), FieldNames(T(source, "T")));
    EXPECT_EQ(FieldNames(T(target, "P")), FieldNames(T(source, "P")));
    EXPECT_EQ(pointer->get_UserPointer(), nullptr);
    EXPECT_EQ(ULongAt(T(target, "P"), 1, "p"), 0u);
}

TEST_F(CloneDataTest, WithoutCopyDataTemporaryFieldsLeaveThePermanentTables) {
    MakeBoth(MakeBasicSchema);
    AddULongs(T(source, "T"), {"v"}, {1});
    GetOrCreateTmpKeyField(target->get_Table(String("T")));

    CopyCloneData(source.get(), target.get(), false, losses);

    EXPECT_EQ(FieldNames(T(target, "T")), FieldNames(T(source, "T")));
    EXPECT_EQ(T(target, "T")->get_RecordCount(), 0u);
}

// K(id key), C(kid unique pointer) with a link on values from kid to id. The structure copy rewrites
// such pointers for identity keys, whose value is the record id. Identity fields compute their value
// through the method compiler, which the kernel alone lacks: the key here is a unique field written
// with the record id, which is what an identity key holds.
void MakeValueLinkSchema(const smart_ptr<I_Database>& db) {
    Table* k = MakeTable(db, "K");
    Field_Imp* id = MakeField(k, "id", kTypeULong, 0x0006);
    MakeField(k, "w", kTypeULong);
    Table* c = MakeTable(db, "C");
    Field_Imp* kid = MakeField(c, "kid", kTypeULong, 0x0001 | 0x0002 | 0x0004);
    MakeField(c, "w", kTypeULong);
    MakeLink(db, "C_K", kRdbLink,
             Create_ForeignKey_Properties(smart_ptr<I_Field>(id), smart_ptr<I_Field>(kid), kOnDelete_SetNull,
                                          kOnUpdate_SetNull));
}

TEST_F(CloneDataTest, UniquePointerOfAValueLinkWithIdentityKeyIsUniqueAgain) {
    MakeBoth(MakeValueLinkSchema);
    Table* sk = T(source, "K");
    for (u32 w : {100u, 200u, 300u, 400u}) AddULongs(sk, {"id", "w"}, {w / 100, w});
    sk->DeleteRecord(2);
    Table* sc = T(source, "C");
    // Children of K 3, 1 and 4, and one without parent.
    for (auto [kid, w] : std::vector<std::pair<u32, u32>>{{3, 1}, {1, 2}, {kNull, 3}, {4, 4}})
        AddULongs(sc, {"kid", "w"}, {kid, w});
    ASSERT_EQ(ULongAt(sk, 3, "id"), 3u);
    // The structure copy for a link on values with an identity key.
    Table* tk = T(target, "K");
    Table* tc = T(target, "C");
    Field_Imp* kid = FieldOf(tc, "kid");
    smart_ptr<I_FieldEx> key = GetOrCreateTmpKeyField(smart_ptr<I_Table>(tk));
    smart_ptr<I_FieldEx> tmp = CreateTmpPtrField(smart_ptr<I_FieldEx>(kid), key);
    kid->put_UserPointer(tmp.get());
    ASSERT_FALSE(kid->get_Unique());

    CopyCloneData(source.get(), target.get(), true, losses);

    EXPECT_EQ(losses.skipped, 0u);
    ASSERT_EQ(RecordIDs(tk), (std::vector<REC_ID>{1, 2, 3}));
    const u32 ws[] = {100, 300, 400};
    for (REC_ID r = 1; r <= 3; ++r) EXPECT_EQ(ULongAt(tk, r, "w"), ws[r - 1]);
    // Source parents 3, 1, none, 4 are now the records 2, 1, none, 3.
    const u32 expected[] = {2, 1, kNull, 3};
    ASSERT_EQ(tc->get_RecordCount(), 4u);
    for (REC_ID r = 1; r <= 4; ++r) EXPECT_EQ(ULongAt(tc, r, "kid"), expected[r - 1]) << r;
    EXPECT_TRUE(kid->get_Unique());
    EXPECT_EQ(FieldNames(tc), FieldNames(sc));
    EXPECT_EQ(FieldNames(tk), FieldNames(sk));
    // The reference check is back on: a pointer to a missing key is refused again.
    auto* link = dynamic_cast<Link_On_Values*>(target->get_Link(String("C_K")).get());
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->get_Integrity());
    u32 code = 0;
    try {
        AddULongs(tc, {"kid", "w"}, {77, 5});
    } catch (xException& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x81521u);
    // A second child of one parent is refused: the pointer is unique in force, not only flagged.
    code = 0;
    try {
        AddULongs(tc, {"kid", "w"}, {2, 6});
    } catch (xException& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_NE(code, 0u);
}

// K(a, b) and C(pa, pb) with a link on values over both pairs.
void MakeCompoundLinkSchema(const smart_ptr<I_Database>& db) {
    Table* k = MakeTable(db, "K");
    Field_Imp* a = MakeField(k, "a", kTypeULong, 0x0006);
    Field_Imp* b = MakeField(k, "b", kTypeULong, 0x0006);
    Table* c = MakeTable(db, "C");
    Field_Imp* pa = MakeField(c, "pa", kTypeULong, 0x0003);
    Field_Imp* pb = MakeField(c, "pb", kTypeULong, 0x0003);
    smart_ptr<FieldArray> keys(new FieldArray());
    smart_ptr<FieldArray> ptrs(new FieldArray());
    keys->AddItem(smart_ptr<I_Field>(a));
    keys->AddItem(smart_ptr<I_Field>(b));
    ptrs->AddItem(smart_ptr<I_Field>(pa));
    ptrs->AddItem(smart_ptr<I_Field>(pb));
    MakeLink(db, "C_K", kRdbLink, Create_ForeignKey_Properties(keys, ptrs, kOnDelete_SetNull, kOnUpdate_SetNull));
}

TEST_F(CloneDataTest, CompoundValueLinksLetTheirRecordsThrough) {
    MakeBoth(MakeCompoundLinkSchema);
    auto* sourceLink = dynamic_cast<Link_On_Values_N*>(source->get_Link(String("C_K")).get());
    auto* targetLink = dynamic_cast<Link_On_Values_N*>(target->get_Link(String("C_K")).get());
    ASSERT_TRUE(sourceLink && targetLink);
    for (auto [a, b] : std::vector<std::pair<u32, u32>>{{1, 10}, {2, 20}}) AddULongs(T(source, "K"), {"a", "b"}, {a, b});
    for (auto [a, b] : std::vector<std::pair<u32, u32>>{{2, 20}, {1, 10}}) AddULongs(T(source, "C"), {"pa", "pb"}, {a, b});
    // The copy takes the data as they are: a child the source kept without its key as well.
    u32 refused = 0;
    try {
        AddULongs(T(source, "C"), {"pa", "pb"}, {3, 30});
    } catch (xException& e) {
        refused = e.get_ErrorCode();
    }
    ASSERT_NE(refused, 0u) << "the link checks its pointers";
    sourceLink->put_Integrity(false);
    AddULongs(T(source, "C"), {"pa", "pb"}, {3, 30});
    sourceLink->put_Integrity(true);

    CopyCloneData(source.get(), target.get(), true, losses);

    EXPECT_EQ(losses.skipped, 0u);
    Table* tc = T(target, "C");
    ASSERT_EQ(tc->get_RecordCount(), 3u);
    EXPECT_EQ(ULongAt(tc, 2, "pb"), 10u);
    EXPECT_TRUE(targetLink->get_Integrity());
}

// A(x), B(y), a many-to-many link AB with a store "notes"; A has a store "tags".
void MakeBinaryLinkSchema(const smart_ptr<I_Database>& db) {
    Table* a = MakeTable(db, "A");
    MakeField(a, "x", kTypeULong);
    Table* b = MakeTable(db, "B");
    MakeField(b, "y", kTypeULong);
    smart_ptr<I_Link> link =
        MakeLink(db, "AB", kBinaryLink,
                 Create_Binary_Link_Properties(db->get_Table(String("A")), db->get_Table(String("B")),
                                               kLinkSide_Many, kLinkSide_Many, kOnDelete_SetNull, kStorage_Default,
                                               kLinkStorage_Ordinary));
    dynamic_cast<Binary_Link_Imp*>(link.get())->CreateKeyValue(String("notes"), 0);
    a->CreateKeyValue(String("tags"), 0);
}

// A record-keyed store's key: the record parts, then the name.
smart_ptr<I_Value> Key(I_KeyValue* store, std::vector<u32> records, const char* name) {
    smart_ptr<I_Value> key = store->MakeNewKeyByStructure();
    auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
    u16 i = 1;
    for (u32 r : records) compound->get_SubValue(i++)->put_ULong(r);
    I_Value* part = compound->get_SubValue(i);
    part->put_Allocated(static_cast<u32>(2 * std::strlen(name) + 2));
    part->put_String(String(name));
    return key;
}

smart_ptr<I_Value> Str(const char* text) {
    smart_ptr<I_Value> v(new Value_string(0, nullptr, BinaryCompare));
    v->put_Allocated(static_cast<u32>(2 * std::strlen(text) + 2));
    v->put_String(String(text));
    return v;
}

std::string GetText(I_KeyValue* store, const smart_ptr<I_Value>& key) {
    smart_ptr<I_Value> v = store->Get(key);
    return v ? Text(v->get_String()) : std::string("<none>");
}

TEST_F(CloneDataTest, BinaryLinkPairsAndRecordKeyedStoresFollowTheRenumbering) {
    MakeBoth(MakeBinaryLinkSchema);
    Table* sa = T(source, "A");
    Table* sb = T(source, "B");
    for (u32 x : {1u, 2u, 3u, 4u}) AddULongs(sa, {"x"}, {x});
    for (u32 y : {1u, 2u, 3u}) AddULongs(sb, {"y"}, {y});
    auto* link = dynamic_cast<Binary_Link_Imp*>(source->get_Link(String("AB")).get());
    for (auto [l, r] : std::vector<std::pair<REC_ID, REC_ID>>{{1, 1}, {2, 1}, {2, 3}, {4, 3}, {3, 2}})
        link->LinkRecords(LinkedPair{l, r});
    sa->DeleteRecord(1);
    sb->DeleteRecord(2);
    smart_ptr<I_KeyValue> notes = link->get_KeyValue(String("notes"));
    notes->Insert(Key(notes.get(), {2, 3}, "w"), Str("two-three"));
    notes->Insert(Key(notes.get(), {4, 3}, "w"), Str("four-three"));
    smart_ptr<I_KeyValue> tags = sa->get_KeyValue(String("tags"));
    tags->Insert(Key(tags.get(), {3}, "t"), Str("three"));
    tags->Insert(Key(tags.get(), {4}, "t"), Str("four"));
    // What the structure copy makes for a binary link when data are copied.
    GetOrCreateTmpKeyField(target->get_Table(String("A")));
    GetOrCreateTmpKeyField(target->get_Table(String("B")));

    CopyCloneData(source.get(), target.get(), true, losses);

    EXPECT_EQ(losses.skipped, 0u);
    Table* ta = T(target, "A");
    Table* tb = T(target, "B");
    // A: 2, 3, 4 -> 1, 2, 3; B: 1, 3 -> 1, 2.
    ASSERT_EQ(RecordIDs(ta), (std::vector<REC_ID>{1, 2, 3}));
    ASSERT_EQ(RecordIDs(tb), (std::vector<REC_ID>{1, 2}));
    auto* copied = dynamic_cast<Binary_Link_Imp*>(target->get_Link(String("AB")).get());
    EXPECT_EQ(copied->get_Count(), 3u);
    for (auto [l, r] : std::vector<std::pair<REC_ID, REC_ID>>{{1, 1}, {1, 2}, {3, 2}})
        EXPECT_TRUE(copied->get_IsLinked(LinkedPair{l, r})) << l << "," << r;
    smart_ptr<I_KeyValue> copiedNotes = copied->get_KeyValue(String("notes"));
    EXPECT_EQ(copiedNotes->get_PairCount(), 2u);
    EXPECT_EQ(GetText(copiedNotes.get(), Key(copiedNotes.get(), {1, 2}, "w")), "two-three");
    EXPECT_EQ(GetText(copiedNotes.get(), Key(copiedNotes.get(), {3, 2}, "w")), "four-three");
    smart_ptr<I_KeyValue> copiedTags = ta->get_KeyValue(String("tags"));
    EXPECT_EQ(copiedTags->get_PairCount(), 2u);
    EXPECT_EQ(GetText(copiedTags.get(), Key(copiedTags.get(), {2}, "t")), "three");
    EXPECT_EQ(GetText(copiedTags.get(), Key(copiedTags.get(), {3}, "t")), "four");
    EXPECT_EQ(FieldNames(ta), FieldNames(sa));
    EXPECT_EQ(FieldNames(tb), FieldNames(sb));
}

// A value that the target refuses loses that record alone: counted, and logged only with warnings
// on. (A unique field that its source lacks: the structure copy never makes one, a test may.)
void MakeStrictSchema(const smart_ptr<I_Database>& db, bool strict) {
    Table* t = MakeTable(db, "T");
    MakeField(t, "v", kTypeULong, strict ? 0x0006 : 0x0000);
}

TEST_F(CloneDataTest, ALostRecordIsCountedAndLoggedOnlyWithWarningsOn) {
    struct Case {
        unsigned short mode;
        bool logged;
    } cases[] = {{0, false}, {kLogToList, true}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string suffix = std::to_string(++n);
        smart_ptr<I_Database> from = NewDatabase(folder, ("from" + suffix + ".zdb").c_str());
        smart_ptr<I_Database> into = NewDatabase(folder, ("into" + suffix + ".zdb").c_str());
        MakeStrictSchema(from, false);
        MakeStrictSchema(into, true);
        Table* st = T(from, "T");
        for (u32 v : {1u, 1u, 3u}) AddULongs(st, {"v"}, {v});
        CloneLosses lost;
        std::vector<std::string> entries;
        {
            WarningsCapture capture(c.mode);
            CopyCloneData(from.get(), into.get(), true, lost);
            entries = capture.Entries();
        }
        EXPECT_EQ(lost.skipped, 1u) << c.mode;
        Table* tt = T(into, "T");
        ASSERT_EQ(RecordIDs(tt), (std::vector<REC_ID>{1, 2}));
        EXPECT_EQ(ULongAt(tt, 2, "v"), 3u);
        if (c.logged) {
            // The index logs its own warning first.
            std::vector<std::string> ours;
            for (const std::string& e : entries)
                if (e.find("during cloning") != std::string::npos) ours.push_back(e);
            ASSERT_EQ(ours.size(), 1u);
            EXPECT_NE(ours[0].find("Exception caught during cloning "), std::string::npos) << ours[0];
            EXPECT_NE(ours[0].find("T. RecID 2. Unique index"), std::string::npos) << ours[0];
        } else {
            EXPECT_TRUE(entries.empty());
        }
        into->Close();
        from->Close();
    }
}

// A value that cannot be copied loses that value alone: the record is still copied.
TEST_F(CloneDataTest, ALostValueIsCountedAndTheRecordKept) {
    source = NewDatabase(folder, "source.zdb");
    target = NewDatabase(folder, "target.zdb");
    for (const smart_ptr<I_Database>& db : {source, target}) MakeField(MakeTable(db, "T"), "v", kTypeULong);
    MakeField(T(source, "T"), "w", kTypeULong);
    // The target's column has stored bytes the source's has not.
    MakeField(T(target, "T"), "w", kTypeBLOB, 0x0001);
    for (u32 v : {5u, 6u}) AddULongs(T(source, "T"), {"v", "w"}, {v, v});
    std::vector<std::string> entries;
    {
        WarningsCapture capture;
        CopyCloneData(source.get(), target.get(), true, losses);
        entries = capture.Entries();
    }
    EXPECT_EQ(losses.skipped, 2u);
    Table* tt = T(target, "T");
    ASSERT_EQ(RecordIDs(tt), (std::vector<REC_ID>{1, 2}));
    EXPECT_EQ(ULongAt(tt, 2, "v"), 6u);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].find("Exception caught during cloning"), std::string::npos) << entries[0];
    EXPECT_NE(entries[0].find("T.w. RecID 1. "), std::string::npos) << entries[0];
    EXPECT_NE(entries[1].find("T.w. RecID 2. "), std::string::npos) << entries[1];
}

TEST_F(CloneDataTest, SwitchesAreBackAfterAFailedPass) {
    MakeBoth(MakeValueLinkSchema);
    // A BLOB field and a unique key beside the link, to see every switch.
    for (const smart_ptr<I_Database>& db : {source, target}) {
        MakeField(T(db, "K"), "b", kTypeBLOB, 0x0001);
        MakeField(T(db, "K"), "u", kTypeULong)->put_Unique(true);
    }
    Table* sk = T(source, "K");
    for (u32 w : {1u, 2u}) AddULongs(sk, {"id", "w", "u"}, {w, w, w});
    Table* tk = T(target, "K");
    smart_ptr<I_FieldEx> key = GetOrCreateTmpKeyField(smart_ptr<I_Table>(tk));
    // The temporary key field cannot be dropped: the pass fails after its records.
    tk->CreateIndex(String("blocker"), {key.get(), FieldOf(tk, "w")}, false);
    auto* keeper = QueryInterfaceAs<I_Constrainable>(static_cast<I_Table*>(tk), iid::I_Constrainable);
    auto enabledKeys = [&] {
        u32 on = 0;
        for (u16 i = 1; i <= keeper->get_ConstraintCount(); ++i)
            if (smart_ptr<I_Constraint> ct = keeper->get_Constraint(i); ct->get_Kind() <= 1 && ct->get_IsEnabled()) ++on;
        return on;
    };
    const u32 keysBefore = enabledKeys();
    ASSERT_GT(keysBefore, 0u);

    u32 code = 0;
    try {
        CopyCloneData(source.get(), target.get(), true, losses);
    } catch (xException& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x83508u);
    EXPECT_EQ(tk->get_RecordCount(), 2u);
    auto* link = dynamic_cast<Link_On_Values*>(target->get_Link(String("C_K")).get());
    EXPECT_TRUE(link->get_Integrity());
    EXPECT_EQ(enabledKeys(), keysBefore);
    EXPECT_FALSE(dynamic_cast<ZBlob*>(FieldOf(tk, "b"))->get_RawCopyMode());
    EXPECT_TRUE(tk->get_IndexChanges());
}

TEST_F(CloneDataTest, KeyValuePairsCopyInTheStoresOrder) {
    source = NewDatabase(folder, "source.zdb");
    target = NewDatabase(folder, "target.zdb");
    smart_ptr<I_KeyValue> from = Imp(source)->CreateKeyValue(String("s"), 0u);
    smart_ptr<I_KeyValue> into = Imp(target)->CreateKeyValue(String("s"), 0u);
    std::map<std::string, std::string> model;
    for (int i = 0; i < 300; ++i) {
        const std::string k = "k" + std::to_string(i * 37 % 300);
        model[k] = std::string(static_cast<size_t>(i % 50 + 1), static_cast<char>('a' + i % 26));
        from->Insert(String(k.c_str()), Str(model[k].c_str()));
    }
    // A key the target already holds is a loss, not an overwrite.
    into->Insert(String("k5"), Str("kept"));

    CopyKeyValuePairs(from.get(), into.get(), losses);

    EXPECT_EQ(losses.skipped, 1u);
    EXPECT_EQ(into->get_PairCount(), 300u);
    for (const auto& [k, v] : model)
        EXPECT_EQ(Text(into->Get(String(k.c_str()))->get_String()), k == "k5" ? "kept" : v) << k;
}

}  // namespace
}  // namespace brik::clonetest
