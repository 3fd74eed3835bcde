// Word boundaries of a UTF-16 text, in the locale of a localizable.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct I_BreakIterator : public I_Unknown {
    // The text must stay alive while the iterator walks it.
    virtual void SetText(const char16_t* first, const char16_t* last) = 0;
    virtual i32 First() = 0;
    // -1 when there are no more boundaries.
    virtual i32 Next() = 0;
};

}  // namespace brik
