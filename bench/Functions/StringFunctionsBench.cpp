// Text functions and operators read through nodes, against the direct ICU call or the inline code:
// UPPER, LENGTH, SUBSTR and REPLACE over 10^6 texts of 16 to 64 units; REGEX_REPLACE with a constant
// pattern against the same pattern read per record; a + b * c through operator nodes against inline.
// After the runs: ns per read of each and the ratio of every pair.
#include <benchmark/benchmark.h>
#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "BoundFunction.h"
#include "Interfaces/I_Database.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Functions/ENode_Func_Operators.h"
#include "Nodes/Functions/FunctionRegistry.h"

#include "RatioReport.h"

using zbench::BoundFunction;

namespace {

using namespace brik;

constexpr u32 kReads = 1000000;

const std::vector<std::u16string>& Texts() {
    static const std::vector<std::u16string> texts = [] {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> length(16, 64);
        std::uniform_int_distribution<int> letter(0, 25);
        std::vector<std::u16string> v(kReads);
        for (std::u16string& text : v) {
            text.resize(static_cast<std::size_t>(length(rng)));
            for (char16_t& unit : text) unit = static_cast<char16_t>(u'a' + letter(rng));
        }
        return v;
    }();
    return texts;
}

// A text column: record r reads text r - 1.
class TextColumn : public ENode {
  public:
    explicit TextColumn(const std::vector<std::u16string>& texts) : ENode(kNode_Field), mTexts(texts) {
        mType = kExpr_STRING;
    }
    i32 get_Level() override { return kImmutable; }
    u32 get_StringLength(REC_ID) override { return 64; }
    String get_String(REC_ID record, i32 maxChars) override {
        mIsNull = false;
        const std::u16string& text = mTexts[record - 1];
        const std::size_t n = maxChars < 0 ? text.size() : std::min(text.size(), static_cast<std::size_t>(maxChars));
        return String(text.c_str(), static_cast<int>(n));
    }

  private:
    const std::vector<std::u16string>& mTexts;
};

// An integer column: record r reads r % 1000.
class IntColumn : public ENode {
  public:
    IntColumn() : ENode(kNode_Field) { mType = kExpr_INT; }
    i32 get_Level() override { return kImmutable; }
    i64 get_LLong(REC_ID record) override {
        mIsNull = false;
        return static_cast<i64>(record % 1000);
    }
};

smart_ptr<I_ENode> Text() { return smart_ptr<I_ENode>(new TextColumn(Texts())); }
smart_ptr<I_ENode> Str(const char* utf8) { return smart_ptr<I_ENode>(new ENode_Str(utf8)); }
smart_ptr<I_ENode> Int(i64 value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }


template <class Read>
void RunNodes(benchmark::State& state, Read read) {
    for (auto _ : state) {
        i64 sum = 0;
        for (REC_ID r = 1; r <= kReads; ++r) sum += read(r);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kReads);
}

void BM_UpperNodes(benchmark::State& state) {
    smart_ptr<ENode_Func> upper = BoundFunction("upper", {Text()});
    RunNodes(state, [&](REC_ID r) { return upper->get_String(r, -1).length(); });
}

void BM_UpperIcu(benchmark::State& state) {
    const std::vector<std::u16string>& texts = Texts();
    char16_t out[200];
    RunNodes(state, [&](REC_ID r) {
        const std::u16string& text = texts[r - 1];
        UErrorCode status = U_ZERO_ERROR;
        return u_strToUpper(out, 200, text.c_str(), static_cast<i32>(text.size()), nullptr, &status);
    });
}

void BM_LengthNodes(benchmark::State& state) {
    smart_ptr<ENode_Func> length = BoundFunction("length", {Text()});
    RunNodes(state, [&](REC_ID r) { return length->get_LLong(r); });
}

void BM_LengthIcu(benchmark::State& state) {
    const std::vector<std::u16string>& texts = Texts();
    RunNodes(state, [&](REC_ID r) { return u_strlen(texts[r - 1].c_str()); });
}

void BM_SubstrNodes(benchmark::State& state) {
    smart_ptr<ENode_Func> substr = BoundFunction("substr", {Text(), Int(5), Int(8)});
    RunNodes(state, [&](REC_ID r) { return substr->get_String(r, -1).length(); });
}

void BM_SubstrIcu(benchmark::State& state) {
    const std::vector<std::u16string>& texts = Texts();
    char16_t out[16];
    RunNodes(state, [&](REC_ID r) {
        u_strncpy(out, texts[r - 1].c_str() + 4, 8);
        return static_cast<i32>(out[0]);
    });
}

void BM_ReplaceNodes(benchmark::State& state) {
    smart_ptr<ENode_Func> replace = BoundFunction("replace", {Text(), Str("ab"), Str("xyz")});
    RunNodes(state, [&](REC_ID r) { return replace->get_String(r, -1).length(); });
}

void BM_ReplaceIcu(benchmark::State& state) {
    const std::vector<std::u16string>& texts = Texts();
    std::u16string out;
    RunNodes(state, [&](REC_ID r) {
        const std::u16string& text = texts[r - 1];
        out.clear();
        const char16_t* at = text.c_str();
        const char16_t* end = at + text.size();
        while (const char16_t* hit = u_strFindFirst(at, static_cast<i32>(end - at), u"ab", 2)) {
            out.append(at, hit);
            out += u"xyz";
            at = hit + 2;
        }
        out.append(at, end);
        return static_cast<i64>(out.size());
    });
}

void BM_RegexConstantPattern(benchmark::State& state) {
    smart_ptr<ENode_Func> regex = BoundFunction("regex_replace", {Text(), Str("[aeiou]+"), Str("#")});
    RunNodes(state, [&](REC_ID r) { return regex->get_String(r, -1).length(); });
}

void BM_RegexPatternPerRecord(benchmark::State& state) {
    static const std::vector<std::u16string> patterns(kReads, u"[aeiou]+");
    smart_ptr<ENode_Func> regex =
        BoundFunction("regex_replace", {Text(), smart_ptr<I_ENode>(new TextColumn(patterns)), Str("#")});
    RunNodes(state, [&](REC_ID r) { return regex->get_String(r, -1).length(); });
}

void BM_ArithmeticNodes(benchmark::State& state) {
    smart_ptr<I_ENode> a(new IntColumn()), b(new IntColumn()), c(new IntColumn());
    smart_ptr<I_ENode> product(CreateBinaryOperation(kOper_Mult, b, c));
    smart_ptr<I_ENode> sum(CreateBinaryOperation(kOper_Plus, a, product));
    RunNodes(state, [&](REC_ID r) { return sum->get_LLong(r); });
}

void BM_ArithmeticInline(benchmark::State& state) {
    RunNodes(state, [&](REC_ID r) {
        const i64 v = static_cast<i64>(r % 1000);
        benchmark::DoNotOptimize(v);
        return v + v * v;
    });
}

BENCHMARK(BM_UpperNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpperIcu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LengthNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LengthIcu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstrNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstrIcu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceIcu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexConstantPattern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexPatternPerRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArithmeticNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArithmeticInline)->Unit(benchmark::kMillisecond);

void Summary(zbench::RunTimes& ms) {
    zbench::PrintNsPerRead(ms,
                           {{"BM_UpperNodes", "BM_UpperIcu"},
                            {"BM_LengthNodes", "BM_LengthIcu"},
                            {"BM_SubstrNodes", "BM_SubstrIcu"},
                            {"BM_ReplaceNodes", "BM_ReplaceIcu"},
                            {"BM_RegexPatternPerRecord", "BM_RegexConstantPattern"},
                            {"BM_ArithmeticNodes", "BM_ArithmeticInline"}},
                           static_cast<double>(kReads));
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
