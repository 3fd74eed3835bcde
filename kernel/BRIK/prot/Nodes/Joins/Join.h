// The join of tables along their links into a result table whose rows are tuples of record ids,
// one per joined table, 0 for the null partner of an outer join.
#pragma once

#include <vector>

#include "Interfaces/I_Field.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Nodes/Joins/JoinPair.h"
#include "Structure/Database/ClientTableName.h"
#include "Interfaces/I_TableEx.h"
#include "TableStorage/TableStorage_Join.h"

namespace brik {

using JoinPairs = std::vector<JoinPair>;
using JoinFields = std::vector<smart_ptr<I_Field>>;

// The pairs are consumed. fields: the fields the result shows (all when empty); tables: the joined
// aliases in the order wanted for the result's columns, or null; explain: the parent step or null.
// Null when there is no pair. "reserved" has no effect.
smart_ptr<I_TableEx> Join(JoinPairs&& pairs, bool reserved, const JoinFields& fields,
                          smart_ptr<ArrayOfTableOrAlias> tables, Node_Explain* explain);
smart_ptr<I_TableEx> Join(JoinPair&& pair, bool reserved, const JoinFields& fields,
                          smart_ptr<ArrayOfTableOrAlias> tables, Node_Explain* explain);

// The working object of one join: the rows before they are wrapped in a result table.
class JoinContext {
  public:
    JoinContext(JoinPairs&& pairs, smart_ptr<ArrayOfTableOrAlias> tables, Node_Explain* explain);

    // Orders and joins the pairs, then puts the columns into the order of the table list. No storage
    // when there is no pair.
    void JoinRows();
    // The result table over the storage with the fields copied; null without a storage.
    smart_ptr<I_TableEx> MakeResultTable(const JoinFields& fields);

    JoinPairs mPairs;
    smart_ptr<ArrayOfTableOrAlias> mTables;
    bool mAllInner = true;
    smart_ptr<TableStorage_Join_Array> mStorage;
    smart_ptr<I_TableEx> mResultTable;
    Node_Explain* mExplain;

  private:
    void ReorderColumns();
};

// The result table of join rows: a temporary result table of the database named "tmp_table_" and
// the negated next temporary table id, holding the storage. Null when the database cannot make one.
smart_ptr<I_TableEx> MakeJoinResultTable(I_Database* database, smart_ptr<TableStorage_Join_Array> storage);

// The 1-based column of the alias in the storage, 0 when absent.
u32 ColumnOf(const TableStorage_Join_Array& storage, const TableOrAlias* alias);

}  // namespace brik
