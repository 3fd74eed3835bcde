// The seed loop of the crash tests. Environment: ZELORA_CRASH_SEED repeats one seed,
// ZELORA_CRASH_ITERATIONS sets how many seeds the scalable loops run (`make soak`),
// ZELORA_CRASH_MAX_FAILURES stops a loop after that many failing seeds. A failing seed is
// printed with the line that repeats it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "Base/Types.h"
#include "Exceptions/Exceptions.h"

namespace brik::test {

inline u64 EnvNumber(const char* name, u64 fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtoull(text, nullptr, 10);
}

struct CrashLoop {
    u64 iterations = 1000;  // seeds 1..iterations
    bool scalable = false;  // ZELORA_CRASH_ITERATIONS overrides `iterations`
    u64 maxFailures = 5;    // ZELORA_CRASH_MAX_FAILURES overrides

    // Runs `body` for every seed; a seed fails when the body answers false, adds a test failure
    // or throws. Answers the number of failing seeds.
    u64 Run(const std::function<bool(u64 seed)>& body) const {
        const u64 only = EnvNumber("ZELORA_CRASH_SEED", 0);
        const u64 count = only ? 1 : scalable ? EnvNumber("ZELORA_CRASH_ITERATIONS", iterations) : iterations;
        const u64 limit = EnvNumber("ZELORA_CRASH_MAX_FAILURES", maxFailures);
        u64 failures = 0;
        for (u64 i = 0; i < count && failures < limit; ++i) {
            const u64 seed = only ? only : i + 1;
            const int before = PartCount();
            bool ok = false;
            try {
                ok = body(seed);
            } catch (xException& e) {
                const String message = e.get_ErrorString();
                const char* text = message.getBufferUtf8();
                ADD_FAILURE() << "error " << std::hex << e.get_ErrorCode() << std::dec << " " << (text ? text : "");
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            if (!ok || PartCount() != before) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << " failed; repeat it with ZELORA_CRASH_SEED=" << seed;
            }
        }
        return failures;
    }

    static int PartCount() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }
};

}  // namespace brik::test
