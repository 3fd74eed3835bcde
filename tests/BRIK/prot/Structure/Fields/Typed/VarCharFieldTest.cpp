// VarChar fields: items of their own length in a var-char file, the 2044 limit, NULL against empty,
// UTF-8 storage, the self-check, and the var-char files of the older format (checked page by page).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LogicalFile/LogicalFile.h"
#include "Streams/Streams.h"
#include "Structure/Fields/ZField_VarChar.h"
#include "Structure_Storage/FieldStorage/VarCharStorage.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"
#include "TypedFieldKit.h"

namespace brik::test {
namespace varchar_fields {

u16 Swap16(u16 v) { return static_cast<u16>((v >> 8) | (v << 8)); }
u32 Swap32(u32 v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

// An older var-char file: header, catalog page (page 1) listing the data pages, then the pages.
class LegacyFile {
  public:
    explicit LegacyFile(bool swap) : mSwap(swap) {}

    // A data page of the items; answers its page number.
    u32 AddPage(const std::vector<std::string>& items) {
        std::vector<u8> page(8192, 0);
        u16 at = 0;
        Put16(page, 8190, static_cast<u16>(items.size()));
        Put16(page, 8188, 0);
        for (size_t k = 0; k < items.size(); ++k) {
            std::memcpy(page.data() + at, items[k].data(), items[k].size());
            at = static_cast<u16>(at + items[k].size());
            Put16(page, static_cast<u32>(8188 - 2 * (k + 1)), at);
        }
        mPages.push_back(page);
        return static_cast<u32>(mPages.size()) + 1;
    }
    std::vector<u8>& Page(u32 number) { return mPages[number - 2]; }
    void Put16(std::vector<u8>& page, u32 at, u16 v) {
        if (mSwap) v = Swap16(v);
        std::memcpy(page.data() + at, &v, 2);
    }
    // Catalog in page order, ended by 0 (or not, when ended is false).
    std::vector<u8> Bytes(std::vector<u32> catalog = {}, bool ended = true) {
        if (catalog.empty())
            for (u32 p = 2; p < mPages.size() + 2; ++p) catalog.push_back(p);
        std::vector<u8> out(4096 + 8192, 0);
        if (!ended) std::memset(out.data() + 4096, 0xFF, 8192);
        for (size_t i = 0; i < catalog.size(); ++i) {
            u32 v = mSwap ? Swap32(catalog[i]) : catalog[i];
            std::memcpy(out.data() + 4096 + 4 * i, &v, 4);
        }
        for (auto& page : mPages) out.insert(out.end(), page.begin(), page.end());
        return out;
    }

  private:
    bool mSwap;
    std::vector<std::vector<u8>> mPages;
};

class VarCharFields : public ::testing::Test {
  protected:
    void SetUp() override { schema->Create(); }
    smart_ptr<Schemed<ZVarChar>> Make(u16 flags, i32 maxLength = 100, const char* name = "f") {
        smart_ptr<Schemed<ZVarChar>> f(new Schemed<ZVarChar>(name, schema));
        return MakeTyped(f, *t.table, kTypeVarChar, flags, Props({{u"maxlen", maxLength}}));
    }
    void Fill(Field_Imp& f, std::initializer_list<const char*> texts) {
        for (const char* text : texts)
            AddThroughBuffer(*t.table, [&] {
                if (text) f.get_Value(kForAdd)->put_String(String(text));
                else f.put_IsNull(true, kForAdd);
            });
    }
    std::string Read(Field_Imp& f, REC_ID r, u32* bytes = nullptr) {
        const u32 n = f.LoadValue(r);
        if (bytes) *bytes = n;
        return f.get_IsNull() ? std::string("<NULL>") : Utf8(f.get_Value()->get_String());
    }
    // A logical file of the table's storage holding bytes, as an older format left them.
    smart_ptr<LogicalFile_Imp> OldFile(const std::vector<u8>& bytes, u16 id = 900) {
        smart_ptr<LogicalFile_Imp> file(
            MakeLogicalFileOnRAM(t.table->get_TableStorage()->MakeFile(kFileKindValues, id, 0, false, false)));
        file->Create();
        file->Write(reinterpret_cast<const char*>(bytes.data()), 0, static_cast<u32>(bytes.size()));
        return file;
    }
    static std::vector<std::string> ReadAll(VarCharFile& file, u32 count) {
        std::vector<std::string> out;
        for (REC_ID r = 1; r <= count; ++r) {
            file.LoadPageFor(r);
            std::string item(4096, '\0');
            item.resize(file.get_CurrentPage()->Read(r, item.data(), static_cast<u32>(item.size())));
            out.push_back(item);
        }
        return out;
    }

    TypedTable t;
    smart_ptr<MemorySchema> schema{new MemorySchema()};
};

TEST_F(VarCharFields, NullEmptyAndTextPerRecord) {
    auto f = Make(1);
    Fill(*f, {"hello", nullptr, "", "ёжик"});
    u32 bytes = 99;
    EXPECT_EQ(Read(*f, 1, &bytes), "hello");
    EXPECT_EQ(bytes, 10u);  // UTF-16 without a storage encoding
    EXPECT_EQ(Read(*f, 2, &bytes), "<NULL>");
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(Read(*f, 3, &bytes), "");
    EXPECT_FALSE(f->get_IsNull());
    EXPECT_EQ(Read(*f, 4), "ёжик");
    // Short values take little room: four values fit one page.
    EXPECT_EQ(VarCharFileOf(*f)->get_LogicalPageCount(), 1u);
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(&report));
    EXPECT_TRUE(f->Diagnose(stream.get(), 4)) << Utf8(report);
}

TEST_F(VarCharFields, Utf8StorageRoundTrips) {
    auto f = Make(1, 8);
    f->put_StorageEncoding("UTF-8");
    Fill(*f, {"ёжик", "abc", nullptr, "ёжикёжик"});
    u32 bytes = 0;
    EXPECT_EQ(Read(*f, 1, &bytes), "ёжик");
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(Read(*f, 2), "abc");
    EXPECT_EQ(Read(*f, 3), "<NULL>");
    EXPECT_EQ(Read(*f, 4), "ёжик");  // eight bytes: four whole characters
    EXPECT_EQ(f->get_ItemBytes(), 8u);
}

TEST_F(VarCharFields, MaximumLengthLimitAndItsNoOp) {
    auto f = Make(0x0003);
    Fill(*f, {"abcdef", "xy"});
    WarningsCapture warnings;
    EXPECT_TRUE(f->put_MaxLength(100));  // the current length: nothing, no reindex
    EXPECT_TRUE(warnings.Lines().empty());
    try {
        f->put_MaxLength(2045);
        ADD_FAILURE() << "no error";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x80511u);
        EXPECT_EQ(MessageOf(e), "You have specify too big maximal length for VarChar field \"f\".");
    }
    EXPECT_EQ(f->get_MaxLength(), 100u);
    EXPECT_TRUE(warnings.Lines().empty());
    EXPECT_TRUE(f->put_MaxLength(2044));
    EXPECT_EQ(f->get_MaxLength(), 2044u);
    ASSERT_FALSE(warnings.Lines().empty());
    EXPECT_EQ(warnings.Lines()[0], "Reindex of : t.f");
    EXPECT_TRUE(f->put_MaxLength(3));
    EXPECT_EQ(Read(*f, 1), "abc");
    EXPECT_EQ(Read(*f, 2), "xy");
    bool found = false;
    EXPECT_EQ(schema->GetIntProperty(f->get_ItemID(), 81, &found), 3u);
}

TEST_F(VarCharFields, LegacyPagesBecomeRecordsInPageOrder) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        auto f = Make(0, 100, swap ? "s" : "n");
        LegacyFile legacy(swap);
        legacy.AddPage({"one", "two", "three"});
        legacy.AddPage({"four", ""});
        smart_ptr<LogicalFile_Imp> old = OldFile(legacy.Bytes(), swap ? 901 : 900);
        smart_ptr<VarCharFile> fresh = MakeRebuiltVarCharFile(*f);
        EXPECT_EQ(ConvertLegacyVarCharPages(*old, swap, *fresh, 200, String("f")), 5u);
        EXPECT_EQ(ReadAll(*fresh, 5), (std::vector<std::string>{"one", "two", "three", "four", ""}));
        fresh->Close();
        fresh->ThrowOut();
        t.table->get_RecordPtr()->RemoveField(f.get());
    }
}

TEST_F(VarCharFields, FieldTakesTheConvertedFile) {
    auto f = Make(0);
    Fill(*f, {nullptr, nullptr, nullptr});
    LegacyFile legacy(false);
    const std::u16string a = u"ab", b = u"ёж";
    legacy.AddPage({std::string(reinterpret_cast<const char*>(a.data()), 4),
                    std::string(reinterpret_cast<const char*>(b.data()), 4), std::string()});
    // The storage's value file holds the older layout, as the format upgrade finds it.
    LogicalFile_Imp* valueFile = dynamic_cast<FldStorage*>(f->get_FldStorage())->get_ValueFile();
    const std::vector<u8> bytes = legacy.Bytes();
    valueFile->put_Length(0);
    valueFile->Write(reinterpret_cast<const char*>(bytes.data()), 0, static_cast<u32>(bytes.size()));
    f->ConvertLegacyVarCharFile();
    EXPECT_EQ(Read(*f, 1), "ab");
    EXPECT_EQ(Read(*f, 2), "ёж");
    EXPECT_EQ(Read(*f, 3), "");
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(&report));
    EXPECT_TRUE(f->Diagnose(stream.get(), 4)) << Utf8(report);
}

TEST_F(VarCharFields, DamagedLegacyFilesFailNamingTheField) {
    struct Row {
        const char* what;
        std::function<std::vector<u8>(LegacyFile&)> damage;
    };
    const Row rows[] = {
        {"boundaries out of order",
         [](LegacyFile& l) {
             l.Put16(l.Page(2), 8186, 9);
             l.Put16(l.Page(2), 8184, 4);
             return l.Bytes();
         }},
        {"count past the page",
         [](LegacyFile& l) {
             l.Put16(l.Page(2), 8190, 5000);
             return l.Bytes();
         }},
        {"boundary into the boundary table",
         [](LegacyFile& l) {
             l.Put16(l.Page(2), 8182, 8189);
             return l.Bytes();
         }},
        {"item longer than the maximum", [](LegacyFile& l) {
             l.Put16(l.Page(2), 8182, 300);
             return l.Bytes();
         }},
        {"page number past the file", [](LegacyFile& l) { return l.Bytes({2, 9}); }},
        {"catalog without its end", [](LegacyFile& l) { return l.Bytes({2}, false); }},
    };
    u16 id = 910;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LegacyFile legacy(false);
        legacy.AddPage({"one", "two", "three"});
        smart_ptr<LogicalFile_Imp> old = OldFile(row.damage(legacy), id++);
        auto f = Make(0, 100, "damaged");
        smart_ptr<VarCharFile> fresh = MakeRebuiltVarCharFile(*f);
        try {
            ConvertLegacyVarCharPages(*old, false, *fresh, 200, String("damaged"));
            ADD_FAILURE() << "no error";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x99503u);
            EXPECT_NE(MessageOf(e).find("\"damaged\""), std::string::npos) << MessageOf(e);
        }
        fresh->Close();
        fresh->ThrowOut();
        t.table->get_RecordPtr()->RemoveField(f.get());
    }
}

TEST_F(VarCharFields, CloneReadsTheSourcesItems) {
    auto f = Make(1, 50);
    Fill(*f, {"first", nullptr, "third"});
    ClonedOn<ZVarChar> clone(*t.other, *f);
    EXPECT_EQ(clone->get_MaxLength(), 50u);
    EXPECT_EQ(VarCharFileOf(*clone.field), VarCharFileOf(*f));
    EXPECT_EQ(Read(*clone.field, 1), "first");
    EXPECT_EQ(Read(*clone.field, 2), "<NULL>");
    EXPECT_EQ(Read(*clone.field, 3), "third");
}

// A removed record whose item still holds bytes (a write that landed after the removal); the repair
// empties it, as the self-check demands, and leaves the other records alone. Not forced and not
// due, it changes nothing.
TEST_F(VarCharFields, RepairEmptiesTheItemOfARemovedRecord) {
    auto f = Make(1);
    Fill(*f, {"keep", "gone", "also"});
    t.table->get_TableStorage()->RemoveRecord(2);
    WriteVarCharItem(*f, 2, "gone", 4);
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(&report));
    EXPECT_FALSE(f->Diagnose(stream.get(), 4));
    EXPECT_NE(Utf8(report).find("(!) Length of deleted 2 record is NOT zero"), std::string::npos) << Utf8(report);
    f->RepairData(false);
    EXPECT_FALSE(f->Diagnose(nullptr, 0));
    f->Repair();
    String after;
    smart_ptr<String_Stream> again(new String_Stream(&after));
    EXPECT_TRUE(f->Diagnose(again.get(), 4)) << Utf8(after);
    EXPECT_EQ(Read(*f, 1), "keep");
    EXPECT_EQ(Read(*f, 3), "also");
}
}  // namespace varchar_fields
}  // namespace brik::test
