#include "Nodes/Joins/JoinPair.h"

#include <utility>

namespace brik {

const char* JoinTypeText(u32 type) {
    switch (type) {
        case kLeftOuterJoin: return "LEFT OUTER JOIN";
        case kRightOuterJoin: return "RIGHT OUTER JOIN";
        case kFullOuterJoin: return "FULL OUTER JOIN";
        case kInnerJoin: return "INNER JOIN";
        case kCrossJoin: return "CROSS JOIN";
        case kFilterJoin: return "FILTER JOIN";
        default: return "";
    }
}

JoinOperand::JoinOperand(smart_ptr<TableOrAlias> alias, smart_ptr<I_RowSet> rows)
    : mAlias(std::move(alias)), mRowSet(std::move(rows)) {
    if (mAlias) {
        mTable = mAlias->get_Table();
        mAlias->put_OuterRowsAdded(false);
    }
}

JoinOperand& JoinOperand::operator=(JoinOperand&& other) noexcept {
    std::swap(mAlias, other.mAlias);
    std::swap(mRowSet, other.mRowSet);
    std::swap(mTable, other.mTable);
    return *this;
}

JoinPair::JoinPair(JoinOperand&& left, JoinOperand&& right, smart_ptr<I_Link> link, EJoinType type,
                   ERecursionDirection direction)
    : mLeft(std::move(left)),
      mRight(std::move(right)),
      mLink(std::move(link)),
      mJoinType(type),
      mRecursionDirection(direction) {}

JoinPair::JoinPair(const JoinPair& source, bool keepOrder, EJoinType type)
    : mLeft(keepOrder ? source.mLeft : source.mRight),
      mRight(keepOrder ? source.mRight : source.mLeft),
      mLink(source.mLink),
      mJoinType(type),
      // Exchanged operands walk a link of a table with itself the other way.
      mRecursionDirection(keepOrder ? source.mRecursionDirection
                                    : source.mRecursionDirection == kFromParentToChild ? u32(kFromChildToParent)
                                                                                       : u32(kFromParentToChild)) {}

String AliasText(const TableOrAlias* alias) {
    if (!alias) return String();
    if (!alias->get_Alias().isEmpty()) return alias->get_Alias();
    return alias->get_Table() ? alias->get_Table()->get_Name() : String();
}

String JoinPair::BuildExplainString() const {
    String text;
    text += "[";
    text += AliasText(mLeft.mAlias.get());
    text += "] ";
    text += JoinTypeText(mJoinType);
    text += " [";
    text += AliasText(mRight.mAlias.get());
    text += "] ";
    if (mLink) {
        text += "ON [";
        text += mLink->get_LinkName();
        text += "]";
    }
    return text;
}

}  // namespace brik
