// Byte, format and list functions read through nodes against the code under them: MD5 over 10^5 texts
// against the digest of the same bytes; FORMAT per record (constant options, and options read per
// record that do not change) against unum_formatDouble with one reused formatter; SORTLIST of 1000
// items against std::sort with the same collator. After the runs: us per read of each and the ratios.
#include <benchmark/benchmark.h>
#include <unicode/unum.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BoundFunction.h"
#include "Codecs/MD5.h"
#include "Interfaces/I_Database.h"
#include "Localization/I_Collator.h"
#include "Localization/I_Locale.h"
#include "Localization/Localization.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Functions/FunctionRegistry.h"

#include "RatioReport.h"

using zbench::BoundFunction;

namespace {

using namespace brik;

constexpr u32 kTexts = 100000;
constexpr u32 kListItems = 1000;

std::u16string RandomWord(std::mt19937& rng, int least, int most) {
    std::uniform_int_distribution<int> length(least, most);
    std::uniform_int_distribution<int> letter(0, 25);
    std::u16string text(static_cast<std::size_t>(length(rng)), u'a');
    for (char16_t& unit : text) unit = static_cast<char16_t>(u'a' + letter(rng));
    return text;
}

const std::vector<std::u16string>& Texts() {
    static const std::vector<std::u16string> texts = [] {
        std::mt19937 rng(57);
        std::vector<std::u16string> v(kTexts);
        for (std::u16string& text : v) text = RandomWord(rng, 16, 64);
        return v;
    }();
    return texts;
}

const std::u16string& List() {
    static const std::u16string list = [] {
        std::mt19937 rng(7);
        std::u16string text;
        for (u32 i = 0; i < kListItems; ++i) {
            if (i) text += u',';
            text += RandomWord(rng, 3, 12);
        }
        return text;
    }();
    return list;
}

class TextColumn : public ENode {
  public:
    explicit TextColumn(const std::vector<std::u16string>& texts) : ENode(kNode_Field), mTexts(texts) {
        mType = kExpr_STRING;
    }
    i32 get_Level() override { return kImmutable; }
    String get_String(REC_ID record, i32) override {
        mIsNull = false;
        const std::u16string& text = mTexts[(record - 1) % mTexts.size()];
        return String(text.c_str(), static_cast<int>(text.size()));
    }

  private:
    const std::vector<std::u16string>& mTexts;
};

// Record r reads r * 1.25.
class DoubleColumn : public ENode {
  public:
    DoubleColumn() : ENode(kNode_Field) { mType = kExpr_DOUBLE; }
    i32 get_Level() override { return kImmutable; }
    double get_Double(REC_ID record) override {
        mIsNull = false;
        return record * 1.25;
    }
};

smart_ptr<I_ENode> Str(const char16_t* text) { return smart_ptr<I_ENode>(new ENode_Str(text, static_cast<u32>(std::u16string(text).size()))); }


template <class Read>
void RunReads(benchmark::State& state, u32 reads, Read read) {
    for (auto _ : state) {
        i64 sum = 0;
        for (REC_ID r = 1; r <= reads; ++r) sum += read(r);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * reads);
}

void BM_Md5Nodes(benchmark::State& state) {
    smart_ptr<ENode_Func> md5 = BoundFunction("md5", {smart_ptr<I_ENode>(new TextColumn(Texts()))});
    RunReads(state, kTexts, [&](REC_ID r) { return md5->get_String(r, -1).length(); });
}

void BM_Md5Code(benchmark::State& state) {
    // The same bytes: the texts are ASCII, so their 8-bit form is one byte per unit.
    std::vector<std::string> bytes;
    for (const std::u16string& text : Texts()) bytes.emplace_back(text.begin(), text.end());
    unsigned char digest[16];
    RunReads(state, kTexts, [&](REC_ID r) {
        const std::string& b = bytes[r - 1];
        GetMD5OfBytes(b.data(), b.size(), digest);
        return static_cast<i64>(digest[0]);
    });
}

void BM_FormatNodes(benchmark::State& state) {
    smart_ptr<ENode_Func> format = BoundFunction(
        "format", {smart_ptr<I_ENode>(new DoubleColumn), Str(u"#,##0.00"), Str(u"kNumberFormat"), Str(u"en_US")});
    RunReads(state, kTexts, [&](REC_ID r) { return format->get_String(r, -1).length(); });
}

void BM_FormatOptionsPerRecord(benchmark::State& state) {
    static const std::vector<std::u16string> patterns{u"#,##0.00"};
    static const std::vector<std::u16string> types{u"kNumberFormat"};
    static const std::vector<std::u16string> locales{u"en_US"};
    smart_ptr<ENode_Func> format = BoundFunction(
        "format", {smart_ptr<I_ENode>(new DoubleColumn), smart_ptr<I_ENode>(new TextColumn(patterns)),
                   smart_ptr<I_ENode>(new TextColumn(types)), smart_ptr<I_ENode>(new TextColumn(locales))});
    RunReads(state, kTexts, [&](REC_ID r) { return format->get_String(r, -1).length(); });
}

void BM_FormatIcu(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string pattern = u"#,##0.00";
    UNumberFormat* format =
        unum_open(UNUM_PATTERN_DECIMAL, pattern.c_str(), static_cast<int32_t>(pattern.size()), "en_US", nullptr, &status);
    UChar out[64];
    RunReads(state, kTexts, [&](REC_ID r) {
        UErrorCode s = U_ZERO_ERROR;
        const int32_t n = unum_formatDouble(format, r * 1.25, out, 64, nullptr, &s);
        // The node gives each result its own text.
        return static_cast<i64>(String(out, n).length());
    });
    unum_close(format);
}

void BM_SortListNodes(benchmark::State& state) {
    static const std::vector<std::u16string> lists{List()};
    smart_ptr<ENode_Func> sorted = BoundFunction("sortlist", {smart_ptr<I_ENode>(new TextColumn(lists))});
    RunReads(state, 1, [&](REC_ID r) { return sorted->get_String(r, -1).length(); });
}

void BM_SortListStdSort(benchmark::State& state) {
    RunReads(state, 1, [&](REC_ID) {
        // As the node does per record: a fresh collator with the same attributes.
        smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
        std::unique_ptr<I_Collator> collator(system->get_Locale()->CreateCollator());
        i32 error = 0;
        collator->put_Attribute(kNumericCollation, 16, error);
        collator->put_Attribute(kStrength, 1, error);
        collator->put_Attribute(kCaseLevel, 16, error);
        std::vector<std::u16string> items;
        const std::u16string& list = List();
        std::size_t start = 0;
        for (std::size_t comma; (comma = list.find(u',', start)) != std::u16string::npos; start = comma + 1)
            items.push_back(list.substr(start, comma - start));
        items.push_back(list.substr(start));
        std::sort(items.begin(), items.end(), [&](const std::u16string& a, const std::u16string& b) {
            i32 e = 0;
            return collator->Compare(a.c_str(), static_cast<i32>(a.size()), b.c_str(), static_cast<i32>(b.size()), e) < 0;
        });
        std::u16string joined;
        for (const std::u16string& item : items) {
            if (!joined.empty()) joined += u',';
            joined += item;
        }
        return static_cast<i64>(String(joined.c_str(), static_cast<int>(joined.size())).length());
    });
}

BENCHMARK(BM_Md5Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5Code)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatOptionsPerRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatIcu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortListNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortListStdSort)->Unit(benchmark::kMillisecond);

void Summary(zbench::RunTimes& ms) {
    const struct {
        const char* first;
        const char* second;
        u32 reads;
    } pairs[] = {{"BM_Md5Nodes", "BM_Md5Code", kTexts},
                 {"BM_FormatNodes", "BM_FormatIcu", kTexts},
                 {"BM_FormatOptionsPerRecord", "BM_FormatIcu", kTexts},
                 {"BM_SortListNodes", "BM_SortListStdSort", 1}};
    std::printf("\n");
    for (const auto& pair : pairs) {
        const double first = ms[pair.first] * 1e3 / static_cast<double>(pair.reads);
        const double second = ms[pair.second] * 1e3 / static_cast<double>(pair.reads);
        std::printf("us/read: %s %.3f, %s %.3f, ratio %.2f\n", pair.first, first, pair.second, second,
                    second > 0 ? first / second : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
