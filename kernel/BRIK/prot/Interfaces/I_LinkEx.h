// The kernel's faces of a link object beside I_Link: what the record-id and link functions ask of the
// links that keep them. Reached by dynamic_cast from the I_Link; a link kind without the face has not
// got the operation.
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Table.h"
#include "Sets/RowSet.h"

namespace brik {

// Any non-zero value counts as child to parent.
enum ERecursionDirection : u32 { kFromParentToChild = 0, kFromChildToParent = 1 };

// The pair the link (un)linked last: Table-1 record first.
struct I_LinkLastPair {
    virtual REC_ID get_LastLinkedLeft() const = 0;
    virtual REC_ID get_LastLinkedRight() const = 0;

  protected:
    ~I_LinkLastPair() = default;
};

// Walks of a link between two tables: the records of tableB linked to record of tableA.
struct I_LinkTraversal {
    virtual u32 CountLinked(REC_ID record, smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB,
                            ERecursionDirection direction) const = 0;
    // Null when none.
    virtual smart_ptr<I_RowSet> FindLinked(REC_ID record, smart_ptr<const I_Table> tableA,
                                           smart_ptr<const I_Table> tableB, ERecursionDirection direction) const = 0;

  protected:
    ~I_LinkTraversal() = default;
};

}  // namespace brik
