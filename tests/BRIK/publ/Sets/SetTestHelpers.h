// Small helpers shared by the set tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Threads/ThreadInit.h"
#include "Threads/ThreadPool.h"

namespace brik::testing {

inline smart_ptr<BitSet> MakeBits(u32 maximum, std::initializer_list<REC_ID> ids) {
    smart_ptr<BitSet> s(new BitSet(maximum));
    for (REC_ID id : ids) s->Append(id);
    return s;
}

inline smart_ptr<ArraySet> MakeArray(std::initializer_list<REC_ID> ids, u32 capacity = 0) {
    smart_ptr<ArraySet> s(new ArraySet(capacity));
    for (REC_ID id : ids) s->Append(id);
    return s;
}

// Every id of a set, walked with its iterator.
inline std::vector<REC_ID> Ids(const I_Set* set) {
    std::vector<REC_ID> out;
    if (!set) return out;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID id = it->FirstItem(); id != 0; id = it->NextItem()) out.push_back(id);
    return out;
}

inline std::vector<REC_ID> Items(const ArraySet& set) { return std::vector<REC_ID>(set.begin(), set.end()); }

// A 32-bit value as it stands on the wire, most significant byte first.
inline std::vector<u8> Be32(u32 v) {
    return {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)};
}

// The process-wide pool for one test; counts the tasks its workers run.
class TestPool {
  public:
    explicit TestPool(unsigned n) {
        sTasks() = 0;
        pZeloraThread_Synch_GTLS_Vars = [] { sTasks().fetch_add(1); };
        SetGlobalThreadPool(new ThreadPool(n));
    }
    ~TestPool() {
        delete GetGlobalThreadPool();  // it unpublishes itself
        pZeloraThread_Synch_GTLS_Vars = nullptr;
    }
    static int Tasks() { return sTasks().load(); }
    static void ResetTasks() { sTasks() = 0; }

  private:
    static std::atomic<int>& sTasks() {
        static std::atomic<int> n{0};
        return n;
    }
};

}  // namespace brik::testing
