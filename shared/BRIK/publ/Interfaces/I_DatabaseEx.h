// The database's face for the storage layer: its storage of volume files.
#pragma once

#include "Base/I_Unknown.h"
#include "Exceptions/Exceptions.h"

namespace brik {

struct I_DatabaseStorage;  // the kernel's database storage

struct I_DatabaseEx : public I_Unknown {
    // Borrowed: the database owns its storage; null while it has none.
    virtual I_DatabaseStorage* get_Storage() const = 0;
};

}  // namespace brik
