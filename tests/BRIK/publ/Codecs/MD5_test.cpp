#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Codecs/MD5.h"
#include "Strings/String.h"

using namespace brik;

namespace {

std::string Md5Of(const String& s) {
    unsigned char out[33];
    std::memset(out, '#', sizeof out);
    GetMD5(s, out);
    EXPECT_EQ(out[32], '#') << "wrote a 33rd byte";
    return std::string(reinterpret_cast<char*>(out), 32);
}

}  // namespace

TEST(MD5, Rfc1321TestSuiteInUpperCase) {
    struct Case {
        const char16_t* text;
        const char* digest;
    } cases[] = {
        {u"", "D41D8CD98F00B204E9800998ECF8427E"},
        {u"a", "0CC175B9C0F1B6A831C399E269772661"},
        {u"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {u"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {u"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {u"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5Of(String(c.text)), c.digest);
}

TEST(MD5, HashesEveryByteOfALongSingleByteText) {
    std::u16string text(1000, u'x');
    text[999] = u'y';
    std::string a = Md5Of(String(text.c_str(), 1000));
    text[999] = u'z';
    std::string b = Md5Of(String(text.c_str(), 1000));
    EXPECT_NE(a, b) << "the last unit must take part in the digest";
    std::u16string xs(1000, u'x');
    EXPECT_EQ(Md5Of(String(xs.c_str(), 1000)), "398533D48111E9F664B1F64CB10C4B63");
}

TEST(MD5, PaddingAtEveryBlockBoundary) {
    struct Case {
        int length;
        const char* digest;
    } cases[] = {
        {55, "0D7AE056B2F015CD7DC67494EFD658F1"},  {56, "31FCFB5165169EB55898E7E4CF34D19A"},
        {63, "1B30C0670C15E7DA3C2BA7BCE77EBE99"},  {64, "A2EAF6295C32ADC403865FD96A2F182B"},
        {65, "EBA2CCE0CA8DF47E62414A736B3105A2"},  {119, "B05187E08DA41FA3EF16BD56AFAAFD99"},
        {120, "62AF9B597A9F55E16AB2B897387FC052"}, {128, "3E8C1CCBD71838EF3DF4B72E57FB9BF6"},
    };
    for (const auto& c : cases) {
        std::u16string text;
        for (int i = 0; i < c.length; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
        EXPECT_EQ(Md5Of(String(text.c_str(), c.length)), c.digest) << c.length;
    }
}

TEST(MD5, HashesAsManyBytesOfThe8BitFormAsTheTextHasUnits) {
    // "aé" is two units; its UTF-8 form is three bytes, of which the first two are hashed.
    // Stored password digests depend on exactly this rule.
    EXPECT_EQ(Md5Of(String(u"a\u00E9")), "F903FFB6ABA12593759F7026C4EECD12");
}

TEST(MD5, ConcurrentCallersGetTheSameDigests) {
    const String text(u"message digest");
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            String mine(text);
            for (int i = 0; i < 200; ++i) {
                unsigned char out[32];
                GetMD5(mine, out);
                if (std::memcmp(out, "F96B697D7CB7938D525A2F31AAF161D0", 32) != 0) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}
