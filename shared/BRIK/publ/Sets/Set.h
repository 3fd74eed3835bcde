// Common base of the bit set and the array set, and of the set iterators.
#pragma once

#include "Base/I_Unknown.h"
#include "Interfaces/I_Serializable.h"
#include "Records/ForeignPlugin.h"
#include "Sets/I_Set.h"

namespace brik {

class Set : public I_Set, public I_Serializable, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Set)
        BRIK_INTERFACE(I_Set, iid::I_Set)
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
        BRIK_INTERFACE(I_Serializable, iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    Set() = default;
    Set(const Set&) : I_Set(), I_Serializable(), ForeignPlugin_imp() {}
    ~Set() override = default;
};

class SetIterator : public I_SetIterator, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SetIterator)
        BRIK_INTERFACE(I_SetIterator, iid::I_SetIterator)
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    SetIterator() = default;
    SetIterator(const SetIterator&) : I_SetIterator(), ForeignPlugin_imp() {}
    ~SetIterator() override = default;
};

}  // namespace brik
