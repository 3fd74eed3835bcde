// The typed fields end to end on a database storage with its rollback journal: a table of String
// (UTF-8), VarChar, FixedBinary, VarBinary, nullable Boolean, Date, DateTime, Float and Enum8
// fields (String, VarChar, Date, Float and Enum8 indexed) written through the record buffer and read
// back after a reopen; and power cuts at seeded points that reopen to exactly a flushed state with
// every field's self-check, index included, clean.
// ZELORA_TABLE_RECORDS sets the record count (50,000 in optimised builds, 5,000 in debug ones).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "Interfaces/I_Type.h"
#include "JournaledTable.h"
#include "Properties/Properties.h"
#include "ScratchFolder.h"
#include "Sets/RowSet.h"
#include "Streams/Streams.h"
#include "Structure/Fields/ZField_Approx.h"
#include "Structure/Fields/ZField_Binary.h"
#include "Structure/Fields/ZField_Boolean.h"
#include "Structure/Fields/ZField_VarChar.h"

namespace brik::test {
namespace typedfields {

// The enumeration the Enum8 field is made over (the database's types are stand-ins here).
class Colours : public I_Type_Enumerated {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Colours)
    BRIK_INTERFACE(I_Type_Enumerated, ::brik::iid::I_Type_Enumerated)
    BRIK_INTERFACE_TABLE_END()
  public:
    u16 get_MaxIdentCount() const override { return 255; }
    void put_MaxIdentCount(u16) override {}
    u16 get_IdentCount() const override { return 3; }
    String get_IdentAsString(u16 n) const override {
        static const char* names[] = {"", "red", "green", "blue"};
        return n <= 3 ? String(names[n]) : String();
    }
    u16 get_IdentAsLong(const String& ident) const override {
        for (u16 n = 1; n <= 3; ++n)
            if (get_IdentAsString(n) == ident) return n;
        return 0;
    }
    void AddIdent(const String&) override {}
};

struct Row {
    bool sNull = false;
    std::string s;  // UTF-8, at most 30 bytes
    bool vNull = false;
    std::u16string v;
    std::string fb;
    std::string vb;
    u8 b = 0;  // 0 false, 1 true, 2 NULL
    i32 date = 0;
    i64 stamp = 0;
    float f = 0;
    u8 e = 1;
    bool operator==(const Row& o) const {
        return sNull == o.sNull && (sNull || s == o.s) && vNull == o.vNull && (vNull || v == o.v) && fb == o.fb &&
               vb == o.vb && b == o.b && date == o.date && stamp == o.stamp && f == o.f && e == o.e;
    }
};
using Rows = std::map<REC_ID, Row>;

// Which columns of two rows differ, for the failure messages.
std::string Differences(const Row& a, const Row& b) {
    std::string out;
    if (a.sNull != b.sNull || (!a.sNull && a.s != b.s)) out += " s(" + a.s + "|" + b.s + ")";
    if (a.vNull != b.vNull || (!a.vNull && a.v != b.v)) out += " v";
    if (a.fb != b.fb) out += " fb";
    if (a.vb != b.vb) out += " vb";
    if (a.b != b.b) out += " b";
    if (a.date != b.date) out += " date";
    if (a.stamp != b.stamp) out += " stamp";
    if (a.f != b.f) out += " f";
    if (a.e != b.e) out += " e";
    return out;
}

Row MakeRow(std::mt19937_64& rng) {
    auto below = [&](u32 n) { return static_cast<u32>(rng() % n); };
    Row row;
    row.sNull = below(5) == 0;
    static const char* words[] = {"ёж", "abc", "кот", "zelora", "ü", "field", "день"};
    while (!row.sNull) {
        const std::string w = words[below(7)];
        if (row.s.size() + w.size() > 30) break;
        row.s += w;
        if (below(3) == 0) break;
    }
    row.vNull = below(6) == 0;
    if (!row.vNull) {
        const u32 n = below(501);
        for (u32 i = 0; i < n; ++i) row.v.push_back(static_cast<char16_t>(below(4) == 0 ? 0x0430 + below(32) : 'a' + below(26)));
    }
    row.fb.resize(below(17));
    for (char& c : row.fb) c = static_cast<char>(below(256));
    row.vb.resize(below(301));
    for (char& c : row.vb) c = static_cast<char>(below(256));
    row.b = static_cast<u8>(below(3));
    row.date = static_cast<i32>(((1900 + below(200)) << 9) | ((1 + below(12)) << 5) | (1 + below(28)));
    const u32 time = (below(24) << 27) | (below(60) << 21) | (below(60) << 15) | below(1000);
    row.stamp = (i64(row.date) << 32) | time;
    row.f = static_cast<float>(static_cast<i32>(below(2000000)) - 1000000) / 8.0f;
    row.e = static_cast<u8>(1 + below(3));
    return row;
}

void PutBytes(I_Value* value, const std::string& bytes) {
    const u32 n = std::min<u32>(static_cast<u32>(bytes.size()), value->get_Allocated());
    if (n) std::memcpy(const_cast<char*>(value->begin()), bytes.data(), n);
    value->put_ByteLength(n);
    value->put_IsNull(false);
}

class TypedDatabase : public JournaledTable {
  public:
    explicit TypedDatabase(std::string path) : JournaledTable(std::move(path), "typed", 22) {}

    // The indexes come once the table's files are there, as every open makes the fields again.
    void Create(bool foreign) override {
        JournaledTable::Create(foreign);
        MakeIndexes();
    }
    void Open() override {
        JournaledTable::Open();
        if (File()) MakeIndexes();
    }
    void MakeIndexes() {
        for (const u16 i : {u16(1), u16(2), u16(6), u16(8), u16(9)}) F(i).SetIndexedFlag(true);
    }

    void PutRow(const Row& row, EValueAccess access) {
        if (row.sNull) F(1).put_IsNull(true, access);
        else F(1).get_Value(access)->put_String(String(row.s.c_str()));
        if (row.vNull) F(2).put_IsNull(true, access);
        else F(2).get_Value(access)->put_String(row.v.data(), row.v.data() + row.v.size());
        PutBytes(F(3).get_Value(access).get(), row.fb);
        PutBytes(F(4).get_Value(access).get(), row.vb);
        if (row.b == 2) F(5).put_IsNull(true, access);
        else F(5).get_Value(access)->put_Boolean(row.b == 1);
        F(6).get_Value(access)->put_Long(row.date);
        F(7).get_Value(access)->put_LLong(row.stamp);
        F(8).get_Value(access)->put_Float(row.f);
        F(9).get_Value(access)->put_Byte(row.e);
    }
    // Through the table's record operations, which keep the indexes in step.
    REC_ID Add(const Row& row) {
        T().SetBlank(kForAdd);
        PutRow(row, kForAdd);
        return T().AddRecord();
    }
    void Change(REC_ID r, const Row& row) {
        ASSERT_TRUE(T().put_RecID(r));
        PutRow(row, kForUpdate);
        T().UpdateRecord(0);
    }
    void Delete(REC_ID r) { T().DeleteRecord(r); }
    Rows ReadAll() {
        Rows rows;
        for (bool more = T().FirstRecord(); more; more = T().NextRecord()) {
            Row row;
            row.sNull = F(1).get_IsNull();
            if (!row.sNull) row.s = Utf8(F(1).get_Value()->get_String());
            row.vNull = F(2).get_IsNull();
            if (!row.vNull) {
                String text = F(2).get_Value()->get_String();
                row.v.assign(text.c_str() ? text.c_str() : u"", static_cast<size_t>(text.length()));
            }
            I_Value* fb = F(3).get_ValuePtr();
            row.fb.assign(fb->begin(), fb->get_ByteLength());
            I_Value* vb = F(4).get_ValuePtr();
            row.vb.assign(vb->begin(), vb->get_ByteLength());
            row.b = F(5).get_IsNull() ? 2 : F(5).get_Value()->get_Boolean() ? 1 : 0;
            row.date = F(6).get_Value()->get_Long();
            row.stamp = F(7).get_Value()->get_LLong();
            row.f = F(8).get_Value()->get_Float();
            row.e = F(9).get_Value()->get_Byte();
            rows[T().get_RecID()] = row;
        }
        return rows;
    }
    // The self-checks of the fields that keep files of their own.
    bool DiagnoseFields(std::string* report) {
        String text;
        smart_ptr<String_Stream> stream(new String_Stream(&text));
        bool ok = dynamic_cast<ZVarChar&>(F(2)).Diagnose(stream.get(), 4);
        // The indexed fields without files of their own: their index.
        for (const u16 i : {u16(1), u16(6), u16(8), u16(9)}) ok = F(i).DiagnoseIndex(stream.get(), 4) && ok;
        ok = dynamic_cast<ZFixedBinary&>(F(3)).Diagnose(stream.get(), 4) && ok;
        ok = dynamic_cast<ZVarBinary&>(F(4)).Diagnose(stream.get(), 4) && ok;
        ok = T().get_TableStorage()->Diagnose(nullptr) && ok;
        if (report) *report = Utf8(text);
        return ok;
    }
    // Whether each record is found through the indexes by its own date, float and enum values (at
    // most limit records are asked).
    bool IndexesFindEveryRecord(u32 limit, std::string* missing) {
        u32 asked = 0;
        for (bool more = T().FirstRecord(); more && asked < limit; more = T().NextRecord(), ++asked) {
            const REC_ID r = T().get_RecID();
            for (const u16 i : {u16(6), u16(8), u16(9)}) {
                smart_ptr<I_Value> value = F(i).get_Value()->Clone(true);
                smart_ptr<I_RowSet> found = F(i).FindValue(value, nullptr, 0);
                if (!found || !found->Include(r)) {
                    *missing = "record " + std::to_string(r) + " by field " + std::to_string(i);
                    return false;
                }
            }
        }
        return true;
    }

  private:
    void MakeFields(Table& table) override {
        auto number = [](const char16_t* name, i32 v) {
            smart_ptr<PropertyContainer> props(new PropertyContainer());
            props->Add(smart_ptr<I_Property>(new PropertyLong(name, v)));
            return smart_ptr<I_PropertyContainer>(props.get());
        };
                smart_ptr<I_Field> s = table.CreateField(String("s"), kTypeString, kFldNullable, number(u"maxlen", 30));
        dynamic_cast<ZString*>(s.get())->put_StorageEncoding("UTF-8");
        table.CreateField(String("v"), kTypeVarChar, kFldNullable, number(u"maxlen", 500));
        table.CreateField(String("fb"), kTypeFixedBinary, 0, number(u"maxLen", 16));
        table.CreateField(String("vb"), kTypeVarBinary, 0, number(u"maxLen", 300));
        table.CreateField(String("b"), kTypeBoolean, kFldNullable, nullptr);
        table.CreateField(String("d"), kTypeDate, 0, nullptr);
        table.CreateField(String("dt"), kTypeDateTime, 0, nullptr);
        smart_ptr<PropertyContainer> approx(new PropertyContainer());
        approx->Add(smart_ptr<I_Property>(new Prop_Precision(10)));
        approx->Add(smart_ptr<I_Property>(new Prop_Scale(2)));
        table.CreateField(String("f"), kTypeFloat, 0, smart_ptr<I_PropertyContainer>(approx.get()));
        smart_ptr<PropertyContainer> colours(new PropertyContainer());
        colours->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Type_Enumerated>(new Colours()))));
        table.CreateField(String("e"), kTypeEnum8, 0, smart_ptr<I_PropertyContainer>(colours.get()));
    }
};

TEST(TypedFieldsEndToEnd, WrittenThroughTheBufferReadBackAfterReopen) {
    const u32 n = RecordCountFromEnv("ZELORA_TABLE_RECORDS", 50000, 5000);
    ScratchFolder folder("ztypedfields");
    const std::string path = folder.path() + "/typed.zdb";
    std::mt19937_64 rng(42);
    Rows model;
    {
        TypedDatabase db(path);
        db.Create(false);
        for (u32 i = 1; i <= n; ++i) {
            const Row row = MakeRow(rng);
            ASSERT_EQ(db.Add(row), i);
            model[i] = row;
        }
        for (REC_ID r = 5; r <= n; r += 97) {
            const Row row = MakeRow(rng);
            db.Change(r, row);
            model[r] = row;
        }
        for (REC_ID r = 7; r <= n; r += 11) {
            db.Delete(r);
            model.erase(r);
        }
        db.Flush();
        db.Close();
    }
    TypedDatabase db(path);
    db.Open();
    ASSERT_TRUE(db.File());
    std::string report;
    EXPECT_TRUE(db.DiagnoseFields(&report)) << report;
    EXPECT_TRUE(db.IndexesFindEveryRecord(2000, &report)) << report;
    const Rows seen = db.ReadAll();
    ASSERT_EQ(seen.size(), model.size());
    for (const auto& [r, row] : model) {
        auto it = seen.find(r);
        ASSERT_NE(it, seen.end()) << r;
        ASSERT_TRUE(it->second == row) << "record " << r << ":" << Differences(it->second, row);
    }
    db.Close();
}

class TypedWorkload : public TableEditWorkload<TypedWorkload, Rows> {
  public:
    TypedWorkload(u64 seed, TypedDatabase& db) : TableEditWorkload(seed, 300), mDb(db) {}

  private:
    friend TableEditWorkload;

    void Insert() {
        const Row row = MakeRow(mRng);
        mModel[mDb.Add(row)] = row;
    }
    void RemoveRecord(REC_ID r) { mDb.Delete(r); }
    void Change(REC_ID r) {
        const Row row = MakeRow(mRng);
        mDb.Change(r, row);
        mModel[r] = row;
    }
    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    TypedDatabase& mDb;
};

void RunTypedCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<TypedDatabase, TypedWorkload>(disk, folder, {seed, 11, seed % 2 == 0, 20, "typed.zdb"});
    SCOPED_TRACE(crash.where);
    TypedDatabase db(folder + "/typed.zdb");
    if (!ReopenAfterCrash(db)) return;
    std::string report;
    EXPECT_TRUE(db.DiagnoseFields(&report)) << report;
    EXPECT_TRUE(db.IndexesFindEveryRecord(300, &report)) << report;
    const Rows seen = db.ReadAll();
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened table holds " << seen.size() << " records, not one of the flushed states";
    db.Close();
}

TEST(TypedFieldsCrash, EveryCrashReopensToAFlushedState) {
    RunSeeds("ztypedcrash", 8, [](const std::string& folder, u64 seed) { RunTypedCrash(folder, seed); });
}

}  // namespace typedfields
}  // namespace brik::test
