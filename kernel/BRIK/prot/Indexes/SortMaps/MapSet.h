// The table sorter's work area: (key, record id) pairs filled with record ids, given keys from a sort
// map (on the global pool when the map loads into memory), sorted by key and refined run by run.
#pragma once

#include <memory>

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_SM;
struct I_Set;
class ArraySet;
class BitSet;

struct MapSetPair {
    u32 key;
    REC_ID recID;
};

// Fills from a loaded buffer of fewer bytes stay on the calling thread.
inline constexpr u64 kMapSetParallelBytes = 102401;

class MapSet : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(MapSet)

  public:
    // count pairs, keys and record ids 0.
    explicit MapSet(u32 count);
    ~MapSet() override;
    MapSet(const MapSet&) = delete;
    MapSet& operator=(const MapSet&) = delete;

    // Gives every pair its key.
    virtual void FillKeys(I_SM* map, u32 tableNo);
    // Asks the object for its field and lets it go; nothing else.
    virtual void TouchField(I_Unknown* object);
    // Gives the pairs [first, last) their keys. Waits for every chunk task before it returns or
    // passes the first failure on.
    virtual void FillKeysRange(u32 first, u32 last, I_SM* map, u32 tableNo);

    // Writes the set's record ids into the pairs in ascending order (sorting the set first).
    void FillRecIDs(I_Set* set);
    // The record ids in pair order.
    smart_ptr<ArraySet> MakeArraySet() const;
    // Bit k (1-based) for the first pair of each run of equal keys; every bit when sorted without ties.
    smart_ptr<BitSet> MakeGroupStarts() const;
    void CheckTies();
    // Orders each run of equal keys by the map's keys, then numbers the pairs by their groups.
    void Refine(I_SM* map, i32 direction, u32 tableNo);

    u32 get_Count() const { return mCount; }
    MapSetPair* get_Pairs() { return mPairs.get(); }
    const MapSetPair* get_Pairs() const { return mPairs.get(); }
    bool get_HasTies() const { return mHasTies; }
    bool get_Sorted() const { return mSorted; }

  protected:
    u32 mCount;
    std::unique_ptr<MapSetPair[]> mPairs;
    bool mHasTies = false;
    bool mSorted = false;
};

// Sorts pairs by key alone (unsigned), ascending for direction 1, descending otherwise; not stable.
void SortPairsByKey(MapSetPair* first, MapSetPair* last, i32 direction);

}  // namespace brik
