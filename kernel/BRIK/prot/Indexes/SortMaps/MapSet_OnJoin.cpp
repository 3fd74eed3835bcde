#include "Indexes/SortMaps/MapSet_OnJoin.h"

#include <vector>

#include "Exceptions/Exceptions.h"
#include "Indexes/SortMaps/I_SM.h"

namespace brik {

MapSet_OnJoin::MapSet_OnJoin(u32 count, smart_ptr<I_JoinRows> rows) : MapSet(count), mRows(std::move(rows)) {}

void MapSet_OnJoin::FillKeysRange(u32 first, u32 last, I_SM* map, u32 tableNo) {
    if (tableNo == 0 || !mRows) {
        MapSet::FillKeysRange(first, last, map, tableNo);
        return;
    }
    if (!map || first >= last) return;
    if (last > mCount) throw xInternalError(ERR_INTERNAL_ERROR, "Pair range outside the map set");
    const u32 tables = mRows->get_JoinedTableCount();
    if (tableNo > tables) throw xInternalError(ERR_INTERNAL_ERROR, "Joined table number outside the join");
    std::vector<REC_ID> ids(tables ? tables : 1, 0);
    const u32 mapCount = map->get_Count();
    for (u32 i = first; i < last; ++i) {
        MapSetPair& pair = mPairs[i];
        std::fill(ids.begin(), ids.end(), 0);
        REC_ID r = 0;
        if (mRows->ReadRow(pair.recID, ids.data())) r = ids[tableNo - 1];
        pair.key = (r != 0 && r <= mapCount) ? map->GetKey(r) : 0;
    }
}

}  // namespace brik
