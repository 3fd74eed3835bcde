// An operand that several comparisons of one predicate read (x in x >= low AND x <= high, x in
// each x = item of an IN): each kind of reading reaches the operand once per evaluation, so a
// volatile operand (RAND()) is one value throughout and a field is read once, not per comparison.
#pragma once

#include "Nodes/Expressions/Base/ENode.h"

namespace brik {

class PinnedOperand : public ENode {
  public:
    explicit PinnedOperand(smart_ptr<I_ENode> source);
    PinnedOperand(const PinnedOperand& other) = delete;

    // Starts a new evaluation: every reading goes to the operand again.
    void Unpin() { mHave = 0; }
    I_ENode* get_Source() const { return mSource.get(); }

    // What the comparisons ask about the operand, answered by it.
    i32 get_Kind() override { return mSource->get_Kind(); }
    i32 get_Type() override { return mSource->get_Type(); }
    i32 get_SpecialTag() override { return mSource->get_SpecialTag(); }
    smart_ptr<I_Unknown> get_BoundObject() override { return mSource->get_BoundObject(); }
    i32 get_ValueType() override { return mSource->get_ValueType(); }
    i32 get_ItemType() override { return mSource->get_ItemType(); }
    i32 get_Level() override { return mSource->get_Level(); }
    bool get_UsesFields() override { return mSource->get_UsesFields(); }
    JoinIndex get_JoinIndex() override { return mSource->get_JoinIndex(); }
    const DTFormat* get_DateFormat() override { return mSource->get_DateFormat(); }
    I_Collator* get_Collator() override { return mSource->get_Collator(); }
    I_Field* FindSingleField() override { return mSource->FindSingleField(); }
    I_Field* get_SingleField() override { return mSource->get_SingleField(); }
    i32 get_LengthClass() override { return kLength_Variable; }
    String get_Description(i32 level) override { return mSource->get_Description(level); }

    // Readings: the first of each kind per evaluation reaches the operand.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    u32 get_StringLength(REC_ID record) override;
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    smart_ptr<I_ValueVariant> get_Variant(REC_ID record) override;

  private:
    enum : u32 { kLong = 1, kLLong = 2, kDouble = 4, kText = 8, kArray = 16, kVariant = 32 };
    // The slot of one kind of reading, filled by read() and the operand's null flag at the first
    // reading of the evaluation; the null flag is answered from it.
    template <class T, class Read>
    const T& Pinned(u32 kind, T& slot, bool& slotNull, Read read);
    // The operand's text and null flag, read once per evaluation.
    const String& Text(REC_ID record);

    smart_ptr<I_ENode> mSource;
    u32 mHave = 0;
    i32 mLong = 0;
    bool mLongNull = false;
    i64 mLLong = 0;
    bool mLLongNull = false;
    double mDouble = 0;
    bool mDoubleNull = false;
    String mText;
    bool mTextNull = false;
    smart_ptr<ENode_Array> mArray;
    bool mArrayNull = false;
    smart_ptr<I_ValueVariant> mVariant;
    bool mVariantNull = false;
};

}  // namespace brik
