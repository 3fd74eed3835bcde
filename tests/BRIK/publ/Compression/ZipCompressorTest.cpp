#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/smart_ptr.h"
#include "Compression/Compressor.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {
namespace {

std::vector<u8> SampleBytes(size_t n) {
    std::vector<u8> v(n);
    u32 x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<u8>((i % 64 < 40) ? 'a' + (i % 7) : (x >> 16));
    }
    return v;
}

// Compresses through the working buffer, emptying it whenever it fills.
std::vector<u8> CompressAll(I_Compressor& c, const std::vector<u8>& plain) {
    std::vector<u8> out;
    c.PrepareCompress(plain.data(), static_cast<u32>(plain.size()));
    for (;;) {
        u32 n = c.Compress();
        const u8* b = static_cast<const u8*>(c.get_Buffer());
        out.insert(out.end(), b, b + n);
        if (n < c.get_BufferSize()) break;
        c.ResetBuffer(true);
    }
    c.FinalizeCompress();
    return out;
}

// Feeds the compressed bytes in chunks of at most `chunk` bytes; returns the plain byte count.
u32 UncompressAll(I_Compressor& c, const std::vector<u8>& packed, std::vector<u8>& plain, u32 chunk,
                  std::vector<u32>* perChunk = nullptr) {
    c.PrepareUncompress(plain.data(), static_cast<u32>(plain.size()));
    u32 total = 0;
    for (size_t pos = 0; pos < packed.size();) {
        u32 n = static_cast<u32>(std::min<size_t>({chunk, c.get_BufferSize(), packed.size() - pos}));
        std::memcpy(c.get_Buffer(), packed.data() + pos, n);
        u32 got = c.Uncompress(n);
        if (perChunk) perChunk->push_back(got);
        total += got;
        c.ResetBuffer(false);
        pos += n;
    }
    c.FinalizeUncompress();
    return total;
}

std::u16string Param1(const xException& e) {
    const String& p = e.get_Param(1);
    return std::u16string(p.c_str(), static_cast<size_t>(p.length()));
}

TEST(ZipCompressor, Level9OutputHasZlibHeaderAndZlibRestoresIt) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 32768));
    std::vector<u8> plain = SampleBytes(100);
    std::vector<u8> packed = CompressAll(*c, plain);
    ASSERT_GE(packed.size(), 6u);
    EXPECT_EQ(packed[0], 0x78);
    EXPECT_EQ(packed[1], 0xDA);

    // zlib's own one-shot uncompress (already loaded into the process by zshared).
    using UncompressFn = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long);
    auto fn = reinterpret_cast<UncompressFn>(dlsym(RTLD_DEFAULT, "uncompress"));
    ASSERT_NE(fn, nullptr);
    std::vector<u8> back(plain.size() + 10);
    unsigned long backLen = back.size();
    ASSERT_EQ(fn(back.data(), &backLen, packed.data(), packed.size()), 0);
    back.resize(backLen);
    EXPECT_EQ(back, plain);
}

TEST(ZipCompressor, LargeInputRoundTripsThroughSmallBuffer) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 1024));
    std::vector<u8> plain = SampleBytes(200000);
    std::vector<u8> packed = CompressAll(*c, plain);
    EXPECT_GT(packed.size(), 1024u);  // needed several buffer fills
    std::vector<u8> back(plain.size());
    EXPECT_EQ(UncompressAll(*c, packed, back, 1024), plain.size());
    EXPECT_EQ(back, plain);
}

TEST(ZipCompressor, TwoChunksAnswerTheirOwnPlainBytes) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 32768));
    std::vector<u8> plain = SampleBytes(5000);
    std::vector<u8> packed = CompressAll(*c, plain);
    std::vector<u8> back(plain.size());
    std::vector<u32> perChunk;
    u32 half = static_cast<u32>(packed.size() / 2);
    EXPECT_EQ(UncompressAll(*c, packed, back, half + 1, &perChunk), plain.size());
    ASSERT_EQ(perChunk.size(), 2u);
    EXPECT_GT(perChunk[0], 0u);
    EXPECT_GT(perChunk[1], 0u);
    EXPECT_EQ(perChunk[0] + perChunk[1], plain.size());
    EXPECT_EQ(back, plain);
}

TEST(ZipCompressor, CompressorIsReusableForSeveralStreams) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 32768));
    for (size_t n : {0u, 1u, 777u}) {
        std::vector<u8> plain = SampleBytes(n);
        std::vector<u8> packed = CompressAll(*c, plain);
        std::vector<u8> back(n + 1);
        EXPECT_EQ(UncompressAll(*c, packed, back, 32768), n);
        back.resize(n);
        EXPECT_EQ(back, plain);
    }
}

TEST(ZipCompressor, GarbageInputIsACompressorErrorWithTheDataErrorText) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 32768));
    std::vector<u8> plain(100);
    c->PrepareUncompress(plain.data(), 100);
    const char garbage[] = "this is not a zlib stream at all";
    std::memcpy(c->get_Buffer(), garbage, sizeof garbage);
    try {
        c->Uncompress(sizeof garbage);
        FAIL() << "no exception";
    } catch (const xCompressorError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x86000u);
        EXPECT_EQ(Param1(e), u"-3");
    }
    // The compressor can start again after a failure.
    std::vector<u8> small = SampleBytes(10);
    std::vector<u8> packed = CompressAll(*c, small);
    std::vector<u8> back(10);
    EXPECT_EQ(UncompressAll(*c, packed, back, 32768), 10u);
    EXPECT_EQ(back, small);
}

TEST(ZipCompressor, TruncatedStreamFailsAtFinalize) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 32768));
    std::vector<u8> plain = SampleBytes(3000);
    std::vector<u8> packed = CompressAll(*c, plain);
    for (size_t cut : {packed.size() - 1, packed.size() - 4, packed.size() / 2, size_t{1}}) {
        std::vector<u8> part(packed.begin(), packed.begin() + static_cast<long>(cut));
        std::vector<u8> back(plain.size());
        try {
            UncompressAll(*c, part, back, 32768);
            FAIL() << "truncated to " << cut << " bytes passed";
        } catch (const xCompressorError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x86000u);
        }
    }
}

TEST(ZipCompressor, DestinationTooSmallIsAnError) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 32768));
    std::vector<u8> plain = SampleBytes(3000);
    std::vector<u8> packed = CompressAll(*c, plain);
    std::vector<u8> back(plain.size() - 1);
    EXPECT_THROW(UncompressAll(*c, packed, back, 32768), xCompressorError);
}

TEST(ZipCompressor, ChunkLongerThanTheBufferIsRefused) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 16));
    std::vector<u8> back(10);
    c->PrepareUncompress(back.data(), 10);
    EXPECT_THROW(c->Uncompress(17), xCompressorError);
}

TEST(ZipCompressor, BadLevelFailsToStart) {
    smart_ptr<I_Compressor> c(new ZipCompressor(42, 64));
    u8 b[4] = {1, 2, 3, 4};
    try {
        c->PrepareCompress(b, 4);
        FAIL() << "no exception";
    } catch (const xCompressorError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x86000u);
        EXPECT_EQ(Param1(e), u"-2");
    }
}

TEST(Compressor, BufferSizeOnlyGrows) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 32768));
    void* before = c->get_Buffer();
    c->put_BufferSize(100);
    EXPECT_EQ(c->get_Buffer(), before);
    EXPECT_EQ(c->get_BufferSize(), 32768u);
    c->put_BufferSize(65536);
    EXPECT_EQ(c->get_BufferSize(), 65536u);
    EXPECT_NE(c->get_Buffer(), nullptr);
}

TEST(Compressor, EstimateAndLevel) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 32768));
    EXPECT_EQ(c->EstimateMaxCompressedBytesFor(1000), 2013u);
    EXPECT_EQ(c->EstimateMaxCompressedBytesFor(0), 12u);
    EXPECT_EQ(c->get_Level(), 9);
    c->put_Level(1);
    EXPECT_EQ(c->get_Level(), 1);
}

TEST(Compressor, AnswersOnlyTheIdentity) {
    smart_ptr<I_Compressor> c(new ZipCompressor(9, 32768));
    EXPECT_EQ(c->QueryInterface(1), static_cast<void*>(static_cast<I_Unknown*>(c.get())));
    EXPECT_EQ(c->QueryInterface(iid::I_File), nullptr);
    EXPECT_EQ(c->QueryInterface(iid::I_IStream), nullptr);
    EXPECT_EQ(c->get_RefsCount(), 1u);
}

}  // namespace
}  // namespace brik
