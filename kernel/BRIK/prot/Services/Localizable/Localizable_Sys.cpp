#include "Services/Localizable/Localizable_Sys.h"

#include <atomic>
#include <mutex>

#include "Localization/Localization.h"
#include "Threads/TLS_Pooled_Var.h"

namespace brik {

Localizable_Sys_Imp::Localizable_Sys_Imp(bool shared) : Localizable_Imp(true, false, shared) {
    AdoptIOConverter(CreateConverter(gDefaultSysEncoding));
}

namespace {

std::atomic<Localizable_Sys_Shared*> gShared{nullptr};

// The pool itself is never destroyed: a thread that ends late may still give its object back.
// At exit the objects nobody holds are released.
ObjectPool<I_Localizable>* gPool = nullptr;
std::once_flag gPoolOnce;

struct PoolReleaser {
    ~PoolReleaser() {
        if (gPool) gPool->ReleaseFree();
    }
} gPoolReleaser;

void GiveBackToPool(void* pool, I_Localizable* object) {
    static_cast<ObjectPool<I_Localizable>*>(pool)->GiveBack(object);
}

// Gives the thread's object back when a thread ends without leaving its kernel bracket.
struct ThreadEndGuard {
    ~ThreadEndGuard() { tlsSysLocalizable.Clear(); }
};

}  // namespace

ObjectPool<I_Localizable>& GetSysLocalizablePool() {
    std::call_once(gPoolOnce, [] {
        gPool = new ObjectPool<I_Localizable>(
            []() -> I_Localizable* { return new Localizable_Sys_Exclusive(); });
    });
    return *gPool;
}

smart_ptr<I_Localizable> GetLocalizableSys_Shared_Imp() {
    Localizable_Sys_Shared* shared = gShared.load(std::memory_order_acquire);
    if (!shared) {
        // Made without holding a lock (making it takes ICU and locale work); a thread that loses
        // the race drops its object.
        auto* made = new Localizable_Sys_Shared();
        made->AddRef();
        if (gShared.compare_exchange_strong(shared, made, std::memory_order_acq_rel)) {
            // The process keeps this reference until exit: string values hold the raw pointer.
            shared = made;
        } else {
            made->Release();
        }
    }
    return smart_ptr<I_Localizable>(shared);
}

smart_ptr<I_Localizable> GetLocalizableSys_Exclusive_Imp() {
    if (I_Localizable* mine = tlsSysLocalizable.get()) return smart_ptr<I_Localizable>(mine);
    ObjectPool<I_Localizable>& pool = GetSysLocalizablePool();
    I_Localizable* object = pool.Take();
    thread_local ThreadEndGuard tEndGuard;
    (void)tEndGuard;
    tlsSysLocalizable.put(&pool, object, &GiveBackToPool);
    return smart_ptr<I_Localizable>(object);
}

}  // namespace brik
