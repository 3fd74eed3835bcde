#include "Printing/PrinterSystem.h"

#include <atomic>

#include <cups/cups.h>

namespace brik {
namespace {

// One answer of cupsGetDests2, freed with the scope.
class Destinations {
  public:
    Destinations() : mCount(cupsGetDests2(CUPS_HTTP_DEFAULT, &mDests)) {}
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
    ~Destinations() { cupsFreeDests(mCount, mDests); }

    int count() const { return mCount; }
    cups_dest_t* at(int i) const { return mDests + i; }
    cups_dest_t* find(const char* name, const char* instance) const {
        return cupsGetDest(name, instance, mCount, mDests);
    }

  private:
    cups_dest_t* mDests = nullptr;
    int mCount = 0;
};

std::string NameOf(const cups_dest_t& dest) {
    std::string name = dest.name ? dest.name : "";
    if (dest.instance) name += std::string("/") + dest.instance;
    return name;
}

class CupsPrinters : public I_PrinterSystem {
  public:
    std::string DefaultPrinter() override {
        Destinations dests;
        const cups_dest_t* dest = dests.find(nullptr, nullptr);
        return dest ? NameOf(*dest) : std::string();
    }

    std::vector<std::string> PrinterNames() override {
        Destinations dests;
        std::vector<std::string> names;
        for (int i = 0; i < dests.count(); ++i)
            if (dests.at(i)->name) names.push_back(NameOf(*dests.at(i)));
        return names;
    }

    bool PrinterDefaults(const std::string& name, std::map<std::string, std::string>& options) override {
        if (name.empty()) return false;
        const std::size_t slash = name.find('/');
        const std::string printer = name.substr(0, slash);
        const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);
        Destinations dests;
        const cups_dest_t* dest = dests.find(printer.c_str(), instance.empty() ? nullptr : instance.c_str());
        if (!dest) return false;
        for (int i = 0; i < dest->num_options; ++i) {
            const cups_option_t& option = dest->options[i];
            if (option.name) options[option.name] = option.value ? option.value : "";
        }
        return true;
    }
};

std::atomic<I_PrinterSystem*> gInstalled{nullptr};

}  // namespace

I_PrinterSystem& GetPrinterSystem() {
    static CupsPrinters cups;
    I_PrinterSystem* installed = gInstalled.load();
    return installed ? *installed : cups;
}

I_PrinterSystem* SetPrinterSystem(I_PrinterSystem* system) { return gInstalled.exchange(system); }

}  // namespace brik
