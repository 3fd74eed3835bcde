// A view (interface id 2254) as the kernel's services see it: its name.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"

namespace brik {

class String;
struct I_Table;

struct I_View : public I_Unknown {
    virtual const String& get_Name() const { throw xFeatureError(0xA000, "I_View::get_Name"); }
    // A temporary view is never stored nor dumped.
    virtual bool get_IsTemporary() const { throw xFeatureError(0xA000, "I_View::get_IsTemporary"); }
    // The table the view's rows are read from.
    virtual smart_ptr<I_Table> get_Table() const { throw xFeatureError(0xA000, "I_View::get_Table"); }
};

}  // namespace brik
