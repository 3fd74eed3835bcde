// The storage node: the record id at a position of a record-id set. A recursive query makes one
// over each set it keeps, as the formula of a computed column of its result table; the column's
// row number is the position.
#pragma once

#include "Nodes/Expressions/Base/ENode.h"
#include "Sets/ArraySet.h"

namespace brik {

class ENode_Storage : public ENode {
  public:
    explicit ENode_Storage(smart_ptr<ArraySet> records);
    // Shares the set; the copy starts at no position.
    ENode_Storage(const ENode_Storage& other);

    smart_ptr<I_Node> Clone() const override;
    // "ENode_Storage" on one line.
    void Dump(I_OStream& out) const override;

    i32 get_Level() override;
    void put_StorageIndex(i32 index) override;
    // A record not 0 is taken as the position first. Outside the set: 0 and null. Record ids
    // are unsigned: they never read negative.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    // The decimal text, also "0" when null.
    using ENode::get_String;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    // A nullable ULong value of the id at the position (the position is not changed).
    smart_ptr<I_Value> get_Value() override;

    u32 get_Position() const { return mPosition; }

  private:
    // The id at the position, setting the null flag; 0 outside the set.
    REC_ID ReadId();

    smart_ptr<ArraySet> mpRecords;
    u32 mPosition = 0;
    String mText;
};

}  // namespace brik
