// The BLOB family end to end on a database storage with its rollback journal: a table of a
// compressed BLOB, a UTF-8 Text, a JSON, a Picture, a JSONB, an Array(Long, 20) and a compressed
// Variant field written through the record
// buffer and read back after a reopen; and power cuts at seeded points (during writes, compaction
// and switching compression) that reopen to exactly a flushed state, every field's self-check
// clean and no orphan chain once compacted.
// ZELORA_BLOB_RECORDS sets the record count of the end-to-end run (2,000 in optimised builds,
// 300 in debug ones); three values of 1 MiB come besides.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "JournaledTable.h"
#include "ScratchFolder.h"
#include "Streams/Streams.h"
#include "Properties/Properties.h"
#include "Structure/Fields/ZField_BinaryEx.h"
#include "Structure/Fields/ZField_Picture.h"
#include "Structure/Fields/ZField_Text.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace blobfields {

struct Row {
    bool blobNull = false;
    std::string blob;
    bool textNull = false;
    std::string text;  // UTF-8
    std::string json;
    std::string pic;
    std::string jb;
    std::vector<i32> items;  // 20 Long items
    std::string var;         // the variant's VarBinary bytes
    bool operator==(const Row& o) const {
        return blobNull == o.blobNull && blob == o.blob && textNull == o.textNull && text == o.text &&
               json == o.json && pic == o.pic && jb == o.jb && items == o.items && var == o.var;
    }
};
using Rows = std::map<REC_ID, Row>;

std::string Differences(const Row& a, const Row& b) {
    std::string out;
    if (a.blobNull != b.blobNull || a.blob != b.blob) out += " blob";
    if (a.textNull != b.textNull || a.text != b.text) out += " text";
    if (a.json != b.json) out += " json";
    if (a.pic != b.pic) out += " pic";
    if (a.jb != b.jb) out += " jb";
    if (a.items != b.items) out += " items";
    if (a.var != b.var) out += " var";
    return out;
}

// Mostly short values, now and then a long one.
std::string Bytes(std::mt19937_64& rng, bool text) {
    auto below = [&](u32 n) { return static_cast<u32>(rng() % n); };
    const u32 n = below(25) == 0 ? 20000 + below(40000) : below(2500);
    std::string s(n, 'a');
    const u32 alphabet = text ? 26 : 256;
    u32 run = 0;
    char c = 'a';
    for (char& ch : s) {
        if (run == 0) {
            c = static_cast<char>(text ? 'a' + below(alphabet) : below(alphabet));
            run = 1 + below(12);
        }
        ch = c;
        --run;
    }
    return s;
}

Row MakeRow(std::mt19937_64& rng) {
    Row row;
    row.blobNull = rng() % 7 == 0;
    if (!row.blobNull) row.blob = Bytes(rng, false);
    row.textNull = rng() % 6 == 0;
    if (!row.textNull) row.text = Bytes(rng, true) + (rng() % 2 ? "ёжик" : "");
    row.json = "{\"n\": " + std::to_string(rng() % 1000) + ", \"s\": \"" + Bytes(rng, true).substr(0, 300) + "\"}";
    row.pic = rng() % 3 == 0 ? std::string() : "\xFF\xD8\xFF" + Bytes(rng, false);
    row.jb = Bytes(rng, false).substr(0, 700);
    row.items.resize(20);
    for (i32& v : row.items) v = static_cast<i32>(rng() % 100000) - 50000;
    row.var = Bytes(rng, false) + "v";
    return row;
}

std::string BlobOf(Field_Imp& f) {
    auto* blob = dynamic_cast<ZBlob*>(&f);
    std::string bytes(blob->get_DataSize(), '\0');
    if (!bytes.empty()) blob->ReadData(bytes.data(), static_cast<u32>(bytes.size()));
    return bytes;
}

void PutBlob(Field_Imp& f, const std::string& bytes) {
    dynamic_cast<ZBlob&>(f).WriteData(bytes.data(), static_cast<u32>(bytes.size()));
}

class BlobDatabase : public JournaledTable {
  public:
    explicit BlobDatabase(std::string path) : JournaledTable(std::move(path), "blobs", 23) {}

    ZBlob& B(u16 position) const { return dynamic_cast<ZBlob&>(F(position)); }

    // Values are put while the buffer is on the previous record, as the table's add does.
    void PutRow(const Row& row, EValueAccess access) {
        if (row.blobNull) F(1).put_IsNull(true, access);
        else PutBlob(F(1), row.blob);
        if (row.textNull) F(2).put_IsNull(true, access);
        else F(2).get_Value(access)->put_String(String(row.text.c_str()));
        F(3).get_Value(access)->put_String(String(row.json.c_str()));
        PutBlob(F(4), row.pic);
        PutBlob(F(5), row.jb);
        auto* array = QueryInterfaceAs<I_ValueArray>(F(6).get_Value(access).get(), iid::I_ValueArray);
        F(6).get_ValuePtr()->put_IsNull(false);
        for (u32 i = 0; i < 20; ++i) {
            smart_ptr<I_Value> v(internal::CreateValue(kTypeLong, 0));
            v->put_Long(row.items[i]);
            array->put_ValueAt(i + 1, v);
        }
        smart_ptr<I_Value> inner(new Value_varbinary(row.var.data(), row.var.data() + row.var.size()));
        auto* variant = QueryInterfaceAs<I_ValueVariant>(F(7).get_Value(access).get(), iid::I_ValueVariant);
        variant->put_VariantValue(smart_ptr<const I_Value>(inner.get()));
    }
    REC_ID Add(const Row& row) {
        PutRow(row, kForAdd);
        I_TableStorage* storage = T().get_TableStorage();
        const REC_ID r = storage->NewRecID();
        T().get_RecordPtr()->put_RecID(r);
        T().get_RecordPtr()->StoreValues();
        storage->MarkRecord(r);
        return r;
    }
    void Change(REC_ID r, const Row& row) {
        ASSERT_TRUE(T().put_RecID(r));
        PutRow(row, kForUpdate);
        T().get_RecordPtr()->StoreValues();
    }
    Rows ReadAll() {
        Rows rows;
        for (bool more = T().FirstRecord(); more; more = T().NextRecord()) {
            Row row;
            row.blobNull = F(1).get_IsNull();
            row.blob = BlobOf(F(1));
            row.textNull = F(2).get_IsNull();
            if (!row.textNull) row.text = Utf8(F(2).get_Value()->get_String());
            row.json = Utf8(F(3).get_Value()->get_String());
            row.pic = BlobOf(F(4));
            row.jb = BlobOf(F(5));
            auto* array = QueryInterfaceAs<I_ValueArray>(F(6).get_Value().get(), iid::I_ValueArray);
            for (u32 i = 1; i <= 20; ++i) row.items.push_back(array->get_ValueAt(i)->get_Long());
            auto* variant = QueryInterfaceAs<I_ValueVariant>(F(7).get_Value().get(), iid::I_ValueVariant);
            smart_ptr<I_Value> inner = variant->get_VariantValue();
            if (inner) row.var.assign(inner->begin(), inner->get_ByteLength());
            rows[T().get_RecID()] = row;
        }
        return rows;
    }
    bool DiagnoseFields(std::string* report) {
        String text;
        smart_ptr<String_Stream> stream(new String_Stream(&text));
        bool ok = T().get_TableStorage()->Diagnose(nullptr);
        for (u16 i = 1; i <= 5; ++i) ok = B(i).DiagnoseToStream(stream.get(), 4) && ok;
        for (u16 i = 6; i <= 7; ++i) ok = X(i).DiagnoseToStream(stream.get(), 4) && ok;
        if (report) *report = Utf8(text);
        return ok;
    }
    FldBinaryEx_Imp& X(u16 position) const { return dynamic_cast<FldBinaryEx_Imp&>(F(position)); }
    // Segments in use or free beyond what the records name: none once compacted.
    u32 OrphanSegments() {
        u32 orphans = 0;
        for (u16 i = 1; i <= 5; ++i) {
            ZBlob& f = B(i);
            SegmentFile* file = f.get_SegmentFile();
            file->LoadHeader();
            const u32 count = file->get_SegmentCount();
            if (count == 0) continue;
            smart_ptr<BitSet> used = f.CollectUsedFirstSegments();
            smart_ptr<BitSet> chains = file->CollectRecordSegments(*used);
            smart_ptr<BitSet> deleted = file->get_DeletedSegments();
            for (u32 s = 1; s <= count; ++s)
                if (!used->Include(s) && !chains->Include(s) && !deleted->Include(s)) ++orphans;
        }
        // The long values of the array and variant fields are freed as they are replaced.
        for (u16 i = 6; i <= 7; ++i) {
            FldBinaryEx_Imp& f = X(i);
            SegmentFile* file = f.get_SegmentFile();
            file->LoadHeader();
            const u32 count = file->get_SegmentCount();
            if (count == 0) continue;
            BitSet used(count);
            for (bool more = T().FirstRecord(); more; more = T().NextRecord())
                if (const u32 c = f.ReadSegmentRef(T().get_RecID())) used.Append(c);
            smart_ptr<BitSet> chains = file->CollectRecordSegments(used);
            smart_ptr<BitSet> deleted = file->get_DeletedSegments();
            for (u32 s = 1; s <= count; ++s)
                if (!used.Include(s) && !chains->Include(s) && !deleted->Include(s)) ++orphans;
        }
        return orphans;
    }
    void CompactAll() {
        for (u16 i = 1; i <= 5; ++i) B(i).CompactData();
    }

  private:
    void MakeFields(Table& table) override {
        table.CreateField(String("blob"), kTypeBLOB, 0x0010, nullptr);
        smart_ptr<I_Field> text = table.CreateField(String("text"), kTypeText, 0, nullptr);
        dynamic_cast<ZText*>(text.get())->put_StorageEncoding("UTF-8");
        table.CreateField(String("json"), kTypeJSON, 0, nullptr);
        table.CreateField(String("pic"), kTypePicture, 0, nullptr);
        table.CreateField(String("jb"), kTypeJSONB, 0, nullptr);
        smart_ptr<PropertyContainer> layout(new PropertyContainer());
        layout->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
        layout->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(20)));
        table.CreateField(String("items"), kTypeArray, 0, smart_ptr<I_PropertyContainer>(layout.get()));
        table.CreateField(String("var"), kTypeVariant, 0x0010, nullptr);
    }
};

TEST(BlobFieldsEndToEnd, WrittenThroughTheBufferReadBackAfterReopen) {
    const u32 n = RecordCountFromEnv("ZELORA_BLOB_RECORDS", 2000, 300);
    ScratchFolder folder("zblobfields");
    const std::string path = folder.path() + "/blobs.zdb";
    std::mt19937_64 rng(43);
    Rows model;
    {
        BlobDatabase db(path);
        db.Create(false);
        for (u32 i = 1; i <= n; ++i) {
            const Row row = MakeRow(rng);
            ASSERT_EQ(db.Add(row), i);
            model[i] = row;
        }
        // A few values of 1 MiB in every BLOB-family column.
        for (u32 k = 0; k < 3; ++k) {
            Row row = MakeRow(rng);
            row.blobNull = false;
            row.blob = Bytes(rng, false);
            row.blob.resize(1048576, static_cast<char>('0' + k));
            row.textNull = false;
            row.text.resize(1048576, static_cast<char>('a' + k));
            row.pic = "\xFF\xD8\xFF" + std::string(1048573, static_cast<char>(k));
            row.var = std::string(1048576, static_cast<char>('x' + k));
            model[db.Add(row)] = row;
        }
        for (REC_ID r = 5; r <= n; r += 17) {
            const Row row = MakeRow(rng);
            db.Change(r, row);
            model[r] = row;
        }
        for (REC_ID r = 7; r <= n; r += 11) {
            db.T().get_TableStorage()->RemoveRecord(r);
            model.erase(r);
        }
        db.B(2).put_Compressed(true);
        db.CompactAll();
        EXPECT_EQ(db.OrphanSegments(), 0u);
        db.Flush();
        db.Close();
    }
    BlobDatabase db(path);
    db.Open();
    ASSERT_TRUE(db.File());
    std::string report;
    EXPECT_TRUE(db.DiagnoseFields(&report)) << report;
    const Rows seen = db.ReadAll();
    ASSERT_EQ(seen.size(), model.size());
    for (const auto& [r, row] : model) {
        auto it = seen.find(r);
        ASSERT_NE(it, seen.end()) << r;
        ASSERT_TRUE(it->second == row) << "record " << r << ":" << Differences(it->second, row);
    }
    EXPECT_EQ(db.OrphanSegments(), 0u);
    db.Close();
}

class BlobWorkload : public TableEditWorkload<BlobWorkload, Rows> {
  public:
    BlobWorkload(u64 seed, BlobDatabase& db) : TableEditWorkload(seed, 40), mDb(db) {}

  private:
    friend TableEditWorkload;

    void Insert() {
        const Row row = MakeRow(mRng);
        mModel[mDb.Add(row)] = row;
    }
    void RemoveRecord(REC_ID r) { mDb.T().get_TableStorage()->RemoveRecord(r); }
    void Change(REC_ID r) {
        const Row row = MakeRow(mRng);
        mDb.Change(r, row);
        mModel[r] = row;
    }
    // Compaction and a switch of compression change no value: they run before some flushes.
    void Flush() {
        const u32 extra = Below(4);
        if (extra == 1) mDb.CompactAll();
        if (extra == 2) mDb.B(2).put_Compressed(!mDb.B(2).get_Compressed());
        if (extra == 3) mDb.X(7).put_Compressed(!mDb.X(7).get_Compressed());
        Flushed([this] { mDb.Flush(); }, mModel);
    }

    BlobDatabase& mDb;
};

void RunBlobCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<BlobDatabase, BlobWorkload>(disk, folder, {seed, 43, seed % 2 == 0, 12, "blobs.zdb"});
    SCOPED_TRACE(crash.where);
    BlobDatabase db(folder + "/blobs.zdb");
    if (!ReopenAfterCrash(db)) return;
    std::string report;
    EXPECT_TRUE(db.DiagnoseFields(&report)) << report;
    const Rows seen = db.ReadAll();
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened table holds " << seen.size() << " records, not one of the flushed states";
    db.CompactAll();
    EXPECT_EQ(db.OrphanSegments(), 0u);
    EXPECT_TRUE(db.DiagnoseFields(&report)) << report;
    db.Close();
}

TEST(BlobFieldsCrash, EveryCrashReopensToAFlushedState) {
    RunSeeds("zblobcrash", 8, [](const std::string& folder, u64 seed) { RunBlobCrash(folder, seed); });
}

}  // namespace blobfields
}  // namespace brik::test
