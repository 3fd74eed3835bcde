// The schema side of a persistent schema object (interface id 1952).
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Schema.h"

namespace brik {

// What a setter of a stored setting needs to know before and after the change.
struct SchemaStorageState {
    smart_ptr<I_Schema> schema;
    // The schema is open and not being read.
    bool CanWrite = false;
    bool IsPersistent = false;
};

struct I_SchemaStorable : public I_Unknown {
    // True while the object (or the tree it belongs to) is read from the schema.
    virtual bool get_IsLoading() const = 0;
    virtual SchemaStorageState get_StorageState() const = 0;
};

}  // namespace brik
