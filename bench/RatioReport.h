#pragma once

// The console report plus a closing summary that compares runs by their function name.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Start/KernelStart.h"

namespace zbench {

// Adjusted real time of each finished run, in the run's unit, by function name; 0 for one not run.
using RunTimes = std::map<std::string, double>;

// times[a] / times[b]; 0 when b did not run.
inline double Ratio(RunTimes& times, const std::string& a, const std::string& b) {
    return times[b] > 0 ? times[a] / times[b] : 0.0;
}

// For pairs of runs timed in milliseconds over `reads` reads each: a blank line, then per pair the
// ns per read of both and their ratio.
inline void PrintNsPerRead(RunTimes& ms, const std::vector<std::pair<const char*, const char*>>& pairs,
                           double reads) {
    std::printf("\n");
    for (const auto& [a, b] : pairs) {
        const double first = ms[a] * 1e6 / reads;
        const double second = ms[b] * 1e6 / reads;
        std::printf("ns/read: %s %.2f, %s %.2f, ratio %.1f\n", a, first, b, second, second > 0 ? first / second : 0.0);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::function<void(RunTimes&)> summary) : mSummary(std::move(summary)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                mTimes[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        mSummary(mTimes);
    }

  private:
    std::function<void(RunTimes&)> mSummary;
    RunTimes mTimes;
};

// Runs the benchmarks of a program on a started kernel, then prints the summary.
inline int RunWithSummary(int argc, char** argv, std::function<void(RunTimes&)> summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    brik::ZeloraInit(1048576);
    RatioReporter reporter(std::move(summary));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    brik::ZeloraShutDown();
    return 0;
}

}  // namespace zbench
