// A database object of the default storage at a path on disk, not yet created or opened.
#pragma once

#include <string>

#include "Files/Location.h"
#include "Interfaces/I_Database.h"
#include "Structure/Database/CreateDatabase.h"

namespace zbench {

inline brik::smart_ptr<brik::I_Database> DatabaseAt(const std::string& path) {
    brik::smart_ptr<brik::I_Database> db = brik::CreateDatabase(brik::kStorage_Default, false);
    db->put_Location(brik::smart_ptr<brik::I_Location>(brik::CreateDiskLocation(path.c_str())));
    return db;
}

}  // namespace zbench
