// A table of BLOB, var-char and array columns written, rewritten and deleted at random, closed and
// reopened in both byte orders and in memory: equal to a model, every self-check clean, no segment
// lost; selections and a join of it give the expected ids. ZELORA_LONG_RECORDS sets the record count
// (20,000 for the full run; 1,000 by default keeps a Debug run short).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Interfaces/I_File_Embedded.h"
#include "CrashSeeds.h"
#include "LongTableDatabase.h"
#include "ScratchFolder.h"
#include "Services/Utilities/TableOrAlias.h"
#include "TableStorage/TableStorage_Indirect.h"
#include "TableStorage/TableStorage_Join.h"

namespace brik::test {
namespace long_value_end_to_end {

u32 RecordCount() {
    const char* text = std::getenv("ZELORA_LONG_RECORDS");
    const long n = text ? std::strtol(text, nullptr, 10) : 0;
    return n > 0 ? static_cast<u32>(n) : 1000;
}

class Workload {
  public:
    Workload(u64 seed, LongDatabase& db) : mRng(seed), mDb(db) {}

    void Run() {
        const u32 records = RecordCount();
        for (u32 i = 0; i < records; ++i) Insert();
        for (u32 i = 0; i < records; ++i) {
            const u32 op = Below(10);
            if (op < 4) Rewrite();
            else if (op < 7) Remove();
            else Insert();
        }
    }
    const Rows& Model() const { return mModel; }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    Row NewRow() {
        Row row;
        // Mostly short, now and then up to 1 MiB; a fifth have no value.
        const u32 kind = Below(100);
        if (kind >= 20) row.blob.assign(kind == 99 ? 1 + Below(1u << 20) : 1 + Below(4000), char('a' + Below(26)));
        row.text.assign(Below(4) == 0 ? Below(2045) : Below(40), char('A' + Below(26)));
        row.items.assign(Below(4) == 0 ? Below(20000) : Below(kInlineItem), char('0' + Below(10)));
        return row;
    }
    REC_ID Pick() {
        auto it = mModel.lower_bound(1 + Below(mModel.rbegin()->first));
        return it == mModel.end() ? mModel.begin()->first : it->first;
    }
    void Insert() {
        const REC_ID r = mDb.Records().NewRecID();
        if (r > mDb.Records().get_PhysicalRecordCount()) {
            mDb.Blob().SetRecordCount(r);
            mDb.Text().SetRecordCount(r);
            mDb.Items().SetRecordCount(r);
        }
        mModel[r] = NewRow();
        mDb.Write(r, mModel[r]);
        mDb.Records().MarkRecord(r);
    }
    void Remove() {
        if (mModel.empty()) return;
        const REC_ID r = Pick();
        mDb.Write(r, Row{});
        mDb.Records().RemoveRecord(r);
        mDb.SizeColumns();
        mModel.erase(r);
    }
    void Rewrite() {
        if (mModel.empty()) return;
        const REC_ID r = Pick();
        mModel[r] = NewRow();
        mDb.Write(r, mModel[r]);
    }

    std::mt19937_64 mRng;
    LongDatabase& mDb;
    Rows mModel;
};

// The joined tables: their empty selection holds ids up to the base table's highest.
class Docs : public FakeTable {
  public:
    Docs(u32 maximum) : FakeTable(nullptr, 77, "docs", 3, kTableStorage_RAM), mMaximum(maximum) {}
    smart_ptr<BitSet> SelectNoneRecords() const override { return smart_ptr<BitSet>(new BitSet(mMaximum)); }
    u32 mMaximum;
};

std::vector<REC_ID> IdsOf(const smart_ptr<BitSet>& bits) {
    std::vector<REC_ID> ids;
    for (REC_ID r = 1; bits && r <= bits->get_MaxValue(); ++r)
        if (bits->Include(r)) ids.push_back(r);
    return ids;
}

void ExpectSelectionsAndJoin(LongDatabase& db, const Rows& model) {
    std::vector<REC_ID> ids;
    for (const auto& [r, row] : model) ids.push_back(r);
    smart_ptr<BitSet> existing = toBitSet(db.Records().get_Selection());
    ASSERT_TRUE(existing);

    smart_ptr<I_TableStorage> bits(CreateTableStorage(&db.Table(), 3, 0, 3));
    bits->put_Selection(smart_ptr<I_Set>(existing.get()));
    EXPECT_EQ(bits->get_RecordCount(), ids.size());
    for (REC_ID r : ids) ASSERT_TRUE(bits->get_RecordExists(r)) << r;

    smart_ptr<I_TableStorage> array(CreateTableStorage(&db.Table(), 3, 0, 4));
    array->put_BitSet(existing);
    std::vector<REC_ID> walked;
    for (REC_ID r = array->FirstRecID(); r != 0; r = array->NextRecID()) walked.push_back(r);
    EXPECT_EQ(walked, ids);

    // A join of the table with itself: row i pairs the i-th record with the next one.
    smart_ptr<Docs> left(new Docs(ids.back())), right(new Docs(ids.back()));
    smart_ptr<TableStorage_Join_Array> join(new TableStorage_Join_Array(smart_ptr<I_Table>(&db.Table())));
    join->AddTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(left.get()))));
    join->AddTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(right.get()))));
    for (size_t i = 0; i + 1 < ids.size(); ++i) join->AppendPair(ids[i], ids[i + 1]);
    ASSERT_EQ(join->get_RecordCount(), ids.size() - 1);
    for (u32 row = 0; row + 1 < ids.size(); row += 97) EXPECT_EQ(join->get_RecID(row, 1), ids[row + 1]);
    EXPECT_EQ(IdsOf(join->get_AllTableRecords(1)), std::vector<REC_ID>(ids.begin(), ids.end() - 1));
    EXPECT_EQ(IdsOf(join->get_AllTableRecords(2)), std::vector<REC_ID>(ids.begin() + 1, ids.end()));
}

void RunOnce(const std::string& path, bool foreign, u64 seed) {
    Rows model;
    {
        LongDatabase db(path);
        db.Create(foreign);
        Workload w(seed, db);
        w.Run();
        model = w.Model();
        db.Flush();
        EXPECT_EQ(db.ReadAll(), model);
        db.ExpectSegmentsOwned();
        if (!path.empty()) db.Close();
        else ExpectSelectionsAndJoin(db, model);
    }
    if (path.empty()) return;
    LongDatabase db(path);
    db.Open();
    ASSERT_NE(db.File(), nullptr);
    EXPECT_TRUE(db.Records().Diagnose(nullptr));
    EXPECT_EQ(db.ReadAll(), model);
    db.ExpectSegmentsOwned();
    ExpectSelectionsAndJoin(db, model);
    db.Close();
}

TEST(LongValueEndToEnd, ReopensEqualToTheModel) {
    CrashKernel kernel;  // the page caches: foreign pages are converted on their way
    ScratchFolder dir("zlongend");
    const struct {
        std::string path;
        bool foreign;
    } cases[] = {{dir / "native.zdb", false}, {dir / "foreign.zdb", true}, {std::string(), false}};
    u64 seed = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.empty() ? "memory" : c.path);
        try {
            RunOnce(c.path, c.foreign, seed++);
        } catch (xException& e) {
            ADD_FAILURE() << "error " << std::hex << e.get_ErrorCode() << " " << e.get_Param(1).getBufferUtf8();
        }
    }
}

// The item pages of an array column follow a foreign volume's byte order on disk.
TEST(LongValueEndToEnd, ArrayItemPagesAreStoredInTheVolumesOrder) {
    CrashKernel kernel;
    for (bool foreign : {false, true}) {
        ScratchFolder dir("zlongorder");
        LongDatabase db(dir / "order.zdb");
        db.Create(foreign);
        db.Items().SetRecordCount(2);
        db.Items().get_VarCharFile()->WriteRecord(1, "abc", 3);
        db.Items().get_VarCharFile()->WriteRecord(2, "de", 2);
        db.Flush();
        smart_ptr<I_File> storage = db.Items().get_VarCharFile()->get_FileStorage();
        auto* embedded = QueryInterfaceAs<I_File_Embedded>(storage.get(), iid::I_File_Embedded);
        ASSERT_NE(embedded, nullptr);
        u8 raw[4096] = {};
        ASSERT_EQ(embedded->ReadStored(reinterpret_cast<char*>(raw), 8192, 4096), 4096u);
        const u16 count = static_cast<u16>(raw[4094] | (raw[4095] << 8));
        EXPECT_EQ(count, foreign ? 0x0200 : 0x0002) << foreign;
        db.Close();
    }
}

}  // namespace long_value_end_to_end
}  // namespace brik::test
