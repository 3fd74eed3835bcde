// The machine's printers as the printing services see them: CUPS, or a double installed by a test.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace brik {

// Names and option texts are UTF-8, as CUPS gives them. A printer instance reads "name/instance".
class I_PrinterSystem {
  public:
    virtual ~I_PrinterSystem() = default;
    // Empty when there is no default printer (or no scheduler).
    virtual std::string DefaultPrinter() = 0;
    // Every printer, in the system's order; empty when there is none (or no scheduler).
    virtual std::vector<std::string> PrinterNames() = 0;
    // The printer's default options (CUPS names: "copies", "media", "sides", ...); false for an
    // unknown printer.
    virtual bool PrinterDefaults(const std::string& name, std::map<std::string, std::string>& options) = 0;
};

// The installed double, else CUPS.
I_PrinterSystem& GetPrinterSystem();
// Installs a double (null: CUPS again); answers the one installed before.
I_PrinterSystem* SetPrinterSystem(I_PrinterSystem* system);

}  // namespace brik
