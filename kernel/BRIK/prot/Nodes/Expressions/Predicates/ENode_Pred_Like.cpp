#include "Nodes/Expressions/Predicates/ENode_Pred_Like.h"

#include <unicode/uchar.h>
#include <unicode/uregex.h>

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Localization/I_Collator.h"
#include "Localization/I_Localizable.h"
#include "Localization/Localization.h"
#include "Nodes/Expressions/Constants/ENode_Keywords.h"
#include "Services/WideStrings/MatchLike.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

smart_ptr<FuncArgs> PatternChildren(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape) {
    smart_ptr<FuncArgs> children(new FuncArgs(3));
    children->AddItem(text.get());
    children->AddItem(pattern.get());
    if (escape) children->AddItem(escape.get());
    return children;
}

const char16_t* Units(const String& text) { return text.c_str() ? text.c_str() : u""; }

// A collator that also calls two single units equal when their simple case foldings are.
class CaseFoldingCollator : public I_Collator {
  public:
    explicit CaseFoldingCollator(I_Collator* inner) : mInner(inner) {}

    i32 get_Attribute(i32 attribute, i32& error) const override { return mInner->get_Attribute(attribute, error); }
    void put_Attribute(i32 attribute, i32 value, i32& error) override { mInner->put_Attribute(attribute, value, error); }
    i32 Compare(const char16_t* a, i32 aLength, const char16_t* b, i32 bLength, i32& error) const override {
        if (aLength == 1 && bLength == 1 &&
            u_foldCase(static_cast<UChar32>(a[0]), U_FOLD_CASE_DEFAULT) ==
                u_foldCase(static_cast<UChar32>(b[0]), U_FOLD_CASE_DEFAULT))
            return 0;
        return mInner->Compare(a, aLength, b, bLength, error);
    }
    const char16_t* Find(const char16_t* text, i32 textLength, const char16_t* pattern, i32 patternLength,
                         i32& error) const override {
        return mInner->Find(text, textLength, pattern, patternLength, error);
    }
    bool IsEqual(const I_Collator* other) const override { return mInner->IsEqual(other); }
    void* get_Handle() const override { return mInner->get_Handle(); }

  private:
    I_Collator* mInner;
};

// Closes the expression on every way out.
struct RegexHolder {
    URegularExpression* expression = nullptr;
    ~RegexHolder() {
        if (expression) uregex_close(expression);
    }
};

}  // namespace

// ---------------------------------------------------------------- LIKE

ENode_Pred_Like::ENode_Pred_Like(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape,
                                 bool isNot)
    : ENode_Pred_Like(std::move(text), std::move(pattern), std::move(escape), isNot, "LIKE", "NOT LIKE") {}

ENode_Pred_Like::ENode_Pred_Like(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape,
                                 bool isNot, const char* name, const char* notName)
    : ENode_Pred_Primary(PatternChildren(std::move(text), std::move(pattern), std::move(escape))), mIsNot(isNot) {
    Describe(name, "arg1, arg2 [, arg3]", 2, 3);
    put_DisplayName(isNot ? notName : name);
}

smart_ptr<I_Node> ENode_Pred_Like::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Like(*this)); }

I_ENode* ENode_Pred_Like::EscapeChild() {
    I_ENode* escape = mArgCount >= 3 ? Arg(2) : nullptr;
    return escape && escape->get_Kind() != kNode_General ? escape : nullptr;
}

i32 ENode_Pred_Like::get_Level() {
    i32 level = kConst;
    for (u16 i = 0; i < mArgCount && i < 2; ++i) level = std::min(level, Arg(i)->get_Level());
    if (I_ENode* escape = EscapeChild()) level = std::min(level, escape->get_Level());
    return level;
}

i32 ENode_Pred_Like::get_Long(REC_ID record) {
    mIsNull = true;
    if (mArgCount < 2) return 0;
    const String text = Arg(0)->get_String(record, -1);
    if (Arg(0)->get_IsNull()) return 0;
    const String pattern = Arg(1)->get_String(record, -1);
    if (Arg(1)->get_IsNull()) return 0;
    char16_t escape = u'\\';
    if (I_ENode* escapeChild = EscapeChild()) {
        const String escapeText = escapeChild->get_String(record, -1);
        if (!escapeChild->get_IsNull()) escape = escapeText.isEmpty() ? char16_t(0) : Units(escapeText)[0];
    }
    mIsNull = false;
    return Matches(text, pattern, escape) != mIsNot ? 1 : 0;
}

bool ENode_Pred_Like::Matches(const String& text, const String& pattern, char16_t escape) {
    return MatchLike(Units(text), text.length(), Units(pattern), pattern.length(), escape) == kLikeMatch;
}

smart_ptr<I_ENode> ENode_Pred_Like::Preprocess_alg(Environment& env) {
    if (mArgCount >= 1 && dynamic_cast<ENode_Value*>(Arg(0))) throw xFieldError(ERR_FIELD_BAD_NAME);
    return ENode_Pred_Primary::Preprocess_alg(env);
}

String ENode_Pred_Like::get_Description(i32 level) {
    for (u16 i = 0; i < mArgCount; ++i) {
        String text = Arg(i)->get_Description(level);
        if (!text.isEmpty()) return text;
    }
    return String();
}

// ---------------------------------------------------------------- ILIKE

ENode_Pred_ILike::ENode_Pred_ILike(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape,
                                   bool isNot)
    : ENode_Pred_Like(std::move(text), std::move(pattern), std::move(escape), isNot, "ILIKE", "NOT ILIKE") {}

ENode_Pred_ILike::ENode_Pred_ILike(const ENode_Pred_ILike& other) : ENode_Pred_Like(other) {}

smart_ptr<I_Node> ENode_Pred_ILike::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_ILike(*this)); }

smart_ptr<I_ENode> ENode_Pred_ILike::Preprocess_alg(Environment& env) {
    smart_ptr<I_ENode> result = ENode_Pred_Like::Preprocess_alg(env);
    if (I_Field* field = mArgCount >= 1 ? Arg(0)->get_SingleField() : nullptr) {
        const smart_ptr<I_Value> value = field->get_Value();
        if (const auto* text = dynamic_cast<const Value_string*>(value.get())) {
            // A value without a locale of its own compares under the system's.
            if (I_Localizable* localizable = text->get_Localizable()) mLikeCollator = localizable->get_Collator();
        }
    }
    return result;
}

bool ENode_Pred_ILike::Matches(const String& text, const String& pattern, char16_t escape) {
    I_Collator* collator = mLikeCollator ? mLikeCollator : mCollator;
    if (collator) {
        CaseFoldingCollator folding(collator);
        return MatchLikeCollated(Units(text), text.length(), Units(pattern), pattern.length(), escape, &folding) ==
               kLikeMatch;
    }
    // Held for the whole match: the localizable owns the collator.
    const smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
    CaseFoldingCollator folding(sys->get_Collator());
    return MatchLikeCollated(Units(text), text.length(), Units(pattern), pattern.length(), escape, &folding) ==
           kLikeMatch;
}

// ---------------------------------------------------------------- REGEX

ENode_Pred_RegEx::ENode_Pred_RegEx(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, bool isNot)
    : ENode_Pred_CmpOp(std::move(text), std::move(pattern)), mIsNot(isNot) {
    Describe("REGEX", "arg1, arg2", 2, 2);
    put_DisplayName(isNot ? "NOT REGEX" : "REGEX");
}

smart_ptr<I_Node> ENode_Pred_RegEx::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_RegEx(*this)); }

i32 ENode_Pred_RegEx::get_Level() {
    i32 level = kConst;
    for (u16 i = 0; i < mArgCount && i < 2; ++i) level = std::min(level, Arg(i)->get_Level());
    return level;
}

i32 ENode_Pred_RegEx::get_Long(REC_ID record) {
    mIsNull = true;
    if (mArgCount < 2) return 0;
    const String pattern = Arg(1)->get_String(record, -1);
    if (Arg(1)->get_IsNull()) return 0;

    // Compiled before the text is read, so a bad expression is reported whatever the row holds.
    RegexHolder regex;
    UErrorCode status = U_ZERO_ERROR;
    regex.expression = uregex_open(Units(pattern), pattern.length(), 0, nullptr, &status);
    if (U_FAILURE(status)) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, u"REGEX", Units(pattern));

    const String text = Arg(0)->get_String(record, -1);
    if (Arg(0)->get_IsNull()) return 0;
    uregex_setText(regex.expression, Units(text), text.length(), &status);
    const UBool found = U_SUCCESS(status) ? uregex_find(regex.expression, 0, &status) : false;
    // A search that fails midway (a stack or time limit of ICU) has no answer for the row.
    if (U_FAILURE(status)) return 0;
    mIsNull = false;
    return (found != 0) != mIsNot ? 1 : 0;
}

String ENode_Pred_RegEx::get_Description(i32 level) {
    for (u16 i = 0; i < mArgCount && i < 2; ++i) {
        String text = Arg(i)->get_Description(level);
        if (!text.isEmpty()) return text;
    }
    return String();
}

}  // namespace brik
