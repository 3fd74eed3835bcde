#include "Services/Uuid/Uuid.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

namespace {

constexpr u32 kSeedModulus = 0x3FFFFFFF;
constexpr u64 kGregorianOffset = 0x01B21DD213814000ULL;

struct UuidState {
    std::mutex mutex;
    u32 seed1 = 0;
    u32 seed2 = 0;
    u64 lastTime = 0;
    u32 stepCounter = 0;
    char tail[19] = "-0000-000000000000";

    void Seed(u64 a, u64 b) {
        seed1 = static_cast<u32>(a % kSeedModulus);
        seed2 = static_cast<u32>(b % kSeedModulus);
    }
    double Step() {
        seed1 = static_cast<u32>((3ULL * seed1 + seed2) % kSeedModulus);
        seed2 = static_cast<u32>((u64{seed1} + seed2 + 33) % kSeedModulus);
        return seed1 / 1073741823.0;
    }
    void NewClockSequence() {
        u32 seq = static_cast<u32>(Step() * 16383) | 0x8000;
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04x", seq & 0xFFFF);
        for (int i = 0; i < 4; ++i) tail[1 + i] = digits[i];
        stepCounter = 0;
    }
};

UuidState& State() {
    static UuidState state;
    return state;
}

}  // namespace

namespace internal {

String GenerateUuidText(u64 magicTimeStamp) {
    UuidState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.lastTime == 0) {
        auto now = static_cast<u64>(std::chrono::steady_clock::now().time_since_epoch().count());
        s.Seed(static_cast<u64>(getpid()), now);
        s.NewClockSequence();
        s.Seed(now >> 7, static_cast<u64>(getpid()) * u64{2654435761u} + magicTimeStamp);
        char node[13];
        for (int i = 0; i < 6; ++i) {
            unsigned byte = static_cast<unsigned>(s.Step() * 255) & 0xFF;
            std::snprintf(node + 2 * i, 3, "%02x", byte);
        }
        for (int i = 0; i < 12; ++i) s.tail[6 + i] = node[i];
    }
    u64 t = magicTimeStamp + s.stepCounter + kGregorianOffset;
    u64 value;
    if (t <= s.lastTime) {
        // The clock went back or did not move: keep the clock sequence and step past the last
        // value, so no identifier repeats.
        ++s.stepCounter;
        value = s.lastTime + 1;
    } else {
        s.NewClockSequence();
        value = t;
    }
    s.lastTime = value;

    char text[48];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x%s", static_cast<u32>(value & 0xFFFFFFFFu),
                  static_cast<u32>((value >> 32) & 0xFFFF),
                  static_cast<u32>(((value >> 48) & 0x0FFF) + 0x1000), s.tail);
    return String(text);
}

}  // namespace internal

void UUID::Generate() { mText = internal::GenerateUuidText(GetMagicTimeStamp()); }

const String& UUID::get_String() {
    Generate();
    return mText;
}

}  // namespace brik
