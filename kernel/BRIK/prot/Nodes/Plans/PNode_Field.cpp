#include "Nodes/Plans/PNode_Field.h"

#include "Base/InterfaceIds.h"
#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Table.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Nodes/Expressions/Fields/ENode_Pointed_Field.h"
#include "Sets/BitSet.h"
#include "Streams/I_Stream.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Fields/ZField_String.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

PNode_Field::PNode_Field(PlanContext* planContext, smart_ptr<I_Field> field)
    : PNode(planContext), mField(std::move(field)) {
    ZINVARIANT(mField, "9: a field node has its field");
}

Field_Imp& PNode_Field::FieldImp() const {
    auto* field = dynamic_cast<Field_Imp*>(mField.get());
    if (!field) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field search");
    return *field;
}

bool PNode_Field::get_IsIndexed() {
    auto* field = dynamic_cast<Field_Imp*>(mField.get());
    return field && field->get_Indexed();
}

bool PNode_Field::get_IsUnique() {
    auto* field = dynamic_cast<Field_Imp*>(mField.get());
    return field && field->get_Unique();
}

smart_ptr<I_RowSet> PNode_Field::Find(I_RowSet* selection, Node_Explain* explain) {
    smart_ptr<Node_Explain> step = StartStep(explain, String("Field"), explain ? mField->get_Name() : String());
    // A search may answer the selection object itself; the caller gets a set of its own.
    smart_ptr<I_RowSet> result = OwnResult(NullWhenEmpty(Search(selection)), selection);
    if (step) {
        if (get_ShowsIndexUse()) {
            step->mUsesIndex = get_IsIndexed();
            step->mShowUsesIndex = true;
        }
        FinishStep(step.get(), ActionText(), result.get());
    }
    return result;
}

Field_Imp* FieldOfInvertibleNode(PNode* node) {
    auto* field = dynamic_cast<PNode_Field*>(node);
    if (!field || dynamic_cast<PNode_Field_IsNull*>(node) || dynamic_cast<PNode_RecIDField_In*>(node) ||
        dynamic_cast<PNode_Field_Point*>(node))
        return nullptr;
    return &field->FieldImp();
}

namespace {

smart_ptr<I_RowSet> Selection(I_RowSet* selection) { return smart_ptr<I_RowSet>(selection); }

}  // namespace

// ---------------------------------------------------------------- values and ranges

PNode_Field_Value::PNode_Field_Value(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> value)
    : PNode_Field(planContext, std::move(field)), mValue(std::move(value)) {}

smart_ptr<I_RowSet> PNode_Field_Value::Search(I_RowSet* selection) {
    return FieldImp().FindValue(mValue, Selection(selection), 0);
}

String PNode_Field_Value::ActionText() const {
    String text("FindValue(");
    if (mValue) text.append(mValue->get_String(-1));
    text.append(")");
    return text;
}

PNode_Field_NotValue::PNode_Field_NotValue(PlanContext* planContext, smart_ptr<I_Field> field,
                                           smart_ptr<I_Value> value)
    : PNode_Field(planContext, std::move(field)), mValue(std::move(value)) {}

smart_ptr<I_RowSet> PNode_Field_NotValue::Search(I_RowSet* selection) {
    return FieldImp().FindNotValue(mValue, Selection(selection), 0);
}

PNode_Field_Range::PNode_Field_Range(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<Range> range)
    : PNode_Field(planContext, std::move(field)), mRange(std::move(range)) {}

smart_ptr<I_RowSet> PNode_Field_Range::Search(I_RowSet* selection) {
    if (!mRange || mRange->get_IsEmpty()) return nullptr;
    return FieldImp().FindRange(mRange, Selection(selection), 0);
}

String PNode_Field_Range::ActionText() const {
    String text("FindRange ");
    if (mRange) text.append(mRange->get_String());
    return text;
}

PNode_Field_AV::PNode_Field_AV(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<PlanValueList> values)
    : PNode_Field(planContext, std::move(field)), mValues(std::move(values)) {}

smart_ptr<I_RowSet> PNode_Field_AV::Search(I_RowSet* selection) {
    return FieldImp().FindValues(*mValues, Selection(selection), 0);
}

PNode_Field_AR::PNode_Field_AR(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<PlanRangeList> ranges)
    : PNode_Field(planContext, std::move(field)), mRanges(std::move(ranges)) {}

smart_ptr<I_RowSet> PNode_Field_AR::Search(I_RowSet* selection) {
    return FieldImp().FindRanges(*mRanges, Selection(selection), 0);
}

PNode_Field_AVR::PNode_Field_AVR(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<PlanValueList> values,
                                 smart_ptr<PlanRangeList> ranges)
    : PNode_Field(planContext, std::move(field)), mValues(std::move(values)), mRanges(std::move(ranges)) {}

smart_ptr<I_RowSet> PNode_Field_AVR::Search(I_RowSet* selection) {
    return FieldImp().FindValuesAndRanges(*mValues, *mRanges, Selection(selection), 0);
}

PNode_Field_IsNull::PNode_Field_IsNull(PlanContext* planContext, smart_ptr<I_Field> field, bool isNot)
    : PNode_Field(planContext, std::move(field)), mIsNot(isNot) {}

smart_ptr<I_RowSet> PNode_Field_IsNull::Search(I_RowSet* selection) {
    return mIsNot ? FieldImp().FindNotNulls(Selection(selection), 0) : FieldImp().FindNulls(Selection(selection), 0);
}

// ---------------------------------------------------------------- patterns

PNode_Field_Like::PNode_Field_Like(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> pattern,
                                   u16 escape)
    : PNode_Field(planContext, std::move(field)), mPattern(std::move(pattern)), mEscape(escape) {}

smart_ptr<I_RowSet> PNode_Field_Like::Search(I_RowSet* selection) {
    return FieldImp().FindLike(mPattern, mEscape, Selection(selection), 0);
}

smart_ptr<I_RowSet> PNode_Field_ILike::Search(I_RowSet* selection) {
    return FieldImp().FindILike(mPattern, mEscape, Selection(selection), 0);
}

PNode_Field_RegEx::PNode_Field_RegEx(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> pattern)
    : PNode_Field(planContext, std::move(field)), mPattern(std::move(pattern)) {}

smart_ptr<I_RowSet> PNode_Field_RegEx::Search(I_RowSet* selection) {
    return FieldImp().FindRegEx(mPattern, Selection(selection), 0);
}

PNode_Field_Text::PNode_Field_Text(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<I_Value> value,
                                   Kind kind)
    : PNode_Field(planContext, std::move(field)), mValue(std::move(value)), mKind(kind) {}

void PNode_Field_Text::DumpPlan(I_OStream& out) const {
    WriteLine(out, mKind == Kind::Left    ? "PNode_Field_Left"
                   : mKind == Kind::Right ? "PNode_Field_Right"
                                          : "PNode_Field_Contains");
}

String PNode_Field_Text::ActionText() const {
    return String(mKind == Kind::Left ? "FindStartsWith" : mKind == Kind::Right ? "FindEndsWith" : "FindContains");
}

smart_ptr<I_RowSet> PNode_Field_Text::Search(I_RowSet* selection) {
    auto* text = QueryInterfaceAs<I_FldString>(mField.get(), iid::I_FldString);
    if (!text) {
        const String type = FieldImp().get_TypeString("en_US");
        throw xFieldError(ERR_FIELD_WRONG_TYPE, mField->get_Name().c_str(), type.c_str());
    }
    switch (mKind) {
        case Kind::Left: return text->FindStartsWith(mValue.get(), selection);
        case Kind::Right: return text->FindEndsWith(mValue.get(), selection);
        case Kind::Contains: break;
    }
    return text->FindContains(mValue.get(), selection);
}

// ---------------------------------------------------------------- record ids

PNode_RecIDField_In::PNode_RecIDField_In(PlanContext* planContext, smart_ptr<I_Field> field,
                                         smart_ptr<PlanValueList> recIDs, bool isNot)
    : PNode_Field(planContext, std::move(field)), mRecIDs(std::move(recIDs)), mIsNot(isNot) {}

smart_ptr<I_RowSet> PNode_RecIDField_In::Search(I_RowSet* selection) {
    I_Table* table = mField->get_Table();
    if (!table) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "RecID table");
    I_TableStorage* storage = table->get_TableStorage();
    const u32 n = mRecIDs ? mRecIDs->get_Count() : 0;
    smart_ptr<I_RowSet> result;
    if (mIsNot) {
        result = AllRecordsOf(table);
        if (!result) return nullptr;
        for (u32 i = 0; i < n; ++i)
            if ((*mRecIDs)[i]) result->Remove(static_cast<REC_ID>((*mRecIDs)[i]->get_ULong()));
    } else {
        result = MakeNewRowSet(smart_ptr<I_Set>(new BitSet(PhysicalCountOf(table))));
        for (u32 i = 0; i < n; ++i) {
            I_Value* item = (*mRecIDs)[i];
            if (!item) continue;
            const REC_ID r = static_cast<REC_ID>(item->get_ULong());
            // A deleted or never written id is no record.
            if (r != 0 && storage && storage->get_RecordExists(r)) result->Append(r);
        }
    }
    if (selection) result->IntersectionInPlace(smart_ptr<I_RowSet const>(selection));
    return result;
}

// ---------------------------------------------------------------- through links

PNode_Field_Point::PNode_Field_Point(PlanContext* planContext, smart_ptr<I_Field> field, smart_ptr<PNode> subNode,
                                     smart_ptr<PlanLinkPath> links)
    : PNode_Field(planContext, std::move(field)), mSubNode(std::move(subNode)), mLinks(std::move(links)) {
    mTable = smart_ptr<I_Table>(mField->get_Table());
}

smart_ptr<I_RowSet> PNode_Field_Point::Search(I_RowSet* selection) {
    smart_ptr<I_RowSet> found = mSubNode ? mSubNode->Find(nullptr, nullptr) : nullptr;
    if (!found || found->get_IsEmpty() || !mLinks) return nullptr;
    smart_ptr<I_Set> back = MapRecordsAlongPath(found->get_Set(), *mLinks, false);
    smart_ptr<I_RowSet> result = MakeNewRowSet(back);
    if (result && selection) result->IntersectionInPlace(smart_ptr<I_RowSet const>(selection));
    return result;
}

}  // namespace brik
