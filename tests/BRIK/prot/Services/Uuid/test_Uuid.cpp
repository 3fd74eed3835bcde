#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Services/Uuid/Uuid.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {
namespace {

std::string Narrow(const String& s) {
    std::string out;
    for (i32 i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s.c_str()[i]));
    return out;
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

u64 TimeOf(const std::string& t) {
    u64 low = std::stoull(t.substr(0, 8), nullptr, 16);
    u64 mid = std::stoull(t.substr(9, 4), nullptr, 16);
    u64 high = std::stoull(t.substr(14, 4), nullptr, 16) & 0x0FFF;
    return low | (mid << 32) | (high << 48);
}

TEST(Uuid, FormVersionAndVariant) {
    UUID id;
    std::string t = Narrow(id.get_String());
    ASSERT_EQ(t.size(), 36u);
    for (size_t i = 0; i < t.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(t[i], '-') << t;
        else
            EXPECT_TRUE(IsLowerHex(t[i])) << t;
    }
    EXPECT_EQ(t[14], '1');
    EXPECT_NE(std::string("89ab").find(t[19]), std::string::npos) << t;
}

TEST(Uuid, SuccessiveIdsDifferAndShareNode) {
    UUID id;
    std::string a = Narrow(id.get_String());
    std::string b = Narrow(id.get_String());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(24), b.substr(24));
}

TEST(Uuid, TimeFieldIsNow) {
    u64 before = GetMagicTimeStamp() + 0x01B21DD213814000ULL;
    std::string t = Narrow(internal::GenerateUuidText(GetMagicTimeStamp()));
    u64 after = GetMagicTimeStamp() + 0x01B21DD213814000ULL;
    u64 value = TimeOf(t);
    EXPECT_GE(value, before);
    EXPECT_LE(value, after + 1000000);  // a few steps past the clock are allowed
}

TEST(Uuid, ClockBackKeepsSequenceAndNeverRepeats) {
    u64 now = GetMagicTimeStamp() + 50000000;  // ahead of every earlier id
    std::string a = Narrow(internal::GenerateUuidText(now));
    std::string b = Narrow(internal::GenerateUuidText(now));           // same tick
    std::string c = Narrow(internal::GenerateUuidText(now - 100000));  // clock went back
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(a.substr(19, 4), b.substr(19, 4));
    EXPECT_EQ(b.substr(19, 4), c.substr(19, 4));
    EXPECT_EQ(TimeOf(b), TimeOf(a) + 1);
    EXPECT_EQ(TimeOf(c), TimeOf(b) + 1);
}

TEST(Uuid, MillionFromEightThreadsAllDistinct) {
    constexpr std::size_t kThreads = 8;
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer checks the threads' shared state, not the count: a tenth, ten times slower each.
    constexpr std::size_t kEach = 12500;
#else
    constexpr std::size_t kEach = 125000;
#endif
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            UUID id;
            made[t].reserve(kEach);
            for (std::size_t i = 0; i < kEach; ++i) made[t].push_back(Narrow(id.get_String()));
        });
    }
    for (auto& th : threads) th.join();
    std::unordered_set<std::string> all;
    all.reserve(kThreads * kEach);
    for (auto& list : made)
        for (auto& s : list) all.insert(s);
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace brik
