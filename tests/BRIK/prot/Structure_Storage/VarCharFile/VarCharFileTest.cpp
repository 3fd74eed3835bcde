#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "Streams/Streams.h"
#include "VarCharStorage.h"

namespace brik {
namespace {

using varchar_testing::FakeTable;
using varchar_testing::Held;
using varchar_testing::VarCharOn;

std::string Utf8(const String& s) { return s.isEmpty() ? std::string() : std::string(s.getBufferUtf8()); }

std::string Value(u32 length, u32 seed) {
    std::string v(length, '\0');
    for (u32 i = 0; i < length; ++i) v[i] = static_cast<char>('a' + (seed * 31 + i * 7) % 26);
    return v;
}

// Compares values without printing kilobytes of text on a mismatch.
::testing::AssertionResult SameValue(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "read " << actual.size() << " bytes, expected " << expected.size()
                                         << ", first difference at " << at;
}

// Runs the self-check at full verbosity; answers the verdict and keeps the report.
bool DiagnoseOf(VarCharOn& s, const FakeTable* table, std::string* report = nullptr, u16 maxLength = 4089) {
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(&text));
    const bool ok = s.file->Diagnose(stream.get(), 4, table, maxLength);
    if (report) *report = Utf8(text);
    return ok;
}

class VarCharFileOn : public ::testing::TestWithParam<Held> {
  protected:
    VarCharOn s{GetParam()};
};

TEST_P(VarCharFileOn, FirstWriteMakesThePageOfRecordOne) {
    EXPECT_EQ(s.file->get_LogicalPageCount(), 0u);
    s.Write(1, "hello");
    EXPECT_EQ(s.file->get_LogicalPageCount(), 1u);
    EXPECT_EQ(s.RefEntries(), std::vector<u32>{1});
    EXPECT_EQ(s.Read(1), "hello");
    EXPECT_EQ(s.file->get_CurrentPage()->get_FirstRecID(), 1u);
}

TEST_P(VarCharFileOn, SetRecordCountOnEmptyFileMakesPagesOfEmptyValues) {
    struct Case {
        u32 records;
        u32 pages;
    };
    const std::vector<Case> cases = {{1, 1}, {2046, 1}, {2047, 2}, {4092, 2}, {4093, 3}, {10000, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        VarCharOn fresh(GetParam());
        fresh.file->SetRecordCount(c.records);
        EXPECT_EQ(fresh.file->get_LogicalPageCount(), c.pages);
        std::vector<u32> expected;
        for (u32 p = 0; p < c.pages; ++p) expected.push_back(1 + p * 2046);
        EXPECT_EQ(fresh.RefEntries(), expected);
        for (REC_ID r : {1u, c.records / 2 + 1, c.records}) EXPECT_EQ(fresh.Read(r), "") << r;
        fresh.file->LoadPage(c.pages);
        EXPECT_EQ(fresh.file->get_CurrentPage()->get_LastRecID(), c.records);
        FakeTable table = FakeTable::All(c.records);
        EXPECT_TRUE(DiagnoseOf(fresh, &table));
    }
}

TEST_P(VarCharFileOn, SetRecordCountZeroOnEmptyFileDoesNothing) {
    s.file->SetRecordCount(0);
    EXPECT_EQ(s.file->get_LogicalPageCount(), 0u);
    EXPECT_EQ(s.ref->get_Length(), 0u);
}

TEST_P(VarCharFileOn, ValuesUpToTheMaximumRoundTrip) {
    const std::vector<u32> lengths = {0, 1, 100, 2044, 2045, 4000, 4088, VarCharFile::kMaxValueLength};
    for (u32 i = 0; i < lengths.size(); ++i) s.Write(i + 1, Value(lengths[i], i));
    for (u32 i = 0; i < lengths.size(); ++i) EXPECT_TRUE(SameValue(s.Read(i + 1), Value(lengths[i], i))) << lengths[i];
    // Rewriting each with the largest value splits pages until every one fits.
    for (u32 i = 0; i < lengths.size(); ++i) s.Write(i + 1, Value(VarCharFile::kMaxValueLength, 100 + i));
    for (u32 i = 0; i < lengths.size(); ++i)
        EXPECT_TRUE(SameValue(s.Read(i + 1), Value(VarCharFile::kMaxValueLength, 100 + i))) << i;
    FakeTable table = FakeTable::All(static_cast<u32>(lengths.size()));
    std::string report;
    EXPECT_TRUE(DiagnoseOf(s, &table, &report)) << report;
}

TEST_P(VarCharFileOn, ValueOverTheLimitIsRefusedAndChangesNothing) {
    s.Write(1, "keep");
    s.Write(2, "these");
    const u32 pages = s.file->get_LogicalPageCount();
    for (u32 length : {VarCharFile::kMaxValueLength + 1, 5000u}) {
        const std::string big(length, 'x');
        try {
            s.Write(2, big);
            FAIL() << "accepted " << length;
        } catch (const xInternalError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x99503u);
            EXPECT_NE(Utf8(e.get_Param(2)).find("too long"), std::string::npos) << Utf8(e.get_Param(2));
            EXPECT_NE(Utf8(e.get_Param(2)).find("fieldID=7 fieldName=notes"), std::string::npos);
        }
        EXPECT_THROW(s.Write(3, big), xInternalError);
    }
    EXPECT_EQ(s.file->get_LogicalPageCount(), pages);
    EXPECT_EQ(s.Read(1), "keep");
    EXPECT_EQ(s.Read(2), "these");
    EXPECT_EQ(s.Read(3), "");
}

TEST_P(VarCharFileOn, RecordZeroWritesNothing) {
    EXPECT_EQ(s.file->WriteRecord(0, "abc", 3), 0u);
    EXPECT_EQ(s.file->get_LogicalPageCount(), 0u);
}

TEST_P(VarCharFileOn, LoadPageForOnEmptyFileFailsWithTheSearchError) {
    try {
        s.file->LoadPageFor(5);
        FAIL() << "no exception";
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99503u);
        const std::string where = Utf8(e.get_Param(1));
        EXPECT_NE(where.find("FUNCTION: brik::VarCharFile::BinarySearch LINE: 745"), std::string::npos) << where;
        const std::string text = Utf8(e.get_Param(2));
        EXPECT_EQ(text.rfind("VarCharFile::BinarySearch failed. RecID=5 fieldID=7 fieldName=notes left=1 right=0 "
                             "logical pages=0",
                             0),
                  0u)
            << text;
    }
}

TEST_P(VarCharFileOn, WritePastTheEndFillsTheGapWithEmptyValues) {
    s.Write(1, "one");
    s.Write(5, "five");
    EXPECT_EQ(s.Read(1), "one");
    for (REC_ID r = 2; r <= 4; ++r) EXPECT_EQ(s.Read(r), "") << r;
    EXPECT_EQ(s.Read(5), "five");
    s.file->LoadPage(s.file->get_LogicalPageCount());
    EXPECT_EQ(s.file->get_CurrentPage()->get_LastRecID(), 5u);
    // Across pages too.
    s.Write(5000, "far");
    EXPECT_EQ(s.Read(5000), "far");
    EXPECT_EQ(s.Read(4999), "");
    FakeTable table = FakeTable::All(5000);
    EXPECT_TRUE(DiagnoseOf(s, &table));
}

TEST_P(VarCharFileOn, LongerRewriteSplitsAndKeepsIdsConsecutive) {
    for (REC_ID r = 1; r <= 8; ++r) s.Write(r, Value(480, r));
    EXPECT_EQ(s.file->get_LogicalPageCount(), 1u);
    s.Write(3, Value(1500, 99));
    EXPECT_EQ(s.file->get_LogicalPageCount(), 2u);
    const auto refs = s.RefEntries();
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0], 1u);
    EXPECT_GT(refs[1], 1u);
    EXPECT_LE(refs[1], 8u);
    s.file->LoadPage(1);
    EXPECT_EQ(s.file->get_CurrentPage()->get_LastRecID() + 1, refs[1]);
    s.file->LoadPage(2);
    EXPECT_EQ(s.file->get_CurrentPage()->get_LastRecID(), 8u);
    for (REC_ID r = 1; r <= 8; ++r) EXPECT_TRUE(SameValue(s.Read(r), r == 3 ? Value(1500, 99) : Value(480, r))) << r;
}

TEST_P(VarCharFileOn, ShrinkingRemovesWholePagesAndCutsTheReferenceFile) {
    s.file->SetRecordCount(5000);
    s.Write(1, "first");  // full pages of empty values split to take a value
    s.Write(2100, "second page");
    s.Write(4500, "third page");
    const std::vector<u32> before = s.RefEntries();
    ASSERT_EQ(before.size(), s.file->get_LogicalPageCount());
    std::vector<u32> kept;
    for (u32 first : before)
        if (first <= 3000) kept.push_back(first);
    ASSERT_LT(kept.size(), before.size());

    s.file->SetRecordCount(3000);
    EXPECT_EQ(s.file->get_LogicalPageCount(), kept.size());
    EXPECT_EQ(s.ref->get_Length(), 4u * kept.size());
    EXPECT_EQ(s.RefEntries(), kept);
    s.file->LoadPage(static_cast<u32>(kept.size()));
    EXPECT_EQ(s.file->get_CurrentPage()->get_LastRecID(), 3000u);
    EXPECT_EQ(s.Read(2100), "second page");
    EXPECT_EQ(s.Read(3001), "");

    s.file->SetRecordCount(1);
    EXPECT_EQ(s.file->get_LogicalPageCount(), 1u);
    EXPECT_EQ(s.RefEntries(), std::vector<u32>{1});
    EXPECT_EQ(s.Read(1), "first");
    // Growing again after a cut gives empty values, not the old ones.
    s.file->SetRecordCount(2100);
    EXPECT_EQ(s.Read(2100), "");
    FakeTable table = FakeTable::All(2100);
    EXPECT_TRUE(DiagnoseOf(s, &table));
    s.file->SetRecordCount(0);
    EXPECT_EQ(s.file->get_LogicalPageCount(), 0u);
    EXPECT_EQ(s.ref->get_Length(), 0u);
    FakeTable none;
    EXPECT_TRUE(DiagnoseOf(s, &none));
}

TEST_P(VarCharFileOn, SearchOfAnIdPastTheLastPageAnswersTheLastPage) {
    s.file->SetRecordCount(5000);
    EXPECT_EQ(s.file->BinarySearch(1, 3, 9000), 3u);
    EXPECT_EQ(s.file->BinarySearch(1, 3, 1), 1u);
    EXPECT_EQ(s.file->BinarySearch(1, 3, 2046), 1u);
    EXPECT_EQ(s.file->BinarySearch(1, 3, 2047), 2u);
    EXPECT_EQ(s.file->BinarySearch(1, 3, 4093), 3u);
    EXPECT_THROW(s.file->BinarySearch(1, 3, 0), xInternalError);
}

TEST_P(VarCharFileOn, ValuesSurviveCloseAndOpen) {
    for (REC_ID r = 1; r <= 40; ++r) s.Write(r, Value(r * 97 % 700, r));
    s.Reopen();
    for (REC_ID r = 1; r <= 40; ++r) EXPECT_TRUE(SameValue(s.Read(r), Value(r * 97 % 700, r))) << r;
    s.Write(41, "after reopen");
    EXPECT_EQ(s.Read(41), "after reopen");
}

TEST_P(VarCharFileOn, RandomWritesAndDeletesAgreeWithAReferenceMap) {
    std::mt19937 rng(20261216);
    std::map<REC_ID, std::string> ref;
    u32 count = 300;
    s.file->SetRecordCount(count);
    u32 mostPages = 0;
    for (int step = 0; step < 4000; ++step) {
        const u32 op = static_cast<u32>(rng() % 100);
        if (op < 70) {
            const REC_ID r = static_cast<REC_ID>(1 + rng() % count);
            // Mostly short values, now and then a long one that forces splits.
            const u32 len =
                static_cast<u32>(rng() % 10 == 0 ? rng() % (VarCharFile::kMaxValueLength + 1) : rng() % 200);
            std::string v = Value(len, static_cast<u32>(step));
            s.Write(r, v);
            ref[r] = v;
        } else if (op < 95) {
            const REC_ID r = static_cast<REC_ID>(1 + rng() % count);  // a deleted record keeps an empty value
            s.Write(r, "");
            ref.erase(r);
        } else {
            const u32 next = static_cast<u32>(1 + rng() % 600);
            s.file->SetRecordCount(next);
            for (auto it = ref.lower_bound(next + 1); it != ref.end();) it = ref.erase(it);
            count = next;
        }
        mostPages = std::max(mostPages, s.file->get_LogicalPageCount());
        if (step % 500 == 0 || step == 3999) {
            for (REC_ID r = 1; r <= count; ++r) {
                auto it = ref.find(r);
                ASSERT_TRUE(SameValue(s.Read(r), it == ref.end() ? std::string() : it->second))
                    << "step " << step << " rec " << r;
            }
            FakeTable table = FakeTable::All(count);
            std::string report;
            ASSERT_TRUE(DiagnoseOf(s, &table, &report)) << report;
        }
    }
    EXPECT_GE(mostPages, 10u);  // the values spread over many pages, so splits and cuts ran
}

TEST_P(VarCharFileOn, DiagnoseReportsWrongReferenceFileAndRecordCounts) {
    s.file->SetRecordCount(3000);
    FakeTable table = FakeTable::All(3000);
    ASSERT_TRUE(DiagnoseOf(s, &table));

    FakeTable more = FakeTable::All(3001);
    std::string report;
    EXPECT_FALSE(DiagnoseOf(s, &more, &report));
    EXPECT_NE(report.find("(!) Total number of records on VarChar pages is less than table's record count.\n"),
              std::string::npos)
        << report;
    FakeTable fewer = FakeTable::All(2999);
    EXPECT_FALSE(DiagnoseOf(s, &fewer, &report));
    EXPECT_NE(report.find("is more than table's record count.\n"), std::string::npos) << report;

    s.ref->Write_ulong(4, 2000);
    EXPECT_FALSE(DiagnoseOf(s, &table, &report));
    EXPECT_NE(report.find("(!) FirstRecID is not correct Must be 2047 but it is 2000\n"), std::string::npos) << report;
    EXPECT_NE(report.find("(!) RefFile of this VarChar is not correct. Must be rebuilt.\n"), std::string::npos)
        << report;
}

TEST_P(VarCharFileOn, ClearDeletedRecordsEmptiesValuesOfGoneRecords) {
    for (REC_ID r = 1; r <= 3000; ++r) s.Write(r, Value(r % 5 == 0 ? 0 : 3, r));
    FakeTable table = FakeTable::All(3000);
    for (REC_ID r = 2; r <= 3000; r += 7) table.deleted.insert(r);

    std::string report;
    EXPECT_FALSE(DiagnoseOf(s, &table, &report));
    EXPECT_NE(report.find("(!) Length of deleted 2 record is NOT zero\n"), std::string::npos) << report;
    EXPECT_NE(report.find("...........Page 1\n"), std::string::npos) << report;

    s.file->ClearDeletedRecords(table, 100);
    for (REC_ID r = 1; r <= 3000; ++r)
        ASSERT_EQ(s.Read(r), table.HasRecord(r) ? Value(r % 5 == 0 ? 0 : 3, r) : std::string()) << r;
    EXPECT_TRUE(DiagnoseOf(s, &table, &report)) << report;
}

TEST_P(VarCharFileOn, DiagnoseReportsValuesLongerThanTheFieldAllows) {
    s.Write(1, "short");
    s.Write(2, Value(30, 2));
    FakeTable table = FakeTable::All(2);
    std::string report;
    EXPECT_FALSE(DiagnoseOf(s, &table, &report, 20));
    EXPECT_NE(report.find("Length of varchar value at record 2 is = 30 but maximal length of this VarChar is = 20\n"),
              std::string::npos)
        << report;
}

TEST(VarCharFileTest, FileThatIsNotOpenIsAClearError) {
    smart_ptr<VarCharFile> file(new VarCharFile(smart_ptr<I_File>(new File_RAM())));
    EXPECT_THROW(file->WriteRecord(1, "x", 1), xOSFileError);
    EXPECT_THROW(file->SetRecordCount(10), xOSFileError);
    EXPECT_THROW(file->LoadPageFor(1), xOSFileError);
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(&text));
    EXPECT_FALSE(file->Diagnose(stream.get(), 4, nullptr, 100));
    EXPECT_NE(Utf8(text).find("(!) Page file is not open (corrupted).\n"), std::string::npos) << Utf8(text);
}

TEST(VarCharFileTest, WritingWithoutAReferenceFileIsRefused) {
    smart_ptr<VarCharFile> file(new VarCharFile(smart_ptr<I_File>(new File_RAM())));
    file->Create();
    try {
        file->WriteRecord(1, "x", 1);
        FAIL() << "no exception";
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99503u);
        EXPECT_NE(Utf8(e.get_Param(2)).find("no reference file"), std::string::npos);
    }
    EXPECT_THROW(file->SetRecordCount(3), xInternalError);
    EXPECT_EQ(file->get_LogicalPageCount(), 0u);
    file->Close();
}

TEST_P(VarCharFileOn, MoreThanOneInventoryPageOfValuePages) {
    // 1025 logical pages need a second inventory page, which takes the place of the first data page.
    const u32 records = 1024 * 2046 + 1;
    s.file->SetRecordCount(records);
    EXPECT_EQ(s.file->get_LogicalPageCount(), 1025u);
    EXPECT_EQ(s.file->get_InventoryPageCount(), 2u);
    s.Write(1, "first");
    s.Write(2047, "second page");
    s.Write(records, "last");
    s.Reopen();
    EXPECT_EQ(s.file->get_InventoryPageCount(), 2u);
    EXPECT_EQ(s.Read(1), "first");
    EXPECT_EQ(s.Read(2047), "second page");
    EXPECT_EQ(s.Read(records), "last");
    EXPECT_EQ(s.Read(records - 1), "");
    FakeTable table = FakeTable::All(records);
    std::string report;
    EXPECT_TRUE(DiagnoseOf(s, &table, &report)) << report;
}

TEST_P(VarCharFileOn, DiagnoseReportsADamagedPage) {
    s.Write(1, "abc");
    s.Write(2, "defg");
    s.file->Flush();
    // Physical page 2 is the only data page; give it an item count no page can hold. Raw bytes in
    // the machine's order: that is how a page stands in memory (a cached page is converted).
    const u16 count = 3000;
    s.file->Write(reinterpret_cast<const char*>(&count), 8192 + 4094, 2);
    FakeTable table = FakeTable::All(2);
    std::string report;
    EXPECT_FALSE(DiagnoseOf(s, &table, &report));
    EXPECT_NE(report.find("(!) ItemCount =3000 is bigger than max possible value =2046\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("...........Page 1\n"), std::string::npos) << report;
    EXPECT_THROW(s.Read(1), xInternalError);
}

// A header that names another page size than the var-char page's is a damaged file: the pages
// would straddle the cached ones.
TEST_P(VarCharFileOn, HeaderWithAnotherPageSizeIsRefusedOnOpen) {
    s.Write(1, "abc");
    s.Write(2, Value(3000, 2));
    for (u32 size : {4100u, 8192u, 2048u}) {
        SCOPED_TRACE(size);
        s.file->Write_ulong(0, size);
        s.file->Flush();
        EXPECT_THROW(s.Reopen(), xInternalError);
        EXPECT_EQ(s.file->get_PageSize(), size);
        // Refused again on every use, never taken as it stands.
        try {
            s.Read(1);
            FAIL() << "no exception";
        } catch (const xInternalError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x99503u);
            EXPECT_NE(Utf8(e.get_Param(2)).find("wrong page size=" + std::to_string(size)), std::string::npos);
        }
        EXPECT_THROW(s.Write(3, Value(4000, 3)), xInternalError);
        EXPECT_THROW(s.file->SetRecordCount(5000), xInternalError);
        std::string report;
        EXPECT_FALSE(DiagnoseOf(s, nullptr, &report));
        s.file->Write_ulong(0, 4096);
        s.file->Flush();
        s.Reopen();
        EXPECT_EQ(s.Read(1), "abc");
        EXPECT_TRUE(SameValue(s.Read(2), Value(3000, 2)));
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, VarCharFileOn, ::testing::Values(Held::Ram, Held::Disk, Held::Embedded, Held::EmbeddedForeign),
                         [](const ::testing::TestParamInfo<Held>& info) {
                             std::ostringstream out;
                             out << info.param;
                             return out.str();
                         });

}  // namespace
}  // namespace brik
