// Process-wide hooks through which the SQL layer finds backup folders; the kernel fills them at start.
#pragma once

#include <optional>

#include "Files/I_Location.h"

namespace brik {
namespace zsql {

// The time-stamped subfolder of a backup made in the given folder.
using CreateBackupLocationFunction = smart_ptr<I_Location> (*)(smart_ptr<I_Location> folder);
// Inside the server: the backup folder chosen for the client the calling thread serves; else none.
using ServerBackupLocationFunction = std::optional<smart_ptr<I_Location>> (*)();

extern CreateBackupLocationFunction gCreateBackupLocation;
extern ServerBackupLocationFunction gServerBackupLocation;

}  // namespace zsql
}  // namespace brik
