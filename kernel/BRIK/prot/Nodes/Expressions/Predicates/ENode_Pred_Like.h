// The pattern predicates: x [NOT] LIKE pattern [ESCAPE e], x [NOT] ILIKE pattern [ESCAPE e] and
// x [NOT] REGEX pattern. A NULL operand makes each of them, and its NOT form, UNKNOWN.
#pragma once

#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"

namespace brik {

struct I_Collator;

// Child 1 the text, child 2 the pattern, child 3 (optional) the escape text, whose first unit is
// the escape character; without one, or when it is NULL, the escape is a backslash. Units compare
// exactly.
class ENode_Pred_Like : public ENode_Pred_Primary {
  public:
    // escape may be null.
    ENode_Pred_Like(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape, bool isNot);
    ENode_Pred_Like(const ENode_Pred_Like& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Level() override;
    i32 get_Long(REC_ID record) override;
    // VALUE as the tested text raises xFieldError 0x80502.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_Description(i32 level) override;
    i32 get_PredKind() override { return kPred_Like; }
    // Children simplified; a constant test folds to TRUE or FALSE.
    smart_ptr<I_ENode> Simplify() override;

    bool get_IsNot() const { return mIsNot; }

  protected:
    ENode_Pred_Like(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape, bool isNot,
                    const char* name, const char* notName);
    // 1 when the text matches the pattern.
    virtual bool Matches(const String& text, const String& pattern, char16_t escape);

    bool mIsNot;

  private:
    // The child that gives the escape text, or null.
    I_ENode* EscapeChild();
};

// LIKE that ignores case: units also match when their simple case foldings are equal. Other units
// compare under the collator of the tested string field, else the node's collator, else the
// system collator.
class ENode_Pred_ILike : public ENode_Pred_Like {
  public:
    ENode_Pred_ILike(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape, bool isNot);
    // The field's collator is found again when the copy is prepared.
    ENode_Pred_ILike(const ENode_Pred_ILike& other);
    smart_ptr<I_Node> Clone() const override;

    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i32 get_PredKind() override { return kPred_ILike; }

    I_Collator* get_LikeCollator() const { return mLikeCollator; }

  protected:
    bool Matches(const String& text, const String& pattern, char16_t escape) override;

  private:
    // Borrowed from the field's value, which keeps it alive.
    I_Collator* mLikeCollator = nullptr;
};

// Child 1 the text, child 2 an ICU regular expression, searched anywhere in the text (anchored
// only by its own ^ and $), case-sensitive. An invalid expression raises xMethodError 0x9050B.
class ENode_Pred_RegEx : public ENode_Pred_CmpOp {
  public:
    ENode_Pred_RegEx(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, bool isNot);
    ENode_Pred_RegEx(const ENode_Pred_RegEx& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Level() override;
    i32 get_Long(REC_ID record) override;
    String get_Description(i32 level) override;
    i32 get_PredKind() override { return kPred_RegEx; }
    smart_ptr<I_ENode> Simplify() override;

    bool get_IsNot() const { return mIsNot; }

  private:
    bool mIsNot;
};

}  // namespace brik
