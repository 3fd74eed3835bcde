// The face of an array value: items of one type, indexed from 1 to the dimension.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Values/I_Value.h"

namespace brik {

struct I_ValueArray : public I_Unknown {
    virtual u32 get_ItemsType() = 0;
    virtual void put_ItemsType(u32 type) = 0;
    virtual u32 get_DimSize() = 0;
    virtual void put_DimSize(u32 size) = 0;
    virtual smart_ptr<I_Value> get_ValueAt(u32 index) = 0;
    virtual void put_ValueAt(u32 index, smart_ptr<I_Value> value) = 0;
};

}  // namespace brik
