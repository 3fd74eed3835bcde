// Constants: leaves that hold a value of their own. Every constant answers the same value for
// every record; the record id of the getters is ignored.
#pragma once

#include "Nodes/Expressions/Base/ENode.h"

namespace brik {

class ENode_Const : public ENode {
  public:
    explicit ENode_Const(i32 kind);
    ENode_Const(const ENode_Const& other) = default;

    // A constant dumps as its one line (DumpValue).
    void Dump(I_OStream& out) const override;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Level() override;
    smart_ptr<I_ValueVariant> get_Variant(REC_ID record) override;
    void SetNull() override;

    // The constant's one-line description; a bare constant writes nothing.
    virtual void DumpValue(I_OStream& out) const;

    void put_Level(i32 level) { mLevel = level; }

  protected:
    i32 mLevel = kConst;
};

// The NULL literal.
class ENode_Null : public ENode_Const {
  public:
    ENode_Null();
    ENode_Null(const ENode_Null& other) = default;

    smart_ptr<I_Node> Clone() const override;
    i32 get_SpecialTag() override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<I_Value> get_Value() override;
    void DumpValue(I_OStream& out) const override;
};

// Writes a constant's line: the indentation, the text and a newline; nothing for an empty text.
void PutConstLine(I_OStream& out, const String& text);

}  // namespace brik
