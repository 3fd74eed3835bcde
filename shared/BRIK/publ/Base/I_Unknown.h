// Root of every cross-module interface: intrusive count and lookup by interface id.
#pragma once

#include <atomic>

#include "Base/InterfaceIds.h"
#include "Base/Types.h"

namespace brik {

struct I_Unknown {
    I_Unknown() = default;
    I_Unknown(const I_Unknown&) = default;
    I_Unknown& operator=(const I_Unknown&) = default;
    virtual ~I_Unknown() = default;

    virtual u32 AddRef() const = 0;
    virtual u32 Release() const = 0;
    virtual void* QueryInterface(u32 id) const = 0;
    virtual u32 get_RefsCount() const = 0;
};

// One row of a class's interface table; id 0 ends the table.
struct INTERFACE_ITEM {
    u32 id;
    std::ptrdiff_t offset;
};

// The lookup every class shares. Id 1 answers the first row (the identity).
void* InterfaceTableQueryInterface(void const* object, INTERFACE_ITEM const* table, u32 id);

// Typed lookup: returns the interface or null, without a reference.
template <class T>
T* QueryInterfaceAs(I_Unknown const* object, u32 id) {
    return object ? static_cast<T*>(object->QueryInterface(id)) : nullptr;
}

namespace internal {
template <class Self, class Iface>
std::ptrdiff_t InterfaceOffset(Self const* self) {
    return reinterpret_cast<char const*>(static_cast<Iface const*>(self)) -
           reinterpret_cast<char const*>(self);
}
}  // namespace internal

}  // namespace brik

// Standard counting for a concrete class: the count lives after the interface parts.
#define BRIK_REFCOUNTED()                                                         \
  private:                                                                        \
    mutable std::atomic<::brik::u32> mRefCount_{0};                               \
                                                                                  \
  public:                                                                         \
    ::brik::u32 AddRef() const override { return mRefCount_.fetch_add(1) + 1; }   \
    ::brik::u32 Release() const override {                                        \
        ::brik::u32 left = mRefCount_.fetch_sub(1) - 1;                           \
        if (left == 0) delete this;                                               \
        return left;                                                              \
    }                                                                             \
    ::brik::u32 get_RefsCount() const override { return mRefCount_.load(); }

// Interface table of a class: rows in declaration order, first row is the identity.
//   BRIK_INTERFACE_TABLE_BEGIN(MyClass)
//       BRIK_INTERFACE(I_Set, ::brik::iid::I_Set)
//   BRIK_INTERFACE_TABLE_END()
#define BRIK_INTERFACE_TABLE_BEGIN(Class)                                          \
  public:                                                                          \
    ::brik::INTERFACE_ITEM const* GetInterfaceTable() const {                      \
        using Self_ = Class;                                                       \
        Self_ const* self_ = this;                                                 \
        static const ::brik::INTERFACE_ITEM table[] = {
#define BRIK_INTERFACE(Iface, id) {(id), ::brik::internal::InterfaceOffset<Self_, Iface>(self_)},
#define BRIK_INTERFACE_TABLE_END()                                                  \
    {0, 0}                                                                          \
    }                                                                               \
    ;                                                                               \
    return table;                                                                   \
    }                                                                               \
    void* QueryInterface(::brik::u32 id) const override {                          \
        return ::brik::InterfaceTableQueryInterface(this, GetInterfaceTable(), id); \
    }

// A class whose only interface is I_Unknown: the single identity row.
#define BRIK_IDENTITY_TABLE(Class)                                                  \
    BRIK_INTERFACE_TABLE_BEGIN(Class)                                               \
    BRIK_INTERFACE(::brik::I_Unknown, ::brik::iid::I_Unknown)                       \
    BRIK_INTERFACE_TABLE_END()
