// MatchLike against std::regex, side by side: each LIKE pattern and the regular expression that
// means the same, over the same 10,000 texts. The regular expressions are compiled once; the
// counts of matching texts are checked equal before anything is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Services/WideStrings/MatchLike.h"

namespace {

using namespace brik;

constexpr int kTexts = 10000;

struct Corpus {
    std::vector<std::string> narrow;
    std::vector<std::u16string> wide;

    Corpus() {
        const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "50%", "consectetur", "adipiscing",
                               "elit", "sed", "do", "eiusmod", "tempor", "aaa", "banana", "bob"};
        std::mt19937 rng(11);
        std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
        std::uniform_int_distribution<int> count(3, 9);
        for (int i = 0; i < kTexts; ++i) {
            std::string text;
            for (int w = count(rng); w > 0; --w) {
                if (!text.empty()) text.push_back(' ');
                text += words[pick(rng)];
            }
            narrow.push_back(text);
            wide.emplace_back(text.begin(), text.end());
        }
    }
};

const Corpus& TheCorpus() {
    static const Corpus corpus;
    return corpus;
}

struct Pattern {
    const char* name;
    const char16_t* like;
    const char* regex;
};

const Pattern kPatterns[] = {
    {"prefix", u"lorem%", "lorem.*"},
    {"suffix", u"%ipsum", ".*ipsum"},
    {"contains", u"%dolor%", ".*dolor.*"},
    {"wildcards", u"%o_e%i_i%", ".*o.e.*i.i.*"},
    {"escape", u"%50\\%%", ".*50%.*"},
    {"backtrack", u"%a%a%a%b", ".*a.*a.*a.*b"},
    {"anchored", u"l___m %", "l...m .*"},
};

int CountLike(const Pattern& p) {
    const std::u16string pattern(p.like);
    int n = 0;
    for (const std::u16string& text : TheCorpus().wide)
        n += MatchLike(text.data(), static_cast<i32>(text.size()), pattern.data(), static_cast<i32>(pattern.size()),
                       u'\\') == kLikeMatch;
    return n;
}

int CountRegex(const std::regex& re) {
    int n = 0;
    for (const std::string& text : TheCorpus().narrow) n += std::regex_match(text, re);
    return n;
}

void BM_MatchLike(benchmark::State& state, const Pattern* p) {
    for (auto _ : state) benchmark::DoNotOptimize(CountLike(*p));
    state.SetItemsProcessed(state.iterations() * kTexts);
}

void BM_Regex(benchmark::State& state, const Pattern* p) {
    const std::regex re(p->regex, std::regex::ECMAScript | std::regex::optimize);
    for (auto _ : state) benchmark::DoNotOptimize(CountRegex(re));
    state.SetItemsProcessed(state.iterations() * kTexts);
}

// Console output as usual, then per pattern the time of each matcher and std::regex over MatchLike.
class SideBySideReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.benchmark_name();
            const std::size_t slash = name.find('/');
            const std::string pattern = name.substr(0, slash);
            (name.compare(slash + 1, 9, "MatchLike") == 0 ? mLike : mRegex)[pattern] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %-14s %-16s %14s %14s %8s\n", "pattern", "LIKE", "std::regex", "MatchLike us",
                    "std::regex us", "ratio");
        for (const Pattern& p : kPatterns) {
            auto like = mLike.find(p.name);
            auto regex = mRegex.find(p.name);
            if (like == mLike.end() || regex == mRegex.end()) continue;
            std::string likeText(p.like, p.like + std::char_traits<char16_t>::length(p.like));
            std::printf("%-10s %-14s %-16s %14.1f %14.1f %8.1f\n", p.name, likeText.c_str(), p.regex, like->second,
                        regex->second, regex->second / like->second);
        }
        std::printf("(ratio: std::regex time over MatchLike time, %d texts per run)\n", kTexts);
    }

  private:
    std::map<std::string, double> mLike;
    std::map<std::string, double> mRegex;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const Pattern& p : kPatterns) {
        const int like = CountLike(p);
        const int regex = CountRegex(std::regex(p.regex, std::regex::ECMAScript));
        if (like != regex) {
            std::fprintf(stderr, "%s: MatchLike finds %d texts, std::regex %d\n", p.name, like, regex);
            return 1;
        }
        std::printf("%-10s matches %d of %d texts\n", p.name, like, kTexts);
        benchmark::RegisterBenchmark((std::string(p.name) + "/MatchLike").c_str(), BM_MatchLike, &p)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string(p.name) + "/std::regex").c_str(), BM_Regex, &p)
            ->Unit(benchmark::kMicrosecond);
    }
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
