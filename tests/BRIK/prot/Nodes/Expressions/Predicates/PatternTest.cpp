// LIKE, ILIKE and REGEX, with their NOT forms.
#include "PredicateTestKit.h"

#include "Interfaces/I_Field.h"
#include "Localization/I_Collator.h"
#include "Localization/Localization.h"
#include "Nodes/Expressions/Constants/ENode_Keywords.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Like.h"
#include "Streams/Streams.h"
#include "Values/Value_string.h"

namespace brik::predtest {
namespace liketest {

constexpr i32 T = kTruth_True;
constexpr i32 F = kTruth_False;
constexpr i32 U = kTruth_Unknown;

i32 Negated(i32 truth) { return truth == U ? U : (truth == T ? F : T); }

smart_ptr<I_ENode> Opt(std::optional<std::string> text) {
    return text ? Str(text->c_str()) : smart_ptr<I_ENode>(TextOperand({std::nullopt}));
}

std::string DumpText(I_Node& node) {
    String text;
    String_Stream stream(&text);
    node.Dump(stream);
    return Narrow(text);
}

// Calls e and é the same; every other pair of different units differs.
class AccentBlindCollator : public I_Collator {
  public:
    i32 get_Attribute(i32, i32&) const override { return 0; }
    void put_Attribute(i32, i32, i32&) override {}
    i32 Compare(const char16_t* a, i32 aLength, const char16_t* b, i32 bLength, i32&) const override {
        if (aLength != 1 || bLength != 1) return aLength < bLength ? -1 : 1;
        const char16_t x = Base(a[0]);
        const char16_t y = Base(b[0]);
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    const char16_t* Find(const char16_t*, i32, const char16_t*, i32, i32&) const override { return nullptr; }
    bool IsEqual(const I_Collator* other) const override { return other == this; }
    void* get_Handle() const override { return nullptr; }

  private:
    static char16_t Base(char16_t unit) { return unit == u'\u00E9' ? u'e' : unit; }
};

// A string field whose value carries a localizable.
class LikeTestField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(LikeTestField)

  public:
    explicit LikeTestField(smart_ptr<I_Value> value) : mValue(std::move(value)) {}
    u32 get_Type() const override { return kTypeString; }
    smart_ptr<I_Value> get_Value() const override { return mValue; }

  private:
    smart_ptr<I_Value> mValue;
};

// A text operand that answers the field it reads.
class FieldText : public TestOperand {
  public:
    FieldText(std::string text, I_Field* field) : TestOperand(kExpr_STRING, {TextCell(std::move(text))}), mField(field) {}
    FieldText(const FieldText& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new FieldText(*this)); }
    I_Field* FindSingleField() override { return mField; }
    I_Field* get_SingleField() override { return mField; }

  private:
    I_Field* mField;
};

TEST(PredPatterns, LikeTable) {
    struct Case {
        std::optional<std::string> text, pattern;
        const char* escape;  // null: no third operand
        i32 truth;
    };
    const Case cases[] = {
        {"abc", "a%", nullptr, T},
        {"abc", "_b_", nullptr, T},
        {"abc", "b%", nullptr, F},
        {"abc", "ABC", nullptr, F},
        {"", "%", nullptr, T},
        {"", "", nullptr, T},
        {"a", "", nullptr, F},
        {"a%b", "a\\%b", nullptr, T},
        {"axb", "a\\%b", nullptr, F},
        {"a%b", "a!%b", "!", T},
        {"axb", "a!%b", "!", F},
        {"a\\", "a\\", nullptr, F},
        {"a_b", "a\\_b", nullptr, T},
        {"a\\b", "a\\b", "", T},
        {std::nullopt, "%", nullptr, U},
        {"abc", std::nullopt, nullptr, U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.value_or("NULL")) + " LIKE " + c.pattern.value_or("NULL") +
                     (c.escape ? std::string(" ESCAPE ") + c.escape : std::string()));
        smart_ptr<I_ENode> escape = c.escape ? Str(c.escape) : nullptr;
        ENode_Pred_Like like(Opt(c.text), Opt(c.pattern), escape, false);
        ENode_Pred_Like notLike(Opt(c.text), Opt(c.pattern), escape, true);
        EXPECT_STREQ(TruthName(Truth(like)), TruthName(c.truth));
        EXPECT_STREQ(TruthName(Truth(notLike)), TruthName(Negated(c.truth)));
    }
}

TEST(PredPatterns, NullEscapeKeepsTheBackslash) {
    ENode_Pred_Like like(Str("a%b"), Str("a\\%b"), TextOperand({std::nullopt}), false);
    EXPECT_EQ(Truth(like), T);
    ENode_Pred_Like literal(Str("axb"), Str("a\\%b"), TextOperand({std::nullopt}), false);
    EXPECT_EQ(Truth(literal), F);
}

TEST(PredPatterns, IlikeIgnoresCaseUnderEveryCollator) {
    AccentBlindCollator accentBlind;
    smart_ptr<I_Value> fieldValue(new Value_string(10, GetLocalizableSys_Shared()));
    smart_ptr<I_Field> field(new LikeTestField(fieldValue));
    struct Case {
        const char* what;
        smart_ptr<I_ENode> text;
        const char* pattern;
        I_Collator* envCollator;
        i32 truth;
    };
    const Case cases[] = {
        {"no collator", Str("ABC"), "abc", nullptr, T},
        {"no collator, wildcard", Str("xABCx"), "_a%C_", nullptr, T},
        {"no collator, beyond ASCII", Str("\xC3\x84" "BC"), "\xC3\xA4" "bc", nullptr, T},
        {"no collator, different letters", Str("ABD"), "abc", nullptr, F},
        {"node collator blind to accents", Str("CAF\xC3\x89"), "caf\xC3\xA9", &accentBlind, T},
        {"node collator: e and \xC3\xA9", Str("cafe"), "caf\xC3\xA9", &accentBlind, T},
        {"system collator: e and \xC3\xA9 differ", Str("cafe"), "caf\xC3\xA9", nullptr, F},
        {"field collator, case-sensitive", smart_ptr<I_ENode>(new FieldText("ABC", field.get())), "abc", nullptr, T},
        {"escaped unit by lower case", Str("A%"), "a\\%", nullptr, T},
        {"NULL", TextOperand({std::nullopt}), "abc", nullptr, U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool isNot : {false, true}) {
            smart_ptr<ENode_Pred_ILike> ilike(new ENode_Pred_ILike(c.text, Str(c.pattern), nullptr, isNot));
            Environment env(nullptr, nullptr, nullptr);
            env.mCollator = c.envCollator;
            EXPECT_FALSE(ilike->Preprocess(env));
            EXPECT_STREQ(TruthName(Truth(*ilike)), TruthName(isNot ? Negated(c.truth) : c.truth)) << isNot;
        }
    }
}

TEST(PredPatterns, IlikeTakesTheFieldCollatorAndACopyFindsItAgain) {
    smart_ptr<I_Localizable> sys = GetLocalizableSys_Shared();
    smart_ptr<I_Value> fieldValue(new Value_string(10, sys));
    smart_ptr<I_Field> field(new LikeTestField(fieldValue));
    smart_ptr<ENode_Pred_ILike> ilike(
        new ENode_Pred_ILike(smart_ptr<I_ENode>(new FieldText("x", field.get())), Str("X"), nullptr, true));
    EXPECT_EQ(ilike->get_LikeCollator(), nullptr);
    Prepared(ilike);
    EXPECT_EQ(ilike->get_LikeCollator(), sys->get_Collator());
    smart_ptr<I_ENode> copy = ilike->I_ENode::Clone();
    auto* copied = dynamic_cast<ENode_Pred_ILike*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->get_LikeCollator(), nullptr) << "found again when the copy is prepared";
    EXPECT_TRUE(copied->get_IsNot());
    EXPECT_EQ(Truth(*copied), F) << "x NOT ILIKE X";
}

TEST(PredPatterns, PreparationRefusesValueAndDropsNothingElse) {
    for (bool ilike : {false, true}) {
        smart_ptr<ENode_Pred_Like> node(ilike ? new ENode_Pred_ILike(smart_ptr<I_ENode>(new ENode_Value), Str("a"),
                                                                     nullptr, false)
                                              : new ENode_Pred_Like(smart_ptr<I_ENode>(new ENode_Value), Str("a"),
                                                                    nullptr, false));
        u32 code = 0;
        try {
            Prepared(node);
        } catch (const xFieldError& e) {
            code = e.get_ErrorCode();
        }
        EXPECT_EQ(code, 0x80502u) << ilike;
    }
    smart_ptr<ENode_Pred_Like> twoChildren(new ENode_Pred_Like(Str("a"), Str("a"), nullptr, false));
    Prepared(twoChildren);
    EXPECT_EQ(twoChildren->get_ChildCount(), 2u);
    smart_ptr<ENode_Pred_Like> threeChildren(new ENode_Pred_Like(Str("a"), Str("a"), Str("!"), false));
    Prepared(threeChildren);
    EXPECT_EQ(threeChildren->get_ChildCount(), 3u);
}

TEST(PredPatterns, KindsNamesLevelsAndDescriptions) {
    smart_ptr<TestOperand> column = TextOperand({"abc"});
    column->mLevel = kStable;
    ENode_Pred_Like notLike(column, Str("a%"), nullptr, true);
    ENode_Pred_ILike ilike(Str("a"), Str("a%"), Str("!"), false);
    ENode_Pred_RegEx notRegex(Str("a"), column, true);
    EXPECT_EQ(notLike.get_PredKind(), kPred_Like);
    EXPECT_EQ(ilike.get_PredKind(), kPred_ILike);
    EXPECT_EQ(notRegex.get_PredKind(), kPred_RegEx);
    EXPECT_NE(DumpText(notLike).find("NOT LIKE {"), std::string::npos) << DumpText(notLike);
    EXPECT_NE(DumpText(ilike).find("ILIKE {"), std::string::npos) << DumpText(ilike);
    EXPECT_NE(DumpText(notRegex).find("NOT REGEX {"), std::string::npos) << DumpText(notRegex);
    EXPECT_EQ(notLike.get_Level(), kStable);
    EXPECT_EQ(ilike.get_Level(), kConst);
    EXPECT_EQ(notRegex.get_Level(), kStable);
    EXPECT_EQ(Narrow(notLike.get_Description(kConst)), "col") << "the text's description";
    EXPECT_EQ(Narrow(notRegex.get_Description(kConst)), "col") << "the pattern's when the text has none";
    EXPECT_EQ(Narrow(ilike.get_Description(kConst)), "");
}

TEST(PredPatterns, RegexTable) {
    struct Case {
        std::optional<std::string> text, pattern;
        i32 truth;
    };
    const Case cases[] = {
        {"abc", "b", T},
        {"abc", "^b", F},
        {"abc", "^a.c$", T},
        {"abc", "B", F},
        {"", "^$", T},
        {std::nullopt, "b", U},
        {"abc", std::nullopt, U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("NULL") + " REGEX " + c.pattern.value_or("NULL"));
        ENode_Pred_RegEx regex(Opt(c.text), Opt(c.pattern), false);
        ENode_Pred_RegEx notRegex(Opt(c.text), Opt(c.pattern), true);
        EXPECT_STREQ(TruthName(Truth(regex)), TruthName(c.truth));
        EXPECT_STREQ(TruthName(Truth(notRegex)), TruthName(Negated(c.truth)));
    }
}

TEST(PredPatterns, InvalidRegexIsReportedWithItsPattern) {
    for (bool isNot : {false, true}) {
        for (auto text : {Str("abc"), smart_ptr<I_ENode>(TextOperand({std::nullopt}))}) {
            ENode_Pred_RegEx regex(text, Str("("), isNot);
            try {
                regex.get_Long(0);
                ADD_FAILURE() << "no error for an invalid expression";
            } catch (const xMethodError& e) {
                EXPECT_EQ(e.get_ErrorCode(), 0x9050Bu);
                EXPECT_EQ(Narrow(e.get_Param(1)), "REGEX");
                EXPECT_EQ(Narrow(e.get_Param(2)), "(");
            }
        }
    }
}

}  // namespace liketest
}  // namespace brik::predtest
