#include "Services/Seams/ExtensionLoading.h"

#include <atomic>
#include <utility>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"

namespace brik {

namespace {
std::atomic<ExtensionModuleLoader> gExtensionLoader{nullptr};
}  // namespace

void SetExtensionModuleLoader(ExtensionModuleLoader loader) { gExtensionLoader.store(loader); }

void LoadExtensionModule(smart_ptr<I_Database> database, std::string path, std::string entry) {
    ExtensionModuleLoader loader = gExtensionLoader.load();
    if (!loader) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Extension loading");
    loader(std::move(database), std::move(path), std::move(entry));
}

}  // namespace brik
