// Link aggregates: count_linked, sum_linked, min_linked, max_linked and avg_linked over the records
// that a link connects to the current record of a table of the statement, and ENode_Link, their base
// and the carrier node a bare link name resolves to.
#pragma once

#include "Interfaces/I_Link.h"
#include "Interfaces/I_LinkEx.h"
#include "Interfaces/I_Table.h"
#include "Nodes/Functions/ENode_Func.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Sets/RowSet.h"

namespace brik {

class ENode_Field;
struct I_LinkTraversal;

class ENode_Link : public ENode_Func {
  public:
    ENode_Link();
    // The carrier of a link named by a bare name: "LINK", one or two arguments, no value of its own.
    explicit ENode_Link(smart_ptr<I_Link> link);
    // Arguments, texts, direction, join position and current record; an aggregate's link, tables and
    // field are found again by its own preparation (a carrier keeps its link: it is all it carries).
    ENode_Link(const ENode_Link& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link(*this)); }

    // As a field of the first table: its join position, or no table.
    JoinIndex get_JoinIndex() override;
    // Keeps the first table's record of the row; the arguments are not told.
    void put_CurrentRecords(const REC_ID* records) override;
    // Binds table, link, direction and (for the value aggregates) the field of the second table.
    // A carrier is already bound.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    // The text of get_String(record, maxChars).
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    using ENode_Func::get_String;

    I_Link* get_Link() const { return mLink.get(); }
    I_Table* get_FirstTable() const { return mT1.get(); }
    I_Table* get_SecondTable() const { return mT2.get(); }
    i32 get_Direction() const { return mDirection; }
    i32 get_JoinPosition() const { return mJoinPosition; }

  protected:
    // Whether argument 3 is the field of the second table (all but count_linked).
    virtual bool get_TakesField() const { return true; }
    // The start record: the row's record of the first table, else the one asked for.
    REC_ID StartRecord(REC_ID record) const { return mCurrentRecord != 0 ? mCurrentRecord : record; }
    I_LinkTraversal& TwoTableLink() const;
    // The linked records of the second table; null when none.
    smart_ptr<I_RowSet> FindLinked(REC_ID record) const;
    // Calls visit(id) for each linked record of the second table.
    template <class Visit>
    void ForEachLinked(REC_ID record, Visit&& visit) const;
    I_ENode& Field() const;

    smart_ptr<I_Link> mLink;
    // The same link as a two-table link; null for other kinds.
    I_LinkTraversal* mTwoTableLink = nullptr;
    smart_ptr<I_Table> mT1;
    smart_ptr<I_Table> mT2;
    i32 mDirection = 0;
    i32 mJoinPosition = 0;
    REC_ID mCurrentRecord = 0;
    // The field node of the second table argument 3 names; the argument itself stays as written so a
    // copy resolves again.
    smart_ptr<I_ENode> mFieldNode;
    bool mIsCarrier = false;

  private:
    [[noreturn]] void ThrowWrongParam(u32 position) const;
    void BindFirstTable(Environment& env);
    void BindLink(Environment& env);
    void BindField(Environment& env);
    void BindDirection(u32 position);
};

class ENode_Link_Count : public ENode_Link {
  public:
    ENode_Link_Count();
    ENode_Link_Count(const ENode_Link_Count& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link_Count(*this)); }

    void ComputeResultType() override { mType = kExpr_INT; }
    // Never NULL.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override { return get_Long(record); }
    double get_Double(REC_ID record) override { return get_Long(record); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Link::get_String;

  protected:
    bool get_TakesField() const override { return false; }
};

// The value aggregates: NULL when every linked value is NULL or nothing is linked.
class ENode_Link_Sum : public ENode_Link {
  public:
    ENode_Link_Sum();
    ENode_Link_Sum(const ENode_Link_Sum& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link_Sum(*this)); }
    // 32 bits wrap as every 32-bit reading does.
    i32 get_Long(REC_ID record) override;
    // A sum past 64 bits is NULL.
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Link::get_String;
};

class ENode_Link_Min : public ENode_Link {
  public:
    ENode_Link_Min();
    ENode_Link_Min(const ENode_Link_Min& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link_Min(*this)); }
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Link::get_String;

  protected:
    virtual bool get_WantsMax() const { return false; }
};

class ENode_Link_Max : public ENode_Link_Min {
  public:
    ENode_Link_Max();
    ENode_Link_Max(const ENode_Link_Max& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link_Max(*this)); }

  protected:
    bool get_WantsMax() const override { return true; }
};

class ENode_Link_Avg : public ENode_Link {
  public:
    ENode_Link_Avg();
    ENode_Link_Avg(const ENode_Link_Avg& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link_Avg(*this)); }
    // Integer averages truncate toward zero.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Link::get_String;
};

// count_linked ... avg_linked.
void RegisterLinkFunctions(FunctionRegistry& registry);

}  // namespace brik
