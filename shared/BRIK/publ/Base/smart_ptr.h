// Owning and borrowing pointers to reference-counted objects.
#pragma once

#include <cstddef>
#include <utility>

#include "Base/I_Unknown.h"

namespace brik {

template <class T>
class smart_ptr {
  public:
    using element_type = T;

    smart_ptr() noexcept = default;
    smart_ptr(std::nullptr_t) noexcept {}
    smart_ptr(T* p) : mPtr(p) { AddRefTo(mPtr); }
    smart_ptr(const smart_ptr& other) : mPtr(other.mPtr) { AddRefTo(mPtr); }
    smart_ptr(smart_ptr&& other) noexcept : mPtr(other.mPtr) { other.mPtr = nullptr; }
    template <class U>
    smart_ptr(const smart_ptr<U>& other) : mPtr(other.get()) { AddRefTo(mPtr); }
    template <class U>
    smart_ptr(smart_ptr<U>&& other) noexcept : mPtr(other.release()) {}
    ~smart_ptr() { ReleaseOf(mPtr); }

    // New reference first, then drop the old one: self-assignment is safe.
    smart_ptr& operator=(T* p) {
        AddRefTo(p);
        T* old = mPtr;
        mPtr = p;
        ReleaseOf(old);
        return *this;
    }
    smart_ptr& operator=(const smart_ptr& other) { return *this = other.mPtr; }
    smart_ptr& operator=(smart_ptr&& other) noexcept {
        if (this != &other) {
            T* old = mPtr;
            mPtr = other.mPtr;
            other.mPtr = nullptr;
            ReleaseOf(old);
        }
        return *this;
    }
    template <class U>
    smart_ptr& operator=(const smart_ptr<U>& other) { return *this = static_cast<T*>(other.get()); }
    smart_ptr& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }

    T* get() const noexcept { return mPtr; }
    T* operator->() const noexcept { return mPtr; }
    T& operator*() const noexcept { return *mPtr; }
    operator T*() const noexcept { return mPtr; }
    explicit operator bool() const noexcept { return mPtr != nullptr; }

    // Gives up the reference without releasing it.
    T* release() noexcept {
        T* p = mPtr;
        mPtr = nullptr;
        return p;
    }
    // Takes over a reference the caller already owns.
    void attach(T* p) {
        ReleaseOf(mPtr);
        mPtr = p;
    }
    void reset() { *this = nullptr; }

  private:
    static void AddRefTo(T* p) {
        if (p) p->AddRef();
    }
    static void ReleaseOf(T* p) {
        if (p) p->Release();
    }

    T* mPtr = nullptr;
};

// Asks an object for an interface and keeps a reference to it.
template <class T, class U>
smart_ptr<T> QueryInterfacePtr(const smart_ptr<U>& object, u32 id) {
    return smart_ptr<T>(object ? static_cast<T*>(object->QueryInterface(id)) : nullptr);
}
template <class T>
smart_ptr<T> QueryInterfacePtr(I_Unknown const* object, u32 id) {
    return smart_ptr<T>(object ? static_cast<T*>(object->QueryInterface(id)) : nullptr);
}

// Carries an interface into a call without a reference; the callee that keeps it takes its own.
template <class T>
class borrowed_ptr {
  public:
    borrowed_ptr() noexcept = default;
    borrowed_ptr(std::nullptr_t) noexcept {}
    borrowed_ptr(T* p) noexcept : mPtr(p) {}
    template <class U>
    borrowed_ptr(const smart_ptr<U>& p) noexcept : mPtr(p.get()) {}
    template <class U>
    borrowed_ptr(const borrowed_ptr<U>& p) noexcept : mPtr(p.get()) {}

    T* get() const noexcept { return mPtr; }
    T* operator->() const noexcept { return mPtr; }
    T& operator*() const noexcept { return *mPtr; }
    operator T*() const noexcept { return mPtr; }
    explicit operator bool() const noexcept { return mPtr != nullptr; }

  private:
    T* mPtr = nullptr;
};

class noncopyable {
  protected:
    noncopyable() = default;

  public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
    virtual ~noncopyable() = default;
};

}  // namespace brik
