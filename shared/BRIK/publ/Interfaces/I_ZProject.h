// A report project as the registry of open projects sees it.
#pragma once

#include "Base/I_Unknown.h"
#include "Strings/String.h"

namespace brik::zsql {

struct I_ZProject : public I_Unknown {
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsRemote() const = 0;
    // The name with its extension.
    virtual String get_Name() const = 0;
    virtual void Close() = 0;
};

}  // namespace brik::zsql
