// The per-client form of a "#" table name.
#pragma once

#include "Strings/String.h"

namespace brik {

// For a name starting with "#": the name, "_", the calling client's id and, when the client is
// served through a connection, "_" and the connection's number. Other names come back as given.
String MakeClientTableName(const String& name);

}  // namespace brik
