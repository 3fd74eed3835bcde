// The slot where a foreign engine keeps its own data on one of our objects.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct I_ForeignPlugin;
using ForeignPluginFinalizer = void (*)(I_ForeignPlugin*);

struct I_ForeignPlugin : public I_Unknown {
    virtual void* get_Xtra() const = 0;
    virtual void put_Xtra(void* data) = 0;
    virtual void** get_BackRef() const = 0;
    virtual void put_BackRef(void** ref) = 0;
    virtual void put_Finalize(ForeignPluginFinalizer finalizer) = 0;
};

}  // namespace brik
