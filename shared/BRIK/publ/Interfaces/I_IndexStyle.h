// An index style of a database (id 901): a named set of index settings that fields refer to.
#pragma once

#include "Base/I_Unknown.h"
#include "Exceptions/Exceptions.h"

namespace brik {

class String;

struct I_IndexStyle : public I_Unknown {
    // 0 for a temporary style.
    virtual u32 get_ID() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_IndexStyle::get_ID"); }
    virtual const String& get_Name() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_IndexStyle::get_Name"); }
    virtual bool get_IsTemporary() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_IndexStyle::get_IsTemporary"); }
    virtual void put_Name(const String& name) {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_IndexStyle::put_Name");
    }
};

}  // namespace brik
