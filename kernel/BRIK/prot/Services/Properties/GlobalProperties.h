// Process-wide settings: the language of messages and the list of known languages.
#pragma once

#include <vector>

#include "Base/I_Unknown.h"
#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Records/ForeignPlugin.h"
#include "Strings/String.h"

namespace brik {

struct LanguageEntry {
    String name;
    u32 id = 0;
};

struct I_GlobalPropertiesEx : public I_Unknown {
    // Fails with xExternalError 0x54501 for a language the list does not know.
    virtual void put_Language(const String& name) = 0;
    virtual String get_Language() const = 0;
    virtual u32 get_LanguageID() const = 0;
    virtual u32 get_LanguageIDFor(const String& name) const = 0;
    virtual std::vector<String> get_AvailableLanguages() const = 0;
};

class GlobalProperties : public I_GlobalPropertiesEx, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(GlobalProperties)
        BRIK_INTERFACE(I_GlobalPropertiesEx, iid::I_GlobalPropertiesEx)
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    GlobalProperties();
    ~GlobalProperties() override = default;
    GlobalProperties(const GlobalProperties&) = delete;
    GlobalProperties& operator=(const GlobalProperties&) = delete;

    void put_Language(const String& name) override;
    String get_Language() const override;
    u32 get_LanguageID() const override;
    u32 get_LanguageIDFor(const String& name) const override;
    std::vector<String> get_AvailableLanguages() const override;

    // The entry named so (without regard to case), or an empty name with id 0.
    static LanguageEntry FindLanguageEntry(const String& name);

  private:
    String mLanguage;
    u32 mLanguageId = 1;
};

// "en" 1, "ru" 2; made once, never changed.
const std::vector<LanguageEntry>& GetGlobalLanguageArray();
smart_ptr<I_GlobalPropertiesEx> GetGlobalProperties();
smart_ptr<I_GlobalPropertiesEx> CreateGlobalProperties();

}  // namespace brik
