// The two read-only temporary links a statement makes to match records of two tables: on the
// values of n fields per side (through two temporary compound indexes) and on a predicate over
// fields of both tables. Neither changes data nor takes part in the tables' record operations.
#pragma once

#include <vector>

#include "Indexes/Core/Index_Imp.h"
#include "Interfaces/I_ENode.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"

namespace brik {

class Link_On_Temporary_Base : public Link2Ex_Imp {
  public:
    // OnDelete and OnUpdate Restrict, never registered, always temporary.
    Link_On_Temporary_Base(smart_ptr<I_Database> database, u32 id, String name, I_Table* left, I_Table* right);
    ELinkKind get_Kind() const override { return kPredicateLink; }

    // ---- fixed answers of a read-only link
    smart_ptr<I_Table> get_Table(u32 index) const override;
    smart_ptr<I_Table> get_Owner() const override { return nullptr; }
    void put_Owner(smart_ptr<I_Table>) override {}
    bool get_IsLinked(const LinkedPair&) const { return false; }
    void LinkRecords(const LinkedPair&) override {}
    void UnlinkRecords(const LinkedPair&) override {}
    void UnlinkRecords(REC_ID, I_Table*) {}
    u16 get_LeftType() const override { return kLinkSide_Many; }
    u16 get_RightType() const override { return kLinkSide_Many; }
    u32 CountLinkedFrom1ToMany(REC_ID) const override { return 0; }
    u32 CountLinkedFromManyTo1(REC_ID) const override { return 0; }
    RowSetPtr FindAllLinkedInManyTable() const override { return nullptr; }
    RowSetPtr FindAllLinkedIn1Table() const override { return nullptr; }
    void LinkRecords_Checked(const LinkedPair&, const bool[2], bool) override {}
    bool IsUpdateAllowedFor(I_Table*, REC_ID, bool) override { return false; }
    bool IsDeletionAllowedFor(I_Table*, REC_ID, bool) override { return false; }
    void DeleteLinkedRecords(REC_ID, I_Table*, bool) override {}
    void DeleteAllLinkedRecords(I_Table*, bool) override {}
    void UpdateLinkedRecords(REC_ID, I_Table*, bool) override {}
    REC_ID get_LastLinkedLeftRecID() const { return 0xFFFFFFFFu; }
    REC_ID get_LastLinkedRightRecID() const { return 0xFFFFFFFFu; }

  protected:
    smart_ptr<I_Table> mLeftTable;
    smart_ptr<I_Table> mRightTable;
};

// n fields per side matched through a compound index on each side, made by Create or Open and
// dropped by Close.
class Link_On_Values_2 : public Link_On_Temporary_Base, public Link_On_Values_Consumer, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Link_On_Values_2)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    Link_On_Values_2(smart_ptr<I_Database> database, u32 id, String name, I_Table* left, I_Table* right,
                     std::vector<I_Field*> leftFields, std::vector<I_Field*> rightFields);
    ~Link_On_Values_2() override;

    using Link_On_Temporary_Base::get_Kind;
    // Field lists present, not empty and of one length (0x81541), each field of its side's table
    // (0x81503); then the left index, then the right one.
    void Create() override;
    void Open() override;
    void Close() override;
    RowSetPtr FindLinkedFrom1ToMany(REC_ID record) const override;
    RowSetPtr FindLinkedFromManyTo1(REC_ID record) const override;
    smart_ptr<I_IndexIterator> get_IndexIterator(I_Table* table, u16 side) override;
    void OnTriggerAdded(I_Trigger* trigger) override;
    void OnTriggerRemoved(I_Trigger* trigger) override;
    String get_Description() const override;
    Index_Imp* get_LeftIndex() const { return mLeftIndex; }
    Index_Imp* get_RightIndex() const { return mRightIndex; }

  private:
    void BuildSideIndexes();
    RowSetPtr FindByCompoundIndex(REC_ID record, Index_Imp* fromIndex, Index_Imp* toIndex, I_Table* fromTable,
                                  I_Table* toTable) const;

    std::vector<smart_ptr<I_Field>> mLeftFields;
    std::vector<smart_ptr<I_Field>> mRightFields;
    Index_Imp* mLeftIndex = nullptr;
    Index_Imp* mRightIndex = nullptr;
};

// A left and a right record are linked when the predicate holds for the pair: TRUE, never
// UNKNOWN (a NULL comparison links nothing).
class Link_On_Predicate : public Link_On_Temporary_Base, public Link_On_Values_Consumer, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Link_On_Predicate)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    Link_On_Predicate(smart_ptr<I_Database> database, u32 id, String name, I_Table* left, I_Table* right,
                      smart_ptr<I_ENode> predicate);
    ~Link_On_Predicate() override;

    using Link_On_Temporary_Base::get_Kind;
    RowSetPtr FindLinkedFrom1ToMany(REC_ID record) const override;
    RowSetPtr FindLinkedFromManyTo1(REC_ID record) const override;
    void OnTriggerAdded(I_Trigger* trigger) override;
    void OnTriggerRemoved(I_Trigger* trigger) override;
    String get_Description() const override;

  private:
    // otherSide 1: the right table is scanned with the left record fixed; 0: the reverse.
    RowSetPtr FindByPredicate(REC_ID record, I_Table* otherTable, u32 otherSide) const;

    smart_ptr<I_ENode> mPredicate;
};

}  // namespace brik
