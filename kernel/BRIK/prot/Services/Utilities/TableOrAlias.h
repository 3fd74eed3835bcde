// A table of a FROM clause with its alias: the name a query uses for it.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_ENode.h"
#include "Interfaces/I_Table.h"
#include "Strings/String.h"

#include <utility>

namespace brik {

class TableOrAlias : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(TableOrAlias)

  public:
    // Takes a reference on the table.
    explicit TableOrAlias(smart_ptr<I_Table> table) : mTable(std::move(table)) {}
    TableOrAlias(const TableOrAlias&) = delete;
    TableOrAlias& operator=(const TableOrAlias&) = delete;

    // The alias when it is not empty, else the table's name.
    const String& get_Name() const;

    const smart_ptr<I_Table>& get_Table() const { return mTable; }
    const String& get_Alias() const { return mAlias; }
    void put_Alias(const String& alias) { mAlias = alias; }
    const smart_ptr<I_ENode>& get_AliasExpression() const { return mAliasExpression; }
    void put_AliasExpression(smart_ptr<I_ENode> node) { mAliasExpression = std::move(node); }
    u32 get_Word() const { return mWord; }
    void put_Word(u32 word) { mWord = word; }
    const smart_ptr<I_Unknown>& get_Object() const { return mObject; }
    void put_Object(smart_ptr<I_Unknown> object) { mObject = std::move(object); }
    // The alias's own condition (joined with AND to the conditions on this table alone); null when none.
    const smart_ptr<I_ENode>& get_OwnCondition() const { return mOwnCondition; }
    void put_OwnCondition(smart_ptr<I_ENode> node) { mOwnCondition = std::move(node); }
    // A join added the outer rows of this alias already.
    bool get_OuterRowsAdded() const { return mOuterRowsAdded; }
    void put_OuterRowsAdded(bool added) { mOuterRowsAdded = added; }

  private:
    smart_ptr<I_Table> mTable;
    String mAlias;
    smart_ptr<I_ENode> mAliasExpression;
    u32 mWord = 0;
    smart_ptr<I_Unknown> mObject;
    smart_ptr<I_ENode> mOwnCondition;
    bool mOuterRowsAdded = false;
};

}  // namespace brik
