#include "Records/ForeignPlugin.h"

namespace brik {

ForeignPlugin_imp::~ForeignPlugin_imp() {
    if (mBackRef) {
        *mBackRef = nullptr;
        mBackRef = nullptr;
    }
    if (ForeignPluginFinalizer finalize = mFinalize) {
        mFinalize = nullptr;
        finalize(this);
    }
    mXtra = nullptr;
}

}  // namespace brik
