#include "Services/Properties/GlobalProperties.h"

#include "Exceptions/Exceptions.h"
#include "Locks/GlobalEngineLocker.h"

namespace brik {

const std::vector<LanguageEntry>& GetGlobalLanguageArray() {
    // A function-local static is made once, thread-safely.
    static const std::vector<LanguageEntry> languages = {{String("en"), 1}, {String("ru"), 2}};
    return languages;
}

LanguageEntry GlobalProperties::FindLanguageEntry(const String& name) {
    for (const LanguageEntry& entry : GetGlobalLanguageArray())
        if (entry.name.caseCompare(name) == 0) return entry;
    return LanguageEntry{};
}

GlobalProperties::GlobalProperties() : mLanguage("en") {}

void GlobalProperties::put_Language(const String& name) {
    GlobalEngineLocker lock;
    if (mLanguage.caseCompare(name) == 0) return;
    LanguageEntry entry = FindLanguageEntry(name);
    if (entry.id == 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, name.c_str());
    mLanguage = entry.name;
    mLanguageId = entry.id;
}

String GlobalProperties::get_Language() const {
    GlobalEngineLocker lock;
    return mLanguage;
}

u32 GlobalProperties::get_LanguageID() const {
    GlobalEngineLocker lock;
    return mLanguageId;
}

u32 GlobalProperties::get_LanguageIDFor(const String& name) const {
    GlobalEngineLocker lock;
    LanguageEntry entry = FindLanguageEntry(name);
    if (entry.id == 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, name.c_str());
    return entry.id;
}

std::vector<String> GlobalProperties::get_AvailableLanguages() const {
    std::vector<String> names;
    for (const LanguageEntry& entry : GetGlobalLanguageArray()) names.push_back(entry.name);
    return names;
}

smart_ptr<I_GlobalPropertiesEx> GetGlobalProperties() {
    // One reference held for the whole process.
    static smart_ptr<I_GlobalPropertiesEx> instance(new GlobalProperties);
    return instance;
}

smart_ptr<I_GlobalPropertiesEx> CreateGlobalProperties() {
    return smart_ptr<I_GlobalPropertiesEx>(new GlobalProperties);
}

}  // namespace brik
