// The host function table a native extension binds to. The extension host is not built yet:
// until it installs its table, modules are handed null (a module that ignores the table, as
// the language plug-ins do, loads; one that calls through it must check).
#pragma once

namespace brik {

// Null puts back "no table".
void SetExtensionHostTable(const void* table);
const void* GetExtensionHostTable();

}  // namespace brik
