// Incremental MurmurHash2A (seed 0) and a small pseudo-random generator.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"

namespace brik {

class String;

class MurMurHash {
  public:
    MurMurHash() { Init(); }
    void Init() {
        mHash = 0;
        mTail = 0;
        mCount = 0;
        mSize = 0;
    }
    void Add(const u8* data, int length);
    // The hash of everything added since the last Init; then starts afresh.
    u32 Calculate();

  private:
    void MixTail(const u8*& data, int& length);

    u32 mHash;
    u32 mTail;
    u32 mCount;
    u32 mSize;
};

// Hash of the first length() bytes of the string's default 8-bit form.
u32 GetMurMurHash(const String& s);

class Random : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Random)

  public:
    static constexpr u32 kModulus = 0x3FFFFFFF;

    // Value() may only follow one of the Init forms.
    Random() = default;
    // Seeds from two readings of the high-resolution time stamp.
    void Init();
    void Init(u32 seed1, u32 seed2);
    // In [0, 1).
    double Value();

    u32 get_Seed1() const { return mSeed1; }
    u32 get_Seed2() const { return mSeed2; }

  private:
    u32 mSeed1 = 0;
    u32 mSeed2 = 0;
    u32 mModulus = 0;
    double mModulusReal = 0;
};

}  // namespace brik
