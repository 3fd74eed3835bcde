#include "Nodes/Joins/JoinPairExecutor.h"

#include <cmath>
#include <utility>

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/I_Index.h"
#include "Services/Seams/ValueLinkKeys.h"
#include "Structure_Storage/PageFile/I_PageFile.h"

namespace brik {

namespace {

u32 PageCountOf(const smart_ptr<I_Index>& index) {
    auto* pages = dynamic_cast<I_PageFile*>(index.get());
    return pages ? pages->get_LogicalPageCount() : 0;
}

}  // namespace

// Every record of the table, in record order.
RowSetPtr EveryRecordOf(I_Table* table) {
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    if (!storage) return nullptr;
    RowSetPtr all = SelectNoneRecords(table);
    if (!all) return nullptr;
    for (REC_ID r = storage->FirstRecID(); r != 0; r = storage->NextRecID()) all->Append(r);
    return all;
}

namespace {

enum class KeyFamily { kSigned, kUnsigned, kFloat, kText, kOther };

KeyFamily FamilyOf(u32 type, u32& width) {
    switch (type) {
        case kTypeByte: width = 1; return KeyFamily::kUnsigned;
        case kTypeBoolean: width = 1; return KeyFamily::kUnsigned;
        case kTypeShort: width = 2; return KeyFamily::kSigned;
        case kTypeUShort: width = 2; return KeyFamily::kUnsigned;
        case kTypeMedium: width = 3; return KeyFamily::kSigned;
        case kTypeUMedium: width = 3; return KeyFamily::kUnsigned;
        case kTypeLong: width = 4; return KeyFamily::kSigned;
        case kTypeULong:
        case kTypeRecID:
        case kTypeObjectPtr: width = 4; return KeyFamily::kUnsigned;
        case kTypeLLong:
        case kTypeOID: width = 8; return KeyFamily::kSigned;
        case kTypeULLong: width = 8; return KeyFamily::kUnsigned;
        case kTypeFloat: width = 4; return KeyFamily::kFloat;
        case kTypeDouble: width = 8; return KeyFamily::kFloat;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText: width = 0; return KeyFamily::kText;
        default: width = 0; return KeyFamily::kOther;
    }
}

}  // namespace

bool KeyConversionKeepsOrder(u32 from, u32 to) {
    if (from == to) return true;
    u32 wf = 0, wt = 0;
    const KeyFamily f = FamilyOf(from, wf);
    const KeyFamily t = FamilyOf(to, wt);
    switch (f) {
        case KeyFamily::kSigned:
            if (t == KeyFamily::kSigned) return wt >= wf;
            // A float holds every integer of up to 24 bits, a double of up to 53.
            if (t == KeyFamily::kFloat) return wt == 4 ? wf <= 2 : wf <= 4;
            return false;  // a negative key would wrap into a large unsigned one
        case KeyFamily::kUnsigned:
            if (t == KeyFamily::kUnsigned) return wt >= wf;
            if (t == KeyFamily::kSigned) return wt > wf;
            if (t == KeyFamily::kFloat) return wt == 4 ? wf <= 2 : wf <= 4;
            return false;
        case KeyFamily::kFloat: return t == KeyFamily::kFloat && wt >= wf;
        case KeyFamily::kText: return false;  // numbers and texts of other kinds order differently
        case KeyFamily::kOther: return false;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

void ExecutePair(JoinContext& context, JoinPair& pair, Node_Explain* explainParent) {
    JoinPairExecutor executor(pair);
    executor.PrepareStorage();
    executor.Execute(explainParent);
    context.mStorage = executor.mStorage;
}

JoinPairExecutor::JoinPairExecutor(JoinPair& pair) : mWorkType(pair.mJoinType), mPair(pair), mLink(pair.mLink) {}

Link2Ex_Imp* JoinPairExecutor::LinkImp() const {
    auto* link = dynamic_cast<Link2Ex_Imp*>(mLink.get());
    if (!link) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join over a link of this kind");
    return link;
}

RowSetPtr JoinPairExecutor::Partners(REC_ID l) const {
    // Record 0 is the null partner of an earlier outer join: it has no partner.
    if (l == 0) return nullptr;
    return LinkImp()->FindLinked(l, smart_ptr<const I_Table>(mPair.mLeft.mTable.get()),
                                 smart_ptr<const I_Table>(mPair.mRight.mTable.get()),
                                 ERecursionDirection(mPair.mRecursionDirection));
}

void JoinPairExecutor::PrepareStorage() {
    mStorage = smart_ptr<TableStorage_Join_Array>(new TableStorage_Join_Array(nullptr, 2));
    const u32 a = CountOf(Left());
    const u32 b = CountOf(Right());
    // A full outer join treats its two sides differently (a left record whose partners all lie
    // outside the right set keeps no null row): exchanging them would change its rows.
    if (b < a && mWorkType != kFullOuterJoin) {
        std::swap(mPair.mLeft, mPair.mRight);
        mPair.mRecursionDirection = mPair.mRecursionDirection == kFromParentToChild ? kFromChildToParent
                                                                                     : kFromParentToChild;
        mWorkType = FlipOuter(mWorkType);
        mSwapped = true;
    }
}

void JoinPairExecutor::Execute(Node_Explain* explainParent) {
    const bool leftNull = !Left();
    const bool rightNull = !Right();
    const bool binary = mLink && mLink->get_Kind() == kBinaryLink;
    switch (mWorkType) {
        case kLeftOuterJoin:
            if (!leftNull) {
                if (rightNull) {
                    AddLeftWithNullRight(Left());
                } else if (binary || ChooseStrategy() == kNestedLoops) {
                    LeftNestedLoops(explainParent);
                } else {
                    LeftSortMerge(explainParent);
                }
                AddLeftExcludedByOwnCondition();
            }
            break;
        case kRightOuterJoin:
            if (!rightNull) {
                if (leftNull) {
                    AddRightWithNullLeft(Right());
                } else if (binary || ChooseStrategy() == kNestedLoops) {
                    RightNestedLoops(explainParent);
                } else {
                    RightSortMerge(explainParent);
                }
                AddRightExcludedByOwnCondition();
            }
            break;
        case kFullOuterJoin:
            if (leftNull && rightNull) break;
            if (leftNull)
                AddRightWithNullLeft(Right());
            else if (rightNull)
                AddLeftWithNullRight(Left());
            else
                FullNestedLoops(explainParent);
            AddRightExcludedByOwnCondition();
            AddLeftExcludedByOwnCondition();
            break;
        case kInnerJoin:
            if (!leftNull && !rightNull) {
                if (ChooseStrategy() == kNestedLoops)
                    InnerNestedLoops(explainParent);
                else
                    InnerSortMerge(explainParent);
            }
            break;
        case kCrossJoin: CrossJoin(explainParent); break;
        default: break;
    }
    if (mWorkType <= kFullOuterJoin) {
        if (mPair.mLeft.mAlias) mPair.mLeft.mAlias->put_OuterRowsAdded(true);
        if (mPair.mRight.mAlias) mPair.mRight.mAlias->put_OuterRowsAdded(true);
    }
    const JoinOperand& givenLeft = mSwapped ? mPair.mRight : mPair.mLeft;
    const JoinOperand& givenRight = mSwapped ? mPair.mLeft : mPair.mRight;
    mStorage->AddTable(givenLeft.mAlias);
    mStorage->AddTable(givenRight.mAlias);
}

u32 JoinPairExecutor::ChooseStrategy() {
    Link2Ex_Imp* link = dynamic_cast<Link2Ex_Imp*>(mLink.get());
    if (!link) return kNestedLoops;
    I_Table* leftTable = mPair.mLeft.mTable.get();
    I_Table* rightTable = mPair.mRight.mTable.get();
    if (leftTable == rightTable) return kNestedLoops;
    if (link->get_Kind() == kRdbLink) {
        mLeftIterator = ValueLinkKeyIndex(link, leftTable, true);
        mRightIterator = ValueLinkKeyIndex(link, rightTable, false);
    } else {
        mLeftIterator = link->get_IndexIterator(leftTable, 1);
        mRightIterator = link->get_IndexIterator(rightTable, 0);
    }
    if (!mLeftIterator || !mRightIterator) return kNestedLoops;
    if (link->get_Kind() == kBinaryLink && link->get_Table(1).get() == rightTable &&
        link->get_LeftType() == kLinkSide_One && link->get_RightType() == kLinkSide_One)
        return kNestedLoops;

    // Keys converted into a type that orders them otherwise would let a forward seek pass matches.
    smart_ptr<I_Value> leftKey = mLeftIterator->get_ValueTemplate();
    smart_ptr<I_Value> rightKey = mRightIterator->get_ValueTemplate();
    if (!leftKey || !rightKey) return kNestedLoops;
    const bool seeksLeft = mWorkType == kInnerJoin && !mLeftIterator->get_IsUnique() && mRightIterator->get_IsUnique();
    const bool keeps = seeksLeft ? KeyConversionKeepsOrder(rightKey->get_Type(), leftKey->get_Type())
                                 : KeyConversionKeepsOrder(leftKey->get_Type(), rightKey->get_Type());
    if (!keeps) return kNestedLoops;

    smart_ptr<I_Index> index = mLeftIterator->get_Index();
    const u32 c = CountOf(Left());
    if (index) {
        const u32 g = PageCountOf(index);
        return c < g ? kNestedLoops : kSortMerge;
    }
    mLeftByRecID = true;
    if (link->get_Kind() != kObjectPtr) return kSortMerge;
    smart_ptr<I_Index> rightIndex = mRightIterator->get_Index();
    const u32 p = rightIndex ? PageCountOf(rightIndex) : 0;
    // An empty right index has no levels to divide by: ask the link record by record.
    if (p == 0) return kNestedLoops;
    const u32 levels = static_cast<u32>(std::log(double(p)) / std::log(2.0) + 1.0);
    if (levels == 0) return kNestedLoops;
    return c > p / levels ? kSortMerge : kNestedLoops;
}

void JoinPairExecutor::EndStep(const smart_ptr<Node_Explain>& step, const char* suffix) {
    if (!step) return;
    step->mEndTime = ExplainNow();
    const u32 saved = mPair.mJoinType;
    if (mSwapped) mPair.mJoinType = FlipOuter(saved);
    String text = mPair.BuildExplainString();
    mPair.mJoinType = saved;
    text += suffix;
    step->mAction = text;
    step->mRows = mStorage->get_RecordCount();
    step->mShowRows = true;
}

void JoinPairExecutor::InnerNestedLoops(Node_Explain* explainParent) {
    smart_ptr<Node_Explain> step = StartStep(explainParent);
    Link2Ex_Imp* link = LinkImp();
    const ELinkDirection d = link->GetLinkDirection(mPair.mLeft.mTable.get(), mPair.mRight.mTable.get());
    const bool up = mPair.mRecursionDirection != kFromParentToChild;
    ForEachRecord(Left(), [&](REC_ID l) {
        RowSetPtr partners;
        if (d == kLinkDir_1ToMany || (d == kLinkDir_Recursive && !up))
            partners = link->FindLinkedFrom1ToMany(l);
        else if (d == kLinkDir_ManyTo1 || d == kLinkDir_Recursive)
            partners = link->FindLinkedFromManyTo1(l);
        if (partners) AddLinkedPartners(l, partners);
    });
    EndStep(step, "(Nested Loops)");
}

void JoinPairExecutor::AddLinkedPartners(REC_ID l, const RowSetPtr& partners) {
    bool added = false;
    const RowSetPtr right = Right();
    ForEachRecord(partners, [&](REC_ID x) {
        if (right && right->Include(x)) {
            Add(l, x);
            added = true;
        }
    });
    if (!added && mWorkType != kInnerJoin) Add(l, 0);
}

void JoinPairExecutor::LeftNestedLoops(Node_Explain* explainParent) {
    smart_ptr<Node_Explain> step = StartStep(explainParent);
    ForEachRecord(Left(), [&](REC_ID l) {
        RowSetPtr partners = Partners(l);
        if (partners)
            AddLinkedPartners(l, partners);
        else
            Add(l, 0);
    });
    EndStep(step, "(Nested Loops)");
}

void JoinPairExecutor::RightNestedLoops(Node_Explain* explainParent) {
    smart_ptr<Node_Explain> step = StartStep(explainParent);
    const RowSetPtr right = Right();
    RowSetPtr matched = right->Clone(false);
    ForEachRecord(Left(), [&](REC_ID l) {
        ForEachRecord(Partners(l), [&](REC_ID x) {
            if (right->Include(x)) {
                Add(l, x);
                matched->Append(x);
            }
        });
    });
    RowSetPtr rest = right->Difference(matched);
    if (rest) AddRightWithNullLeft(rest);
    EndStep(step, "(Nested Loops)");
}

void JoinPairExecutor::FullNestedLoops(Node_Explain* explainParent) {
    smart_ptr<Node_Explain> step = StartStep(explainParent);
    const RowSetPtr right = Right();
    const TableOrAlias* rightAlias = mPair.mRight.mAlias.get();
    const bool nullForOutside = rightAlias && !rightAlias->get_OuterRowsAdded() && rightAlias->get_OwnCondition();
    RowSetPtr matched = right->Clone(false);
    ForEachRecord(Left(), [&](REC_ID l) {
        RowSetPtr partners = Partners(l);
        if (!partners || partners->get_IsEmpty()) {
            Add(l, 0);
            return;
        }
        bool added = false;
        ForEachRecord(partners, [&](REC_ID x) {
            if (right->Include(x)) {
                Add(l, x);
                matched->Append(x);
                added = true;
            }
        });
        if (!added && nullForOutside) Add(l, 0);
    });
    RowSetPtr rest = right->Difference(matched);
    if (rest) AddRightWithNullLeft(rest);
    EndStep(step, "(Nested Loops)");
}

void JoinPairExecutor::CrossJoin(Node_Explain* explainParent) {
    smart_ptr<Node_Explain> step = StartStep(explainParent);
    const RowSetPtr left = Left();
    const RowSetPtr right = Right();
    if (left && right) ForEachRecord(left, [&](REC_ID l) { ForEachRecord(right, [&](REC_ID r) { Add(l, r); }); });
    EndStep(step, "");
}

void JoinPairExecutor::AddLeftWithNullRight(const RowSetPtr& set) {
    ForEachRecord(set, [&](REC_ID l) { Add(l, 0); });
}

void JoinPairExecutor::AddRightWithNullLeft(const RowSetPtr& set) {
    ForEachRecord(set, [&](REC_ID r) { Add(0, r); });
}

void JoinPairExecutor::AddLeftExcludedByOwnCondition() {
    const TableOrAlias* alias = mPair.mLeft.mAlias.get();
    if (!alias || alias->get_OuterRowsAdded() || !alias->get_OwnCondition() || !Left()) return;
    RowSetPtr all = EveryRecordOf(mPair.mLeft.mTable.get());
    if (!all) return;
    ForEachRecord(all->Difference(Left()), [&](REC_ID l) { Add(l, 0); });
}

void JoinPairExecutor::AddRightExcludedByOwnCondition() {
    const TableOrAlias* alias = mPair.mRight.mAlias.get();
    if (!alias || alias->get_OuterRowsAdded() || !alias->get_OwnCondition() || !Right()) return;
    RowSetPtr all = EveryRecordOf(mPair.mRight.mTable.get());
    if (!all) return;
    ForEachRecord(all->Difference(Right()), [&](REC_ID r) { Add(0, r); });
}

}  // namespace brik
