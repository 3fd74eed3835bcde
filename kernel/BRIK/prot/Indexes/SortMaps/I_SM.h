// The sort map an index may keep beside itself: what the index asks of it. The sort maps themselves
// (their files, building, ordinals) come later; this is the seam the index core calls through.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"

namespace brik {

struct I_SM : public I_Unknown {
    // Follow an insert of record r; false when the map can no longer follow the index.
    virtual bool CopyKey(REC_ID r, bool newValue, u32 reserved) = 0;
};

}  // namespace brik
