// A link (interface id 1001) as the kernel's services see it: its name.
#pragma once

#include "Base/I_Unknown.h"
#include "Exceptions/Exceptions.h"

namespace brik {

class String;

struct I_Link : public I_Unknown {
    virtual const String& get_LinkName() const { throw xFeatureError(0xA000, "I_Link::get_LinkName"); }
};

}  // namespace brik
