// One pair of a join: two table references under their aliases, the records of each side that may
// take part, the link that relates them and the kind of join.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Sets/RowSet.h"
#include "Strings/String.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"

namespace brik {

enum EJoinType : u32 {
    kLeftOuterJoin = 0,
    kRightOuterJoin = 1,
    kFullOuterJoin = 2,
    kInnerJoin = 3,
    kCrossJoin = 4,
    // Made by the pair ordering for a pair whose two sides are joined already.
    kFilterJoin = 5
};

// The explain text of a join type; empty outside 0 to 5.
const char* JoinTypeText(u32 type);

// One side of a pair. A null row set means no record.
class JoinOperand {
  public:
    JoinOperand() = default;
    // Takes the table from the alias and clears the alias's outer-rows flag.
    JoinOperand(smart_ptr<TableOrAlias> alias, smart_ptr<I_RowSet> rows);
    JoinOperand(const JoinOperand&) = default;
    JoinOperand(JoinOperand&& other) noexcept = default;
    JoinOperand& operator=(const JoinOperand&) = default;
    JoinOperand& operator=(JoinOperand&& other) noexcept;

    smart_ptr<TableOrAlias> mAlias;
    smart_ptr<I_RowSet> mRowSet;
    smart_ptr<I_Table> mTable;
};

class JoinPair {
  public:
    JoinPair(JoinOperand&& left, JoinOperand&& right, smart_ptr<I_Link> link, EJoinType type,
             ERecursionDirection direction);
    // A copy in the same order (keepOrder) or with the operands exchanged, of the given type, not placed.
    JoinPair(const JoinPair& source, bool keepOrder, EJoinType type);
    JoinPair(JoinPair&& other) noexcept = default;
    JoinPair& operator=(JoinPair&& other) noexcept = default;
    JoinPair(const JoinPair&) = delete;
    JoinPair& operator=(const JoinPair&) = delete;

    // "[left] TYPE [right] ON [link]"; an empty alias shows the table's name.
    String BuildExplainString() const;

    JoinOperand mLeft;
    JoinOperand mRight;
    // Null for a cross join.
    smart_ptr<I_Link> mLink;
    u32 mJoinType;
    bool mPlaced = false;
    u32 mRecursionDirection;
};

// The alias's text in explain steps: its name, or the table's when it has none.
String AliasText(const TableOrAlias* alias);

}  // namespace brik
