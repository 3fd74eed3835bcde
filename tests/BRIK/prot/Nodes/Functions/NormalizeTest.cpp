#include "StringTestKit.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace normalize_cases {

using namespace fntest;
using strtest::Text;

smart_ptr<ENode_Func> NormalCall(const char* function, std::initializer_list<smart_ptr<I_ENode>> args) {
    smart_ptr<ENode_Func> node = MakeFunction(function, Args(args));
    Prepare(*node);
    return node;
}

TEST(Normalization, FormsOfConstantTexts) {
    struct Case {
        Text source;
        Text mode;  // nullopt: no mode argument
        Text normalized;
        std::optional<i64> isNormalized;
    };
    const std::vector<Case> cases = {
        {u"e\u0301", std::nullopt, u"\u00E9", 0},
        {u"\u00E9", u"NFD", u"e\u0301", 0},
        {u"e\u0301", u"NFD", u"e\u0301", 1},
        {u"\uFB01", u"NFKC", u"fi", 0},
        {u"\uFB01", u"NFC", u"\uFB01", 1},
        {u"\uFB01", u"nfkd", u"fi", 0},
        {u"abc", u"nfd", u"abc", 1},
        {u"", std::nullopt, u"", 1},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string where = "case " + std::to_string(&c - cases.data());
        auto args = [&] {
            std::vector<smart_ptr<I_ENode>> list{c.source ? strtest::Str(*c.source) : Null()};
            if (c.mode) list.push_back(strtest::Str(*c.mode));
            return list;
        };
        const std::vector<smart_ptr<I_ENode>> first = args();
        smart_ptr<ENode_Func> normalize = first.size() == 1 ? NormalCall("normalize", {first[0]})
                                                            : NormalCall("normalize", {first[0], first[1]});
        EXPECT_EQ(strtest::Show(strtest::ReadText(*normalize, 0, -1)), strtest::Show(c.normalized)) << where;
        const std::vector<smart_ptr<I_ENode>> second = args();
        smart_ptr<ENode_Func> check = second.size() == 1 ? NormalCall("isnormalized", {second[0]})
                                                         : NormalCall("isnormalized", {second[0], second[1]});
        const i64 value = check->get_LLong(0);
        EXPECT_EQ(check->get_IsNull() ? std::nullopt : std::optional<i64>(value), c.isNormalized) << where;
    }
}

TEST(Normalization, WrongModesRaiseAtBindingWhenConstantElseAtReading) {
    for (const char* function : {"normalize", "isnormalized"}) {
        ExpectMethodError([&] { NormalCall(function, {strtest::Str(u"abc"), strtest::Str(u"NFX")}); }, 0x9050B,
                          "Normalize", "inNormalizationMode");
        ExpectMethodError([&] { NormalCall(function, {strtest::Str(u"abc"), Null()}); }, 0x9050B, "Normalize",
                          "inNormalizationMode");
        ExpectMethodError([&] { NormalCall(function, {strtest::Str(u"abc"), strtest::Str(u" NFC")}); }, 0x9050B,
                          "Normalize", "inNormalizationMode");
        smart_ptr<ENode_Func> perRecord =
            NormalCall(function, {strtest::Str(u"e\u0301"), strtest::Column({u"nfc", u"NFX"})});
        perRecord->get_String(1, -1);
        EXPECT_FALSE(perRecord->get_IsNull());
        ExpectMethodError([&] { perRecord->get_String(2, -1); }, 0x9050B, "Normalize", "inNormalizationMode");
    }
}

TEST(Normalization, LongerResultsAreComputedWhole) {
    const std::u16string precomposed(300, u'\u00E9');
    smart_ptr<ENode_Func> nfd = NormalCall("normalize", {strtest::Column({precomposed}), strtest::Str(u"NFD")});
    const Text text = strtest::ReadText(*nfd, 1, -1);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 600u);
    EXPECT_EQ(nfd->get_StringLength(1), 600u);
    EXPECT_EQ(strtest::ReadText(*nfd, 1, 3), Text(u"e\u0301e"));
    smart_ptr<I_ENode> copy = static_cast<I_ENode*>(nfd.get())->Clone();
    Prepare(*copy);
    EXPECT_EQ(strtest::ReadText(*copy, 1, -1), text);
}

}  // namespace normalize_cases
}  // namespace brik
