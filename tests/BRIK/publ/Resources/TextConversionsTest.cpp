#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "Resources/TextConversions.h"

namespace brik {
namespace {

TEST(TextConversions, FromText) {
    EXPECT_EQ(za_atoll("0x10"), 16);
    EXPECT_EQ(za_atoll("010"), 8);
    EXPECT_EQ(za_atoll("-12"), -12);
    EXPECT_EQ(za_atoul("010"), 10u);
    EXPECT_EQ(za_atoul("4294967295"), 4294967295u);
    EXPECT_EQ(za_atoul("99999999999"), 4294967295u);
    EXPECT_EQ(za_atoul("-1"), 4294967295u);
    EXPECT_EQ(za_atol("  -42abc"), -42);
    EXPECT_EQ(za_atol("99999999999"), 2147483647);
    EXPECT_EQ(za_atol("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(za_atol("x"), 0);
    EXPECT_DOUBLE_EQ(za_atof("2.5e1"), 25.0);
    EXPECT_EQ(za_atoull("18446744073709551615"), 18446744073709551615ull);
    EXPECT_EQ(za_atoull("nothing"), 0u);
    EXPECT_EQ(za_atol(nullptr), 0);
    EXPECT_EQ(za_atoul(nullptr), 0u);
    EXPECT_EQ(za_atof(nullptr), 0.0);
    EXPECT_EQ(za_atoll(nullptr), 0);
    EXPECT_EQ(za_atoull(nullptr), 0u);
}

TEST(TextConversions, ToTextAnswersTheTerminator) {
    char b[64];
    char* end = za_ltoa(-123, b);
    EXPECT_STREQ(b, "-123");
    EXPECT_EQ(end, b + 4);
    EXPECT_EQ(*end, 0);
    za_ultoa(4000000000u, b);
    EXPECT_STREQ(b, "4000000000");
    za_lltoa(-9000000000ll, b);
    EXPECT_STREQ(b, "-9000000000");
    end = za_ulltoa(18446744073709551615ull, b);
    EXPECT_STREQ(b, "18446744073709551615");
    EXPECT_EQ(end, b + 20);
    za_ftoa(0.1, b);
    EXPECT_STREQ(b, "0.1");
    za_ftoa(1234567.0, b);
    EXPECT_STREQ(b, "1.23457e+06");
}

TEST(TextConversions, NumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
    char b[32];
    za_ftoa(2.5, b);
    double v = za_atof("2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_STREQ(b, "2.5");
    EXPECT_DOUBLE_EQ(v, 2.5);
}

TEST(TextConversions, SplitHostPort) {
    MemPtr<char> host(32);
    int port = 1;
    char withPort[] = "db.example:3306";
    SplitHostPort(withPort, &host, port);
    EXPECT_STREQ(host.get(), "db.example");
    EXPECT_EQ(port, 3306);

    char alone[] = "host";
    port = 77;
    SplitHostPort(alone, &host, port);
    EXPECT_STREQ(host.get(), "host");
    EXPECT_EQ(port, 77);

    char ipv6[] = "::1:15432";
    SplitHostPort(ipv6, &host, port);
    EXPECT_STREQ(host.get(), "::1");
    EXPECT_EQ(port, 15432);

    MemPtr<char> tiny(5);
    char longName[] = "averylonghostname:1";
    SplitHostPort(longName, &tiny, port);
    EXPECT_STREQ(tiny.get(), "aver");
    EXPECT_EQ(port, 1);
}

TEST(TextConversions, EnumerationTexts) {
    EXPECT_STREQ(TypeCategory2String(0), "zcUnknownType");
    EXPECT_STREQ(TypeCategory2String(13), "zcCollectionType");
    EXPECT_EQ(TypeCategory2String(14), nullptr);
    EXPECT_EQ(DatabaseMode2String(0), nullptr);
    EXPECT_STREQ(DatabaseMode2String(1), "kDscDatBlbInd");
    EXPECT_STREQ(DatabaseMode2String(8), "kDsc_DatInd_Blb");
    EXPECT_EQ(DatabaseMode2String(9), nullptr);
    EXPECT_STREQ(Bool2String(true), "true");
    EXPECT_STREQ(Bool2String(false), "false");
    EXPECT_STREQ(StorageType2String(2), "kStorage_RAM");
    EXPECT_EQ(StorageType2String(3), nullptr);
    EXPECT_STREQ(DateFormat2String(5), "kYDM");
    EXPECT_EQ(DateFormat2String(-1), nullptr);
    EXPECT_STREQ(ColAttribValue2String(-1), "kDefault");
    EXPECT_STREQ(ColAttribValue2String(25), "kUpperFirst");
    EXPECT_EQ(ColAttribValue2String(4), nullptr);
    EXPECT_STREQ(TableKind2String(3), "kTblResultTable");
    EXPECT_STREQ(LinkType2String(1), "One");
    EXPECT_EQ(LinkType2String(2), nullptr);
    EXPECT_STREQ(OnDelete2String(3), "Restrict");
    EXPECT_STREQ(OnUpdate2String(4), "Default");
    EXPECT_EQ(OnDelete2String(0), nullptr);
    EXPECT_STREQ(LinkKind2String(5), "BinaryWithOrderLink");
    EXPECT_STREQ(GetClientInfoKindAsString(5), "zDuckDB");
    EXPECT_EQ(GetClientInfoKindAsString(6), nullptr);
    EXPECT_STREQ(GetZObjectKindAsString(1), "ZSP");
    EXPECT_EQ(GetZObjectKindAsString(4), nullptr);
}

}  // namespace
}  // namespace brik
