// Truncated, mutated and random picture bytes: the decoders answer errors, never crash.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "PictureTestUtil.h"

using namespace brik;
using namespace pictest;

namespace {

std::vector<u8> Copy(const u8* p, u32 n) { return std::vector<u8>(p, p + n); }

// Valid small pictures of every decoded format.
std::vector<std::vector<u8>> Samples() {
    std::vector<std::vector<u8>> out;
    DibGuard dib(MakeDIB32(9, 7, Gradient));
    u32 n = 0;
    u8* p = nullptr;
    {
        Buffer b = Own(ConvertDIB2BMP(dib.h, n));
        out.push_back(Copy(b.get(), n));
    }
    if (ConvertDIB2JPEG(dib.h, 80, p, n)) {
        Buffer b(p);
        out.push_back(Copy(p, n));
    }
    if (ConvertDIB2TIFF(dib.h, 5, p, n)) {
        Buffer b(p);
        out.push_back(Copy(p, n));
    }
    if (ConvertDIB2TIFF(dib.h, 32773, p, n)) {
        Buffer b(p);
        out.push_back(Copy(p, n));
    }
    p = nullptr;
    if (ConvertDIB2PICT(dib.h, p, n)) {
        Buffer b(p);
        out.push_back(Copy(p, n));
        // The same behind a 512-byte header, long enough to be recognised as PICT.
        std::vector<u8> withHeader(512, 0);
        withHeader.insert(withHeader.end(), p, p + n);
        out.push_back(withHeader);
    }
    out.push_back(SamplePng());
    // An 8-bit BMP with RLE8 pixels.
    std::vector<u8> rle = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<u8> hdr(40, 0);
    Put32(&hdr[0], 40);
    Put32(&hdr[4], 4);
    Put32(&hdr[8], 2);
    Put16(&hdr[12], 1);
    Put16(&hdr[14], 8);
    Put32(&hdr[16], 1);
    Put32(&hdr[32], 2);
    rle.insert(rle.end(), hdr.begin(), hdr.end());
    rle.insert(rle.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    Put32(&rle[10], u32(rle.size()));
    rle.insert(rle.end(), {4, 1, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1});
    out.push_back(rle);
    return out;
}

// Runs every decoding entry point; only picture errors may come out.
void Exercise(std::vector<u8> data) {
    u8* d = data.data();
    u32 n = u32(data.size());
    GetPictureType(d, n);
    if (GlobalHandle dib = ConvertAny2DIB(d, n)) {
        // Whatever came out is a readable DIB.
        u8* out = nullptr;
        u32 len = 0;
        if (ConvertDIB2JPEG(dib, 50, out, len)) ReleasePaintlibBuffer(out);
        GlobalMemFree(dib);
    }
    u32 len = 0;
    try {
        if (GlobalHandle dib = ConvertAny2DIB(d, n, len)) GlobalMemFree(dib);
    } catch (const xPictureError&) {
    }
    try {
        ReleasePaintlibBuffer(ConvertAny2JPEG(d, n, 60, len));
    } catch (const xPictureError&) {
    }
    try {
        ReleasePaintlibBuffer(ConvertAny2PICT(d, n, len));
    } catch (const xPictureError&) {
    }
    try {
        ReleasePaintlibBuffer(ConvertPICT2BMP(d, n, len));
    } catch (const xPictureError&) {
    }
    try {
        void* pixmap = nullptr;
        i32 w, h, depth;
        if (CreatePixMapFromMemory(d, n, pixmap, w, h, depth)) ReleasePaintlibBuffer(pixmap);
    } catch (const xPictureError&) {
    }
}

}  // namespace

TEST(PictureFuzz, SamplesDecode) {
    std::vector<std::vector<u8>> samples = Samples();
    ASSERT_EQ(samples.size(), 8u);
    for (auto& s : samples) {
        void* pixmap = nullptr;
        i32 w = 0, h = 0, depth = 0;
        ASSERT_TRUE(CreatePixMapFromMemory(s.data(), u32(s.size()), pixmap, w, h, depth)) << s.size();
        ReleasePaintlibBuffer(pixmap);
        EXPECT_GT(w, 0);
    }
}

TEST(PictureFuzz, TruncatedPicturesGiveErrorsOnly) {
    for (const auto& sample : Samples()) {
        std::size_t step = sample.size() > 400 ? 3 : 1;
        for (std::size_t len = 0; len < sample.size(); len += step)
            Exercise(std::vector<u8>(sample.begin(), sample.begin() + std::ptrdiff_t(len)));
    }
}

TEST(PictureFuzz, MutatedPicturesGiveErrorsOnly) {
    std::mt19937 rng(2026);
    for (const auto& sample : Samples()) {
        for (int round = 0; round < 150; ++round) {
            std::vector<u8> data = sample;
            int edits = 1 + int(rng() % 6);
            for (int e = 0; e < edits; ++e) {
                std::size_t at = rng() % data.size();
                // Keep the signature so the same decoder is reached most of the time.
                if (at < 4 && rng() % 4) continue;
                switch (rng() % 3) {
                    case 0: data[at] ^= u8(1u << (rng() % 8)); break;
                    case 1: data[at] = u8(rng()); break;
                    default: data[at] = (rng() % 2) ? 0xFF : 0x00; break;
                }
            }
            Exercise(std::move(data));
        }
    }
}

TEST(PictureFuzz, RandomBytesBehindSignaturesGiveErrorsOnly) {
    std::mt19937 rng(99);
    const std::vector<std::vector<u8>> heads = {
        {'B', 'M'}, {0xFF, 0xD8, 0xFF, 0xE0}, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
        {0x49, 0x49, 0x2A, 0x00}, {0x4D, 0x4D, 0x00, 0x2A}, {}};
    for (const auto& head : heads) {
        for (int round = 0; round < 120; ++round) {
            std::vector<u8> data(rng() % 700);
            for (auto& b : data) b = u8(rng());
            for (std::size_t i = 0; i < head.size() && i < data.size(); ++i) data[i] = head[i];
            if (head.empty() && data.size() > 14) {
                // A PICT version opcode at offset 10, random opcodes after it.
                data[10] = 0x00;
                data[11] = 0x11;
                data[12] = 0x02;
                data[13] = 0xFF;
            }
            Exercise(std::move(data));
        }
    }
}
