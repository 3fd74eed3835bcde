// The plug-in slot as a mix-in (ForeignPlugin_imp) and as a stand-alone object (ForeignPlugin).
#pragma once

#include "Records/I_ForeignPlugin.h"

namespace brik {

// The counting operations come from the class that mixes it in.
// At the end of the object: the engine's back reference is set to null, then the finaliser runs
// (get_Xtra still answers), then the extra data is forgotten. None of it is freed here.
// The deriving parts are already gone when the finaliser runs: it may use only the slot's
// own accessors (get_Xtra, get_BackRef), never the counting or QueryInterface.
class ForeignPlugin_imp : public I_ForeignPlugin {
  public:
    ForeignPlugin_imp() = default;
    // A copy is a new object the foreign engine has not attached to: it starts with no back
    // reference, data or finaliser, so the engine is told of the original's end exactly once.
    ForeignPlugin_imp(const ForeignPlugin_imp&) : I_ForeignPlugin() {}
    // Assignment keeps this object's own attachment for the same reason.
    ForeignPlugin_imp& operator=(const ForeignPlugin_imp&) { return *this; }
    ~ForeignPlugin_imp() override;

    void* get_Xtra() const override { return mXtra; }
    void put_Xtra(void* data) override { mXtra = data; }
    void** get_BackRef() const override { return mBackRef; }
    void put_BackRef(void** ref) override { mBackRef = ref; }
    void put_Finalize(ForeignPluginFinalizer finalizer) override { mFinalize = finalizer; }

  private:
    void** mBackRef = nullptr;
    void* mXtra = nullptr;
    ForeignPluginFinalizer mFinalize = nullptr;
};

class ForeignPlugin : public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ForeignPlugin)
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    ForeignPlugin() = default;
    ~ForeignPlugin() override = default;
};

}  // namespace brik
