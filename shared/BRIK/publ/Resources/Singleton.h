// One process-wide instance of T, made on first use. T derives from Singleton<T>
// (or SingletonEternal<T>) and befriends it when its constructor is not public.
#pragma once

#include <atomic>

#include "Locks/Thread_Mutex_Win.h"

namespace brik {

template <class T>
class Singleton {
  public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    // The instance going away forgets itself.
    virtual ~Singleton() { sInstance.exchange(nullptr); }

  protected:
    Singleton() = default;

    // The instance, created under sMutex by the first caller.
    static T& GetInstance() {
        T* instance = sInstance.load(std::memory_order_acquire);
        if (instance) return *instance;
        StLocker<Thread_Mutex_Win> guard(sMutex);
        instance = sInstance.load(std::memory_order_relaxed);
        if (!instance) {
            instance = new T;
            sInstance.store(instance, std::memory_order_release);
        }
        return *instance;
    }

    // Destroys the instance; the next GetInstance makes a new one.
    static void CleanUp() {
        StLocker<Thread_Mutex_Win> guard(sMutex);
        T* instance = sInstance.exchange(nullptr);
        delete instance;
    }

    static inline std::atomic<T*> sInstance{nullptr};
    static inline constinit Thread_Mutex_Win sMutex;
};

// An instance that stays until the process ends: CleanUp does nothing.
template <class T>
class SingletonEternal : public Singleton<T> {
  protected:
    SingletonEternal() = default;
    static void CleanUp() {}
};

}  // namespace brik
