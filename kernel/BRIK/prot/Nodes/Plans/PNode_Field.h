// Field plan nodes: one search condition on one field answered by one search of the field, so that
// the field's index does the work. Every kind searches with preference 0 (the index when usable).
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Nodes/Plans/PNode.h"
#include "Sets/Range.h"

namespace brik {

class Field_Imp;
struct I_Link;

using PlanValueList = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
using PlanRangeList = ArrayOfSmartPtrs<smart_ptr<Range>>;
using PlanLinkPath = ArrayOfSmartPtrs<smart_ptr<I_Link>>;

class PNode_Field : public PNode {
  public:
    PNode_Field(PlanContext* planContext, smart_ptr<I_Field> field);

    // Opens the step "Field" <name>, searches, and closes the step with the kind's action.
    smart_ptr<I_RowSet> Find(I_RowSet* selection, Node_Explain* explain) override;
    bool get_IsIndexed() override;
    bool get_IsUnique() override;
    I_Field* get_SearchedField() const { return mField.get(); }
    // The field's search operations; raises "not available" for a field of another kind.
    Field_Imp& FieldImp() const;

  protected:
    virtual smart_ptr<I_RowSet> Search(I_RowSet* selection) = 0;
    virtual String ActionText() const = 0;
    // Whether the step shows the uses-index part.
    virtual bool get_ShowsIndexUse() const { return true; }

    smart_ptr<I_Field> mField;
};

// The field of a node whose negation the field inverts exactly (the records with a non-NULL value
// outside the node's result); null for kinds whose negation is taken over the table.
Field_Imp* FieldOfInvertibleNode(PNode* node);

class PNode_Field_Value : public PNode_Field {
  public:
    PNode_Field_Value(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> value);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_Value"); }
    smart_ptr<I_Field> get_Field() override { return mField; }
    smart_ptr<I_Value> get_Value() override { return mValue; }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override;

  private:
    smart_ptr<I_Value> mValue;
};

class PNode_Field_NotValue : public PNode_Field {
  public:
    PNode_Field_NotValue(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> value);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_NotValue"); }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override { return String("FindNotValue"); }

  private:
    smart_ptr<I_Value> mValue;
};

// A null or empty range finds nothing without a search.
class PNode_Field_Range : public PNode_Field {
  public:
    PNode_Field_Range(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<Range> range);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_Range"); }
    Range* get_Range() const { return mRange.get(); }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override;

  private:
    smart_ptr<Range> mRange;
};

class PNode_Field_AV : public PNode_Field {
  public:
    PNode_Field_AV(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<PlanValueList> values);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_AV"); }
    PlanValueList* get_Values() const { return mValues.get(); }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override { return String("FindValues"); }

  private:
    smart_ptr<PlanValueList> mValues;
};

class PNode_Field_AR : public PNode_Field {
  public:
    PNode_Field_AR(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<PlanRangeList> ranges);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_AR"); }
    PlanRangeList* get_Ranges() const { return mRanges.get(); }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override { return String("FindRanges"); }

  private:
    smart_ptr<PlanRangeList> mRanges;
};

class PNode_Field_AVR : public PNode_Field {
  public:
    PNode_Field_AVR(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<PlanValueList> values,
                    smart_ptr<PlanRangeList> ranges);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_AVR"); }
    PlanValueList* get_Values() const { return mValues.get(); }
    PlanRangeList* get_Ranges() const { return mRanges.get(); }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override { return String("FindValuesAndRanges"); }

  private:
    smart_ptr<PlanValueList> mValues;
    smart_ptr<PlanRangeList> mRanges;
};

class PNode_Field_IsNull : public PNode_Field {
  public:
    PNode_Field_IsNull(PlanContext* planContext, smart_ptr<I_Field> field, bool isNot);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_IsNull"); }
    bool get_IsNot() const { return mIsNot; }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override { return String(mIsNot ? "FindNotNulls" : "FindNulls"); }
    bool get_ShowsIndexUse() const override { return false; }

  private:
    bool mIsNot;
};

class PNode_Field_Like : public PNode_Field {
  public:
    PNode_Field_Like(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> pattern, u16 escape);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_Like"); }
    u16 get_Escape() const { return mEscape; }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override { return String("FindLike"); }
    bool get_ShowsIndexUse() const override { return false; }

    smart_ptr<I_Value> mPattern;
    u16 mEscape;
};

class PNode_Field_ILike : public PNode_Field_Like {
  public:
    using PNode_Field_Like::PNode_Field_Like;
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_ILike"); }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override { return String("FindILike"); }
};

class PNode_Field_RegEx : public PNode_Field {
  public:
    PNode_Field_RegEx(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> pattern);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_RegEx"); }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override { return String("FindRegEx"); }
    bool get_ShowsIndexUse() const override { return false; }

  private:
    smart_ptr<I_Value> mPattern;
};

// Prefix (LEFT), suffix (RIGHT) and substring (LOCATE) searches of a text field; a field without
// the text searches raises 0x8050A.
class PNode_Field_Text : public PNode_Field {
  public:
    enum class Kind { Left, Right, Contains };
    PNode_Field_Text(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> value, Kind kind);
    void DumpPlan(I_OStream& out) const override;

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override;
    bool get_ShowsIndexUse() const override { return false; }

  private:
    smart_ptr<I_Value> mValue;
    Kind mKind;
};

class PNode_Field_Left : public PNode_Field_Text {
  public:
    PNode_Field_Left(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> value)
        : PNode_Field_Text(planContext, std::move(field), std::move(value), Kind::Left) {}
};

class PNode_Field_Right : public PNode_Field_Text {
  public:
    PNode_Field_Right(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> value)
        : PNode_Field_Text(planContext, std::move(field), std::move(value), Kind::Right) {}
};

class PNode_Field_Contains : public PNode_Field_Text {
  public:
    PNode_Field_Contains(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> value)
        : PNode_Field_Text(planContext, std::move(field), std::move(value), Kind::Contains) {}
};

// RecID [NOT] IN (ids): built from the listed ids alone, taking only records that exist.
class PNode_RecIDField_In : public PNode_Field {
  public:
    PNode_RecIDField_In(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<PlanValueList> recIDs,
                        bool isNot);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_RecIDField_In"); }
    bool get_IsNot() const { return mIsNot; }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override { return String("RecID IN (...)"); }
    bool get_ShowsIndexUse() const override { return false; }

  private:
    smart_ptr<PlanValueList> mRecIDs;
    bool mIsNot;
};

// A condition on a field reached through links: the sub-node searches the last table of the path
// and its records are carried back along the links to the plan's table.
class PNode_Field_Point : public PNode_Field {
  public:
    PNode_Field_Point(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<PNode> subNode,
                      smart_ptr<PlanLinkPath> links);
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Field_Point"); }
    PNode* get_SubNode() const { return mSubNode.get(); }

  protected:
    smart_ptr<I_RowSet> Search(I_RowSet* selection) override;
    String ActionText() const override { return String("FindRanges"); }
    bool get_ShowsIndexUse() const override { return false; }

  private:
    smart_ptr<PNode> mSubNode;
    smart_ptr<PlanLinkPath> mLinks;
    smart_ptr<I_Table> mTable;
};

}  // namespace brik
