// A simple value with one copy per thread, and the per-thread flags every deliverable shares.
#pragma once

#include <type_traits>

#include "Base/Types.h"

namespace brik {

// Declare objects of this type thread_local: each thread then has its own value,
// which reads as zero (false) until the thread writes it.
template <class T>
class TLS_SimpleType_Var {
    static_assert(std::is_trivially_copyable_v<T>, "per-thread variables hold simple values");

  public:
    constexpr TLS_SimpleType_Var() noexcept = default;
    constexpr explicit TLS_SimpleType_Var(T value) noexcept : mValue(value) {}
    TLS_SimpleType_Var(const TLS_SimpleType_Var&) = delete;
    TLS_SimpleType_Var& operator=(const TLS_SimpleType_Var&) = delete;

    T get() const noexcept { return mValue; }
    void set(T value) noexcept { mValue = value; }

    operator T() const noexcept { return mValue; }
    TLS_SimpleType_Var& operator=(T value) noexcept {
        mValue = value;
        return *this;
    }

  private:
    T mValue{};
};

// This thread holds the engine lock through a GlobalEngineLocker.
extern thread_local TLS_SimpleType_Var<bool> gIsGlobalLockTaken;
// This thread is a worker of a multi-threaded diagnose running under its starter's engine lock.
extern thread_local TLS_SimpleType_Var<bool> gIsThisDiagnoseMTThread;
// This thread has run the kernel's per-thread initialisation.
extern thread_local TLS_SimpleType_Var<bool> gIsThisZKernelThread;
// This thread serves server clients.
extern thread_local TLS_SimpleType_Var<bool> gIsThisZServerThread;

}  // namespace brik
