// The map set of a join's rows, and the face of a join's storage that gives the records of a row.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/InterfaceIds.h"
#include "Indexes/SortMaps/MapSet.h"

namespace brik {

struct I_Field;

// What a join table's storage answers (I_TableStorage_Join, 2054): the record of each joined table in a
// row. Tables are numbered from 1; a row without a record of a table gives 0 there.
struct I_JoinRows : public I_Unknown {
    virtual u32 get_JoinedTableCount() const = 0;
    // Writes get_JoinedTableCount() record ids; false for a row that does not exist.
    virtual bool ReadRow(REC_ID row, REC_ID* ids) = 0;
    // The number of the joined table the field belongs to; 0 for a field of the join itself.
    virtual u32 get_TableNumberOf(const I_Field* field) const = 0;
};

// Pairs hold row numbers. Keys for table t > 0 are the map's keys of the record of table t in the row,
// 0 when the row has none; table 0 takes the row number as the record.
class MapSet_OnJoin : public MapSet {
  public:
    MapSet_OnJoin(u32 count, smart_ptr<I_JoinRows> rows);

    void FillKeysRange(u32 first, u32 last, I_SM* map, u32 tableNo) override;

  private:
    smart_ptr<I_JoinRows> mRows;
};

}  // namespace brik
