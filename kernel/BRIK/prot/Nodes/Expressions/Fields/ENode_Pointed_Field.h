// A field reached through a chain of links (a->b->c): given a record of the start table it follows
// the links record by record and reads the final field of the one record it arrives at. Links go
// from their second table to their first; the table reached is the first table of the last link.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Interfaces/I_Link.h"
#include "Nodes/Expressions/Fields/ENode_Field.h"

namespace brik {

using LinkPath = ArrayOfSmartPtrs<smart_ptr<I_Link>>;

class ENode_Pointed_Field : public ENode {
  public:
    ENode_Pointed_Field(smart_ptr<ENode_Field> fieldNode, smart_ptr<LinkPath> path);

    // No copy: trees are copied with their descriptors.
    smart_ptr<I_Node> Clone() const override;

    i32 get_Kind() override;
    i32 get_Type() override;
    i32 get_SpecialTag() override;
    i32 get_Level() override;
    bool get_UsesFields() override;
    JoinIndex get_JoinIndex() override;
    smart_ptr<I_Table> get_Table() override;
    void put_CurrentRecords(const REC_ID* records) override;
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void ReadRecord(REC_ID record) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    I_Field* FindSingleField() override;
    I_Field* get_SingleField() override;
    I_Collator* get_Collator() override;
    void* LockReadRecords(smart_ptr<I_Set> records, bool wait, u16 mode) override;
    bool UnlockReadRecords(smart_ptr<I_Set> records, u16 mode) override;
    smart_ptr<I_Value> get_Value() override;

    void put_JoinPosition(u32 index) { mJoinIndex = index; }
    u32 get_JoinPosition() const { return mJoinIndex; }
    ENode_Field* get_FieldNode() const { return mpFieldNode.get(); }
    LinkPath* get_Path() const { return mpPath.get(); }

    // The record of the final table that record (0: the current start record) leads to; 0 when a
    // step finds none. A step finding several raises 0x90509 "->".
    REC_ID FollowLinks(REC_ID record);

  private:
    smart_ptr<ENode_Field> mpFieldNode;
    u32 mJoinIndex = 0;
    REC_ID mStartRecID = 0;
    smart_ptr<LinkPath> mpPath;
};

// The link a field steps along: a pointer field's own link, else the first values link keyed on
// the field; none raises 0x81502 "->".
smart_ptr<I_Link> FieldToLink(I_Field* field);
// The records reached from a set along the path (forward) or back to the start (backward); null
// when a step reaches none.
smart_ptr<I_Set> MapRecordsAlongPath(smart_ptr<I_Set> records, LinkPath& path, bool forward);

}  // namespace brik
