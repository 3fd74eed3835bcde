#include "Nodes/Functions/RecordPositions.h"

#include <algorithm>

#include "Interfaces/I_Table.h"
#include "Sets/I_Set.h"
#include "Sets/RowSet.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

void BuildRecordPositions(smart_ptr<ArraySet>& positions, smart_ptr<I_Table> table) {
    if (!table) return;
    I_TableStorage* storage = table->get_TableStorage();
    smart_ptr<I_RowSet> records;
    u32 count = 0;
    if (storage) {
        count = storage->get_PhysicalRecordCount();
        records = storage->get_Selection();
    }
    smart_ptr<ArraySet> map(new ArraySet(count));
    map->SetItemsCount(count);
    std::fill(map->begin(), map->end(), REC_ID{0});
    positions = map;
    if (!records) return;

    smart_ptr<I_SetIterator> it = records->MakeNewIterator();
    u32 place = 0;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        ++place;
        // An id past the count has no entry; writing it would run past the map.
        if (r <= count) map->begin()[r - 1] = place;
    }
}

}  // namespace brik
