// A per-thread slot holding an object the thread borrowed from a pool, given back when cleared.
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Localizable;

template <class T>
class TLS_Pooled_Var {
  public:
    // Marks the object free again in its pool and wakes one waiter there.
    using GiveBackFn = void (*)(void* pool, T* object);

    constexpr TLS_Pooled_Var() noexcept = default;
    TLS_Pooled_Var(const TLS_Pooled_Var&) = delete;
    TLS_Pooled_Var& operator=(const TLS_Pooled_Var&) = delete;

    // The calling thread's borrowed object, or null.
    T* get() const noexcept { return tRecord ? tRecord->object : nullptr; }
    void* get_Pool() const noexcept { return tRecord ? tRecord->pool : nullptr; }

    // Stores the calling thread's borrowed object; an object held before is given back first.
    void put(void* pool, T* object, GiveBackFn giveBack) {
        Clear();
        tRecord = new Record{pool, object, giveBack};
    }

    // Gives the calling thread's object back to its pool and empties the slot.
    void Clear() {
        Record* r = tRecord;
        if (!r) return;
        tRecord = nullptr;
        if (r->giveBack && r->object) r->giveBack(r->pool, r->object);
        delete r;
    }

  private:
    struct Record {
        void* pool;
        T* object;
        GiveBackFn giveBack;
    };
    static thread_local Record* tRecord;
};

template <class T>
thread_local typename TLS_Pooled_Var<T>::Record* TLS_Pooled_Var<T>::tRecord = nullptr;

// The calling thread's exclusive system localizable; the thread's last ZeloraThreadShutDown
// gives it back to its pool.
extern TLS_Pooled_Var<I_Localizable> tlsSysLocalizable;

}  // namespace brik
