#include "EncodingTestKit.h"
#include "Nodes/Functions/ENode_Func_Format.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace format_cases {

using namespace enctest;
using fntest::Dbl;
using fntest::Int;
using fntest::Narrow;
using fntest::Null;
using strtest::Show;
using strtest::Str;

const std::nullopt_t NUL = std::nullopt;

// 2024-03-05 as year * 512 + month * 32 + day.
constexpr double kMarch5 = 2024.0 * 512 + 3 * 32 + 5;

Text Format(std::vector<smart_ptr<I_ENode>> args, REC_ID record = 0) {
    smart_ptr<ENode_Func> node = Call("format", std::move(args));
    return strtest::ReadText(*node, record, -1);
}

TEST(FormatFunction, StylesLocalesAndPassThrough) {
    const struct {
        std::vector<smart_ptr<I_ENode>> args;
        Text expected;
    } cases[] = {
        {{Dbl(0.25), Str(u""), Str(u"kPercentageFormat"), Str(u"en_US")}, u"25%"},
        {{Int(3), Str(u""), Str(u"KRULEBASEDFORMAT_ORDINAL"), Str(u"en_US")}, u"3rd"},
        {{Dbl(1234.5), Str(u"#,##0.00")}, u"1,234.50"},
        {{Int(1234567)}, u"1,234,567"},
        {{Int(42), Null(), Null(), Null()}, u"42"},
        {{Typed(kExpr_DATE, {kMarch5}), Str(u""), Str(u"kDateFormatShort"), Str(u"en_US")}, u"3/5/24"},
        {{Typed(kExpr_DATE, {kMarch5}), Str(u"yyyy-MM-dd"), Str(u"kDateFormat_Pattern"), Str(u"en_US")}, u"2024-03-05"},
        {{Str(u"abc"), Str(u"#")}, u"abc"},
        {{Null()}, NUL},
        {{Typed(kExpr_DOUBLE, {std::nullopt}), Str(u"#")}, NUL},
        {{Typed(kExpr_ENUM, {1.0})}, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(Show(Format(c.args)), Show(c.expected)) << "case " << (&c - cases);
}

TEST(FormatFunction, UnknownAndUnsupportedTypesRaise) {
    ExpectError([] { Format({Int(42), Str(u""), Str(u"kSpellout")}); }, 0x0A000, "Unknown format type");
    ExpectError([] { Format({Int(42), Str(u""), Str(u"kDateFormat")}); }, 0x0A000, "This format");
    ExpectError([] { Format({Typed(kExpr_DATE, {kMarch5}), Str(u""), Str(u"kNumberFormat"), Str(u"en_US")}); },
                0x93505, "Incompatible format type");
    ExpectError([] { Format({Dbl(1.0), Str(u""), Str(u"kDateFormatShort")}); }, 0x93505, "Incompatible format type");
    fntest::ExpectMethodError([] { Call("format", {}); }, 0x9050C, "format");
}

TEST(FormatFunction, OptionsThatVaryPerRecordRemakeTheFormatter) {
    // F1: each record is formatted by its own type, pattern and locale.
    smart_ptr<I_ENode> value = Typed(kExpr_DOUBLE, {0.5, 0.5, 1234.5, 1234.5});
    smart_ptr<I_ENode> pattern = strtest::Column({u"", u"", u"#,##0.0", u""});
    smart_ptr<I_ENode> type =
        strtest::Column({u"kNumberFormat", u"kPercentageFormat", u"kNumberFormat", u"kNumberFormat"});
    smart_ptr<I_ENode> locale = strtest::Column({u"en_US", u"en_US", u"en_US", u"de_DE"});
    smart_ptr<ENode_Func> node = Call("format", {value, pattern, type, locale});
    const std::vector<std::string> expected = {"0.5", "50%", "1,234.5", "1.234,5"};
    for (REC_ID record = 1; record <= 4; ++record)
        EXPECT_EQ(Show(strtest::ReadText(*node, record, -1)), expected[record - 1]) << record;
}

TEST(FormatFunction, DigestOfFormattedTextsPerRecord) {
    smart_ptr<I_ENode> a = strtest::Column({u"x", u"y", std::nullopt});
    smart_ptr<I_ENode> n = Typed(kExpr_DOUBLE, {1234.5, 7.0, 1.0});
    smart_ptr<I_ENode> formatted = Call("format", {n, Str(u"#,##0.00"), Str(u"kNumberFormat"), Str(u"en_US")});
    smart_ptr<I_ENode> concat = Call("concat", {a, formatted});
    smart_ptr<ENode_Func> digest = Call("md5", {concat});
    const std::vector<Text> expected = {TextOf("md5", {u"x1,234.50"}), TextOf("md5", {u"y7.00"}), NUL};
    for (REC_ID record = 1; record <= 3; ++record)
        EXPECT_EQ(Show(strtest::ReadText(*digest, record, -1)), Show(expected[record - 1])) << record;
}

}  // namespace format_cases
}  // namespace brik
