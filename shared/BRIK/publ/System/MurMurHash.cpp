#include "System/MurMurHash.h"

#include <cstring>

#include "Strings/String.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

namespace {

constexpr u32 kM = 0x5bd1e995;

inline void Mix(u32& h, u32 k) {
    k *= kM;
    k ^= k >> 24;
    k *= kM;
    h *= kM;
    h ^= k;
}

}  // namespace

void MurMurHash::MixTail(const u8*& data, int& length) {
    while (length > 0 && (length < 4 || mCount != 0)) {
        mTail |= static_cast<u32>(*data++) << (mCount * 8);
        ++mCount;
        --length;
        if (mCount == 4) {
            Mix(mHash, mTail);
            mTail = 0;
            mCount = 0;
        }
    }
}

void MurMurHash::Add(const u8* data, int length) {
    if (!data || length <= 0) return;
    mSize += static_cast<u32>(length);
    MixTail(data, length);
    while (length >= 4) {
        u32 k = static_cast<u32>(data[0]) | (static_cast<u32>(data[1]) << 8) |
                (static_cast<u32>(data[2]) << 16) | (static_cast<u32>(data[3]) << 24);
        Mix(mHash, k);
        data += 4;
        length -= 4;
    }
    MixTail(data, length);
}

u32 MurMurHash::Calculate() {
    Mix(mHash, mTail);
    Mix(mHash, mSize);
    mHash ^= mHash >> 13;
    mHash *= kM;
    mHash ^= mHash >> 15;
    u32 result = mHash;
    Init();
    return result;
}

u32 GetMurMurHash(const String& s) {
    MurMurHash h;
    const char* bytes = s.getBufferA(static_cast<const char*>(nullptr));
    int n = s.length();
    // The 8-bit form can be shorter than the unit count (unmappable units): never read past it.
    if (bytes && n > 0) {
        int available = static_cast<int>(strnlen(bytes, static_cast<size_t>(n)));
        h.Add(reinterpret_cast<const u8*>(bytes), available < n ? available : n);
    }
    return h.Calculate();
}

void Random::Init(u32 seed1, u32 seed2) {
    mModulus = kModulus;
    mModulusReal = static_cast<double>(kModulus);
    mSeed1 = seed1 % mModulus;
    mSeed2 = seed2 % mModulus;
}

void Random::Init() {
    u32 t1 = static_cast<u32>(GetMagicTimeStamp());
    u32 t2 = static_cast<u32>(GetMagicTimeStamp());
    mModulus = kModulus;
    mModulusReal = static_cast<double>(kModulus);
    mSeed2 = static_cast<u32>(t1 * 0x10000001u) % kModulus;
    mSeed1 = static_cast<u32>(t2 * 0x10001u + 55555555u) % kModulus;
}

double Random::Value() {
    if (mModulus == 0) Init();  // used before seeding: seed from the clock rather than divide by 0
    mSeed1 = static_cast<u32>((static_cast<u64>(mSeed1) * 3 + mSeed2) % mModulus);
    mSeed2 = static_cast<u32>((static_cast<u64>(mSeed1) + mSeed2 + 33) % mModulus);
    return mSeed1 / 1073741823.0;
}

}  // namespace brik
