#include "Services/Seams/ExtensionHost.h"

#include <atomic>

namespace brik {

namespace {
std::atomic<const void*> gHostTable{nullptr};
}  // namespace

void SetExtensionHostTable(const void* table) { gHostTable.store(table); }

const void* GetExtensionHostTable() { return gHostTable.load(); }

}  // namespace brik
