// Stored index files with one data page damaged (random bytes, or counts forged just past what the
// page holds): every search, insert, remove, dump and self-check either works or raises an index
// error, and nothing reads or writes outside the page (the sanitizer build watches that).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../Byte/ByteKit.h"
#include "../Compound/CompoundKit.h"
#include "../Hash/HashKit.h"
#include "../String/StringKit.h"
#include "../Unique/UniqueKit.h"
#include "../WithOrder/WithOrderKit.h"
#include "Indexes/Pages/PageBytes.h"
#include "Sets/Range.h"

namespace brik::index_test {
namespace {

using page_bytes::Get16;
using page_bytes::Get32;
using page_bytes::Put16;
using page_bytes::Put32;

constexpr u32 kPage = 4096;
constexpr u32 kPageCorrupted = 0x83502;

enum class Layout { NotUnique, Unique, Byte };

// One index kind: its index object over a file, its values, the records the build stores, and
// where its page fields lie.
struct Kind {
    const char* name;
    Layout layout;
    std::function<smart_ptr<Index_Imp>(smart_ptr<I_File>)> make;
    std::function<smart_ptr<I_Value>(u32)> value;  // the i-th value in key order
    u32 values;                                    // values 0..values-1 get perValue records each
    u32 perValue;
    u32 bigRecords;  // records of one more value (index `values`), enough for a big run; 0: none
    u32 minEntry;    // fewest bytes of a not-unique entry
    // Offset of entry 0's ValueCount on a not-unique page.
    std::function<u32(const u8*)> firstCountAt;
    std::function<void(u32 i, REC_ID r)> noteRecord;  // the field's copy of a stored record
    std::function<void(Index_Imp*, u32 i)> extraStep;  // searches of the kind's own
};

u32 ValueCountOf(const Kind& kind, u32 i) { return i < kind.values ? kind.perValue : kind.bigRecords; }
u32 AllValues(const Kind& kind) { return kind.values + (kind.bigRecords ? 1u : 0u); }

REC_ID FirstRecord(const Kind& kind, u32 i) { return i * kind.perValue + 1; }

std::vector<REC_ID> Expected(const Kind& kind, u32 i) {
    std::vector<REC_ID> out;
    for (u32 k = 0; k < ValueCountOf(kind, i); ++k) out.push_back(FirstRecord(kind, i) + k);
    return out;
}

REC_ID MaxRecord(const Kind& kind) {
    return FirstRecord(kind, kind.values) + kind.bigRecords;
}

std::u16string Numbered(const char16_t* prefix, u32 i) {
    std::u16string text(prefix);
    const std::string digits = std::to_string(100000 + i);
    text.insert(text.end(), digits.begin(), digits.end());
    return text;
}

// Long-lived helpers the index objects borrow.
struct Helpers {
    smart_ptr<I_Localizable> loc = string_test::MakeLocalizable();
    smart_ptr<I_PropertyContainer> style = string_test::MakeStyle(string_test::StyleOptions{});
    smart_ptr<FakeField> field{new FakeField()};
};

Helpers& Shared() {
    static Helpers helpers;
    return helpers;
}

smart_ptr<I_Value> StringValue(u32 i) {
    smart_ptr<I_Value> v(new Value_text_null(Shared().loc));
    const std::u16string t = Numbered(u"w", i);
    v->put_String(t.data(), t.data() + t.size());
    return v;
}

std::vector<Kind> Kinds() {
    const auto fixed = [](const u8*) { return Index_NotUnique_Page::kHeaderSize + 4u; };
    std::vector<Kind> kinds;
    kinds.push_back(Kind{"NotUnique", Layout::NotUnique,
                         [](smart_ptr<I_File> f) { return smart_ptr<Index_Imp>(NewIndex(std::move(f)).get()); },
                         [](u32 i) { return Long(static_cast<i32>(i)); }, 600, 3, 1500, 8, fixed, nullptr, nullptr});
    kinds.push_back(Kind{"WithOrder", Layout::NotUnique,
                         [](smart_ptr<I_File> f) { return smart_ptr<Index_Imp>(NewOrdered(std::move(f)).get()); },
                         [](u32 i) { return Long(static_cast<i32>(i)); }, 600, 3, 1500, 8, fixed, nullptr,
                         [](Index_Imp* index, u32 i) {
                             index->SetRecIDsOrdered(Long(static_cast<i32>(i)).get(), SetOf({900001, 900003, 900002}));
                         }});
    kinds.push_back(Kind{"Hash", Layout::NotUnique,
                         [](smart_ptr<I_File> f) {
                             return smart_ptr<Index_Imp>(NewHash(std::move(f), Shared().field.get(), false).get());
                         },
                         [](u32 i) { return Text(Numbered(u"h", i)); }, 700, 2, 0, 8, fixed,
                         [](u32 i, REC_ID r) { Shared().field->values[r] = Numbered(u"h", i); }, nullptr});
    kinds.push_back(Kind{"String", Layout::NotUnique,
                         [](smart_ptr<I_File> f) {
                             Value_text_null key(Shared().loc);
                             return smart_ptr<Index_Imp>(new Index_String(&key, nullptr, std::move(f), 9, String("sidx"),
                                                                          false, Shared().style.get()));
                         },
                         StringValue, 600, 2, 1500, 5,
                         [](const u8* page) { return Index_NotUnique_Page::kHeaderSize + 1u + page[4] ; }, nullptr,
                         [](Index_Imp* index, u32) {
                             smart_ptr<I_Value> head(new Value_text_null(Shared().loc));
                             head->put_String(u"w1000");
                             index->FindStartsWith(head.get(), 1u << 20);
                         }});
    kinds.push_back(Kind{"Compound", Layout::NotUnique,
                         [](smart_ptr<I_File> f) { return smart_ptr<Index_Imp>(NewCompound(std::move(f)).get()); },
                         [](u32 i) { return Key(static_cast<i32>(i), Numbered(u"k", i)); }, 500, 2, 0,
                         Index_Compound_Page::kMinEntrySize,
                         [](const u8* page) { return Index_NotUnique_Page::kHeaderSize + 2u + Get16(page + 4); }, nullptr,
                         [](Index_Imp* index, u32 i) {
                             index->FindByPrefix(Prefix(static_cast<i32>(i)).get());
                             index->RemoveByPrefix(Prefix(static_cast<i32>(i + 1)).get());
                         }});
    kinds.push_back(Kind{"Unique", Layout::Unique,
                         [](smart_ptr<I_File> f) {
                             return smart_ptr<Index_Imp>(NewUnique(std::move(f), Value_long(0), FieldStandIn()).get());
                         },
                         [](u32 i) { return Long(static_cast<i32>(i)); }, 1500, 1, 0, 8, nullptr, nullptr, nullptr});
    kinds.push_back(Kind{"Byte", Layout::Byte,
                         [](smart_ptr<I_File> f) { return smart_ptr<Index_Imp>(byte_test::NewByteIndex(std::move(f)).get()); },
                         [](u32 i) { return byte_test::Byte(i); }, 8, 700, 2500, 4, nullptr, nullptr, nullptr});
    return kinds;
}

// The file of a built and closed index, and where its data pages lie in it.
struct Built {
    std::vector<char> image;
    std::vector<u64> dataPages;
};

const Built& Build(const Kind& kind) {
    static std::map<std::string, Built> built;
    auto found = built.find(kind.name);
    if (found != built.end()) return found->second;
    smart_ptr<I_File> file(new File_RAM());
    smart_ptr<Index_Imp> index = kind.make(file);
    index->Create();
    for (u32 i = 0; i < AllValues(kind); ++i) {
        smart_ptr<I_Value> v = kind.value(i);
        for (REC_ID r : Expected(kind, i)) {
            if (kind.noteRecord) kind.noteRecord(i, r);
            index->AddRecord(v.get(), r);
        }
    }
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    Built out;
    for (u32 p = index->get_FirstDataPage(); p <= index->get_LogicalPageCount(); ++p)
        out.dataPages.push_back(index->get_PageOffset(index->get_Inventory()->LogicalToPhysical(p)));
    index->Close();
    if (!file->get_IsOpen()) file->Open();
    out.image.resize(static_cast<size_t>(file->get_Length()));
    file->Read(out.image.data(), 0, static_cast<u32>(out.image.size()));
    file->Close();
    return built.emplace(kind.name, std::move(out)).first->second;
}

// One damage done to the chosen data page.
struct Damage {
    std::string name;
    std::function<void(u8* page)> apply;
    u32 pageChoice;  // index into the data pages, modulo their count
};

std::vector<Damage> Damages(const Kind& kind) {
    std::vector<Damage> out;
    for (u32 seed : {1u, 2u, 3u, 4u, 5u}) {
        out.push_back({"random bytes, seed " + std::to_string(seed),
                       [seed](u8* page) {
                           std::mt19937 gen(seed);
                           for (u32 k = 0; k < kPage; ++k) page[k] = static_cast<u8>(gen());
                       },
                       seed * 7});
    }
    const u32 middle = 1;  // a page with neighbours on both sides where there are three
    switch (kind.layout) {
        case Layout::NotUnique: {
            const u32 pastValues = (kPage - 4) / kind.minEntry + 1;
            const auto firstCountAt = kind.firstCountAt;
            out.push_back({"ValuesCount one past the page",
                           [pastValues](u8* p) { Put16(p, static_cast<u16>(pastValues)); }, middle});
            out.push_back({"ValuesCount 0xFFFF", [](u8* p) { Put16(p, 0xFFFF); }, middle});
            out.push_back({"RecIDsCount one past the page", [](u8* p) { Put16(p + 2, (kPage - 4) / 4 + 1); }, middle});
            out.push_back({"RecIDsCount 0xFFFF", [](u8* p) { Put16(p + 2, 0xFFFF); }, middle});
            out.push_back({"RecIDsCount one more than the lists",
                           [](u8* p) { Put16(p + 2, static_cast<u16>(Get16(p + 2) + 1)); }, middle});
            out.push_back({"first list past the page",
                           [firstCountAt](u8* p) {
                               const u32 at = firstCountAt(p);
                               Put32(p + at, Get32(p + at) + 0x4000);
                           },
                           middle});
            out.push_back({"ValueCount 0xFFFFFFFF", [firstCountAt](u8* p) { Put32(p + firstCountAt(p), 0xFFFFFFFFu); },
                           middle});
            // The last data page holds the big run's last page where the kind has one.
            out.push_back({"big page ValueCount past the page",
                           [firstCountAt](u8* p) { Put32(p + firstCountAt(p), 0x10000); }, 0xFFFFFFFFu});
            if (kind.minEntry == Index_Compound_Page::kMinEntrySize)
                out.push_back({"entry length past the page", [](u8* p) { Put16(p + 4, 0xFFFF); }, middle});
            break;
        }
        case Layout::Unique:
            out.push_back({"count one past the page", [](u8* p) { Put32(p, (kPage - 4) / 8 + 1); }, middle});
            out.push_back({"count 0x10000", [](u8* p) { Put32(p, 0x10000); }, middle});
            out.push_back({"count 0xFFFFFFFF", [](u8* p) { Put32(p, 0xFFFFFFFFu); }, middle});
            break;
        case Layout::Byte:
            out.push_back({"count one past the page", [](u8* p) { Put32(p, (kPage - 4) / 4 + 1); }, middle});
            out.push_back({"count 0xFFFFFFFF", [](u8* p) { Put32(p, 0xFFFFFFFFu); }, 0xFFFFFFFFu});
            break;
    }
    return out;
}

// What the steps on a damaged index raised; anything but an index error of a damaged file, or a
// refused operation, is a failure, and so is a wrong answer.
struct Outcome {
    std::set<u32> codes;
    std::vector<std::string> failures;

    void Step(const std::string& what, const std::function<void()>& step) {
        try {
            step();
        } catch (const xIndexError& e) {
            const u32 code = e.get_ErrorCode();
            if (code >= 0x83500 && code <= 0x83504)
                codes.insert(code);
            else
                failures.push_back(what + ": index error " + std::to_string(code));
        } catch (const xFeatureError& e) {
            if (e.get_ErrorCode() != 0xA000) failures.push_back(what + ": feature error");
        } catch (const xException& e) {
            failures.push_back(what + ": exception " + std::to_string(e.get_ErrorCode()));
        }
    }
};

std::vector<REC_ID> Sorted(smart_ptr<I_RowSet> rows) {
    std::vector<REC_ID> ids = Ids(std::move(rows));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The values searched: spread over every page, the big value included.
std::vector<u32> Probes(const Kind& kind) {
    std::vector<u32> out;
    const u32 all = AllValues(kind);
    const u32 step = std::max<u32>(1, all / 24);
    for (u32 i = 0; i < all; i += step) out.push_back(i);
    out.push_back(all - 1);
    return out;
}

Outcome Exercise(const Kind& kind, const std::vector<char>& image) {
    Outcome out;
    smart_ptr<I_File> file(new File_RAM());
    file->Create();
    file->Write(image.data(), 0, static_cast<u32>(image.size()));
    file->Close();
    smart_ptr<Index_Imp> index = kind.make(file);
    out.Step("Open", [&] { index->Open(); });
    if (!index->get_IsOpen()) return out;

    Report report;
    bool diagnosed = true;
    EXPECT_NO_THROW(diagnosed = index->Diagnose(nullptr, 0));
    EXPECT_FALSE(diagnosed) << "self-check passes a damaged page";
    EXPECT_NO_THROW(diagnosed = index->Diagnose(report.stream.get(), 3));
    EXPECT_FALSE(diagnosed) << report.str();

    const REC_ID maxRecord = MaxRecord(kind) + 10;
    for (u32 i : Probes(kind)) {
        const std::string at = " of value " + std::to_string(i);
        smart_ptr<I_Value> v = kind.value(i);
        const std::vector<REC_ID> expected = Expected(kind, i);
        // An answer that comes is the sound one: the damaged page is refused, never read.
        out.Step("FindAsArraySet" + at, [&] {
            const std::vector<REC_ID> got = Sorted(index->FindAsArraySet(v.get(), 0xFFFFFFFFu));
            if (got != expected) out.failures.push_back("FindAsArraySet" + at + " answers wrongly");
        });
        out.Step("FindAsBitSet" + at, [&] {
            const std::vector<REC_ID> got = Sorted(index->FindAsBitSet(v.get(), maxRecord));
            if (got != expected) out.failures.push_back("FindAsBitSet" + at + " answers wrongly");
        });
        out.Step("FindCount" + at, [&] {
            u32 count = 0;
            index->FindCount(v.get(), &count);
            if (count != expected.size()) out.failures.push_back("FindCount" + at + " answers wrongly");
        });
        out.Step("FindSingleValue" + at, [&] { index->FindSingleValue(v.get()); });
    }
    out.Step("range", [&] {
        smart_ptr<Range> range(MakeNewRange(true, kind.value(1), kind.value(AllValues(kind) - 2), true));
        index->FindAsArraySet(range.get(), 0xFFFFFFFFu);
        index->FindAsBitSet(range.get(), maxRecord);
    });
    out.Step("FindFirstN", [&] { index->FindFirstN(100, 0); });
    out.Step("iterator", [&] {
        smart_ptr<I_IndexIterator> it = index->CreateIterator();
        u32 steps = 0;
        for (REC_ID r = it->First(); r != 0 && steps < 100000; r = it->Next(nullptr)) ++steps;
    });
    out.Step("Dump", [&] {
        Report dump;
        index->Dump(dump.stream.get());
    });
    out.Step("LoadAllPages", [&] { index->LoadAllPages(); });

    REC_ID fresh = maxRecord + 1000;
    for (u32 i : Probes(kind)) {
        const std::string at = " of value " + std::to_string(i);
        smart_ptr<I_Value> v = kind.value(i);
        const REC_ID r = fresh++;
        out.Step("AddRecord" + at, [&] {
            if (kind.noteRecord) kind.noteRecord(i, r);
            index->AddRecord(v.get(), r);
        });
        out.Step("DeleteRecord" + at, [&] { index->DeleteRecord(v.get(), FirstRecord(kind, i)); });
        if (kind.extraStep) out.Step("own search" + at, [&] { kind.extraStep(index.get(), i); });
    }
    out.Step("AddRecord of a new value", [&] {
        const u32 i = AllValues(kind) + 3;
        if (kind.noteRecord) kind.noteRecord(i, fresh);
        index->AddRecord(kind.value(i).get(), fresh);
    });
    EXPECT_NO_THROW(index->Diagnose(report.stream.get(), 3));
    out.Step("Close", [&] { index->Close(); });
    return out;
}

class CorruptPageTest : public ::testing::TestWithParam<size_t> {};

TEST_P(CorruptPageTest, DamagedDataPageIsRefusedNeverReadPast) {
    const Kind kind = Kinds()[GetParam()];
    const Built& built = Build(kind);
    ASSERT_GE(built.dataPages.size(), 3u) << "the build fills several data pages";
    for (const Damage& damage : Damages(kind)) {
        SCOPED_TRACE(damage.name);
        std::vector<char> image = built.image;
        const u32 choice = damage.pageChoice == 0xFFFFFFFFu ? static_cast<u32>(built.dataPages.size() - 1)
                                                            : damage.pageChoice % static_cast<u32>(built.dataPages.size());
        const u64 at = built.dataPages[choice];
        ASSERT_LE(at + kPage, image.size());
        damage.apply(reinterpret_cast<u8*>(image.data() + at));
        const Outcome outcome = Exercise(kind, image);
        std::ostringstream failures;
        for (const std::string& f : outcome.failures) failures << f << "\n";
        EXPECT_TRUE(outcome.failures.empty()) << failures.str();
        EXPECT_TRUE(outcome.codes.count(kPageCorrupted)) << "no search met the damaged page";
    }
}

// The sound file, through the same steps: every answer right, nothing raised.
TEST_P(CorruptPageTest, SoundFileAnswersEverything) {
    const Kind kind = Kinds()[GetParam()];
    const Built& built = Build(kind);
    smart_ptr<I_File> file(new File_RAM());
    file->Create();
    file->Write(built.image.data(), 0, static_cast<u32>(built.image.size()));
    file->Close();
    smart_ptr<Index_Imp> index = kind.make(file);
    index->Open();
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    for (u32 i : Probes(kind))
        EXPECT_EQ(Sorted(index->FindAsArraySet(kind.value(i).get(), 0xFFFFFFFFu)), Expected(kind, i)) << i;
    index->Close();
}

INSTANTIATE_TEST_SUITE_P(Kinds, CorruptPageTest, ::testing::Range<size_t>(0, 7),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(Kinds()[info.param].name); });

// Hand-made compound pages whose entries and counts pass the load check while one entry's text part
// claims more bytes than its entry holds. Every reader of that value raises 0x83502 instead of
// reading on: past the next entries, or past the page when the entry lies in its last bytes.
struct ForgedText {
    const char* name;
    bool atPageEnd;  // the first entry is widened so the forged one ends where the RecIDs begin
    u8 textBytes;    // what the forged entry's text length byte says (the text holds 2)
};

class ForgedCompoundText : public ::testing::TestWithParam<ForgedText> {};

// Entries (2, "a") record 1, (2, "b") record 2 with the forged length, (3, "c") record 3 unless the
// forged entry ends the entries.
std::vector<u8> ForgedPage(const ForgedText& c) {
    std::vector<u8> page(kPage, 0);
    struct Entry {
        smart_ptr<I_Value> key;
        REC_ID record;
    };
    std::vector<Entry> entries{{Key(2, u"a"), 1}, {Key(2, u"b"), 2}};
    if (!c.atPageEnd) entries.push_back({Key(3, u"c"), 3});
    const u32 ids = static_cast<u32>(entries.size());
    u32 sizes = 0;
    for (const Entry& e : entries) sizes += e.key->get_ByteLengthForIndex() + 4;
    const u32 widen = c.atPageEnd ? kPage - 4 * ids - Index_NotUnique_Page::kHeaderSize - sizes : 0;
    Put16(page.data(), static_cast<u16>(ids));
    Put16(page.data() + 2, static_cast<u16>(ids));
    u32 at = Index_NotUnique_Page::kHeaderSize;
    for (u32 i = 0; i < ids; ++i) {
        const Entry& e = entries[i];
        const u32 length = e.key->get_ByteLengthForIndex() - 2 + (i == 0 ? widen : 0);
        e.key->CopyToIndex(page.data() + at, false);
        Put16(page.data() + at, static_cast<u16>(length));
        // The text's length byte follows the length word and the long part.
        if (i == 1) page[at + 2 + 4] = c.textBytes;
        Put32(page.data() + at + 2 + length, 1);
        at += 2 + length + 4;
        Put32(page.data() + kPage - 4 - 4 * i, e.record);
    }
    if (c.atPageEnd) {
        EXPECT_EQ(at, kPage - 4 * ids) << "the forged entry ends where the RecIDs begin";
    }
    return page;
}

TEST_P(ForgedCompoundText, EveryReaderOfTheValueRaisesInsteadOfReadingOn) {
    const ForgedText& c = GetParam();
    smart_ptr<I_File> file(new File_RAM());
    smart_ptr<Index_Compound> index = NewCompound(file);
    index->Create();
    index->AddRecord(Key(2, u"a").get(), 1);
    const u32 dataPage = index->get_FirstDataPage();
    const u64 at = index->get_PageOffset(index->get_Inventory()->LogicalToPhysical(dataPage));
    index->Close();
    if (!file->get_IsOpen()) file->Open();
    const std::vector<u8> page = ForgedPage(c);
    file->Write(reinterpret_cast<const char*>(page.data()), at, kPage);
    file->Close();
    index = NewCompound(file);
    index->Open();

    // The page loads: a search of the leading long parts never reaches the text.
    EXPECT_EQ(Sorted(index->FindByPrefix(Prefix(2).get())), (std::vector<REC_ID>{1, 2}));
    bool diagnosed = true;
    EXPECT_NO_THROW(diagnosed = index->Diagnose(nullptr, 0));
    EXPECT_FALSE(diagnosed) << "self-check passes the forged text length";
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"FindAsArraySet of the forged value", [&] { index->FindAsArraySet(Key(2, u"b").get(), 0xFFFFFFFFu); }},
        {"FindAsArraySet of its neighbour", [&] { index->FindAsArraySet(Key(2, u"a").get(), 0xFFFFFFFFu); }},
        {"FindByPrefix with values",
         [&] {
             smart_ptr<IndexValueArray> values(new IndexValueArray());
             index->FindByPrefix(Prefix(2).get(), values.get());
         }},
        {"iterator values",
         [&] {
             smart_ptr<I_IndexIterator> it = index->CreateIterator();
             smart_ptr<I_Value> v = Key(0, u"");
             for (REC_ID r = it->First(); r != 0; r = it->Next(nullptr)) it->GetValue(v.get());
         }},
        {"AddRecord beside it", [&] { index->AddRecord(Key(2, u"c").get(), 9); }},
    };
    for (const auto& [what, step] : steps) {
        try {
            step();
            ADD_FAILURE() << what << ": the forged value was read";
        } catch (const xIndexError& e) {
            EXPECT_EQ(e.get_ErrorCode(), kPageCorrupted) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ForgedCompoundText,
                         ::testing::Values(ForgedText{"PastThePage", true, 255}, ForgedText{"PastItsEntry", false, 40}),
                         [](const ::testing::TestParamInfo<ForgedText>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brik::index_test
